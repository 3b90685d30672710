// The layer's output stream on a private PulseAudio null sink: a 440 Hz
// engine is heard by parec on the sink's monitor at 440 Hz, measured by FFT
// on the recorded samples.
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "app/platform/audio/AudioOutputStream.h"
#include "app/support/DominantFrequency.h"
#include "app/support/PrivateSoundServer.h"
#include "app/support/SinkMonitorSamples.h"
#include "app/support/TestProcesses.h"
#include "tests/app/platform/audio/audiolayer/ToneEngine.h"

namespace {

using namespace Orvanta;
using OrvantaTest::dominantFrequency;

constexpr int toneRecordRate = 48'000;

class AudioOutputStreamOnPrivateSoundServer : public OrvantaTest::PrivateSoundServerTest {
 protected:
  void SetUp() override {
    PrivateSoundServerTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    if (QStandardPaths::findExecutable("parec").isEmpty()) {
      if (OrvantaTest::runsInCI()) FAIL() << "parec is needed under CI";
      GTEST_SKIP() << "parec is not installed";
    }
    recordTheSinkMonitor(recorder_, recorded_, 1);
    if (HasFatalFailure()) return;
  }

  std::vector<float> recording() const { return OrvantaTest::recordedSamples(recorded_); }

  // Waits until `count` samples after the first loud one (and a settling
  // tenth of a second) are recorded, and returns them.
  std::optional<std::vector<float>> heardSamples(std::size_t count) {
    return OrvantaTest::heardAfterOnset(recorded_, 0, 0.1F, toneRecordRate / 10, count);
  }

  // In this order: the recorder stops before what it writes into goes.
  QByteArray recorded_;
  OrvantaTest::ChildProcess recorder_;
};

TEST_F(AudioOutputStreamOnPrivateSoundServer, AToneEngineIsHeardAtItsFrequency) {
  // A planar stereo engine: the stream interleaves it into the server's buffer.
  OrvantaTest::ToneEngine tone(440, AudioLayout::planar);
  AudioOutputStream stream(tone, {.format = {toneRecordRate, 2}, .name = "Tone"});
  const auto connected = stream.connect();
  ASSERT_TRUE(connected) << connected.error().toStdString();
  ASSERT_TRUE(stream.hasServer());
  stream.setRunning(true);

  // 32,768 samples: bins of 1.46 Hz, refined well below 1 Hz.
  const auto samples = heardSamples(32'768);
  ASSERT_TRUE(samples) << "the tone was not heard";
  EXPECT_NEAR(dominantFrequency(*samples, toneRecordRate), 440.0, 1.0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return stream.playedTime().value_or(std::chrono::microseconds{}).count() > 0; },
                              5000));

  // Corked, the stream stops: what the monitor hears goes quiet.
  stream.setRunning(false);
  const std::size_t stoppedAt = recording().size();
  std::vector<float> after;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        after = recording();
        if (after.size() < stoppedAt + toneRecordRate / 2) return false;
        for (std::size_t i = after.size() - toneRecordRate / 10; i < after.size(); ++i) {
          if (std::fabs(after[i]) > 0.01F) return false;
        }
        return true;
      },
      10000))
      << "the corked stream was still heard";
}

}  // namespace
