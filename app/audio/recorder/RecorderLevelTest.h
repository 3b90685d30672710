#pragma once
// The five-second level test's measure: every meter block of Input 1 summed,
// the seconds whose own level was audible, and the one verdict with its
// advice.
//
// Thread: a plain value; the recorder service feeds it on the main thread.
#include <QString>

#include "app/platform/audio/RecorderLevelSample.h"

namespace Orvanta {

enum class RecorderLevelVerdict { noSignal, tooQuiet, good, high, nearClipping };

QString message(RecorderLevelVerdict verdict);
// Too little audio reached the test to judge it.
QString recorderLevelTestTooShortMessage();

struct RecorderLevelTest {
  static constexpr int seconds = 5;
  static constexpr double minimumMeasuredSeconds = 4.5;
  static constexpr double audibleDecibels = -45;
  static constexpr double minimumAudibleSeconds = 0.5;

  RecorderLevelSample sample;
  double audibleDuration = 0;

  void add(const RecorderLevelSample& block);
  RecorderLevelVerdict verdict() const;
};

}  // namespace Orvanta
