/*
 * Judges a short microphone take from its meter blocks and words the result for the user. Blocks
 * are added one by one, which gathers the highest peak, the energy sums and the seconds that were
 * loud enough; the verdict is then worked out from those totals.
 */
#include "app/audio/recorder/RecorderLevelTest.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace Orvanta {

QString message(RecorderLevelVerdict verdict) {
  const char* text = "";
  switch (verdict) {
    case RecorderLevelVerdict::noSignal: text = "No clear signal — check the mic and try again."; break;
    case RecorderLevelVerdict::tooQuiet: text = "Too quiet — move closer or raise input gain."; break;
    case RecorderLevelVerdict::good: text = "Levels look good — comfortable headroom."; break;
    case RecorderLevelVerdict::high: text = "Levels are high — lower input gain a little."; break;
    case RecorderLevelVerdict::nearClipping: text = "Near clipping — lower input gain and retest."; break;
  }
  return QCoreApplication::translate("AudioRecorder", text);
}

QString recorderLevelTestTooShortMessage() {
  return QCoreApplication::translate("AudioRecorder", "Not enough audio — check the mic and try again.");
}

void RecorderLevelTest::add(const RecorderLevelSample& block) {
  if (!std::isnan(block.peak)) sample.peak = std::max(sample.peak, block.peak);
  sample.squareSum += block.squareSum;
  sample.sampleCount += block.sampleCount;
  sample.duration += block.duration;
  // The floor of 0.000001 keeps zero away from levelDecibels for a silent or empty block. A square
  // sum of 4 over 400 samples gives an rms of 0.1.
  const double rms = block.sampleCount < 1
                         ? 0.000001
                         : std::max(std::sqrt(block.squareSum / static_cast<double>(block.sampleCount)), 0.000001);
  if (levelDecibels(rms) > audibleDecibels) audibleDuration += block.duration;
}

// The order decides: loud peaks are tested before the audible time, so a peak of -3 dB is `high`
// however short the speech. A peak of -12 dB with 0.3 s audible is `tooQuiet`.
RecorderLevelVerdict RecorderLevelTest::verdict() const {
  const double peak = levelDecibels(sample.peak);
  if (peak >= -1) return RecorderLevelVerdict::nearClipping;
  if (peak >= -6) return RecorderLevelVerdict::high;
  if (sample.sampleCount == 0 || peak < -50) return RecorderLevelVerdict::noSignal;
  if (peak < -24 || audibleDuration < minimumAudibleSeconds) return RecorderLevelVerdict::tooQuiet;
  return RecorderLevelVerdict::good;
}

}  // namespace Orvanta
