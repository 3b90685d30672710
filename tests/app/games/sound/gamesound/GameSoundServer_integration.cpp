// The game mixer on a private sound server, recorded from its null sink's
// monitor: the rally's horn at its pitch, the motor loop, and silence once
// stopped (the sessions' suites hear a race and a flight).
#include <gtest/gtest.h>

#include <cmath>

#include "app/games/sound/RallyAudio.h"
#include "app/support/DominantFrequency.h"
#include "app/support/ManualClock.h"
#include "app/support/PrivateSoundServer.h"
#include "app/support/SinkMonitorSamples.h"
#include "tests/app/games/GameTestApplication.h"

namespace {

using namespace Orvanta;

class GameSoundServerTest : public OrvantaTest::PrivateSoundServerTest {};

TEST_F(GameSoundServerTest, TheHornIsHeardAtItsPitchAndAStopSilencesTheMotor) {
  QByteArray recorded;
  OrvantaTest::ChildProcess recorder;
  recordTheSinkMonitor(recorder, recorded, 1);
  auto clock = std::make_shared<OrvantaTest::ManualClock>();
  RallyAudio audio(clock);
  audio.play(Rally::RallyEvent{1, Rally::RallyEventKind::horn, 0, std::nullopt, std::nullopt}, 1, 0);
  const auto horn = OrvantaTest::heardAfterOnset(recorded, 0, 0.01f, 1'200, 8'192);
  ASSERT_TRUE(horn) << "the horn was not heard";
  const double pitch = OrvantaTest::dominantFrequency(*horn, 48'000);
  EXPECT_TRUE(std::fabs(pitch - 350) < 6 || std::fabs(pitch - 440) < 6) << pitch;
  EXPECT_FALSE(audio.isUnavailable());

  // The motor loops until stopped; after the stop the sink falls silent.
  Rally::RallyBody body;
  body.velocity = {0, 0, 20};
  for (int i = 0; i < 10; ++i) {
    clock->advance(1.0 / 30);
    audio.updateMotor(body, true, Rally::RallySetup{}, false, Rally::RallyStage::desert);
  }
  const std::size_t motorFrom = OrvantaTest::recordedSamples(recorded).size() + 4'800;
  const auto motor = OrvantaTest::heardAfterOnset(recorded, motorFrom, 0.01f, 0, 9'600);
  ASSERT_TRUE(motor) << "the motor was not heard";
  audio.stop();
  std::vector<float> after;
  const std::size_t stoppedAt = OrvantaTest::recordedSamples(recorded).size();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        const auto all = OrvantaTest::recordedSamples(recorded);
        if (all.size() < stoppedAt + 24'000) return false;
        after.assign(all.begin() + static_cast<std::ptrdiff_t>(stoppedAt + 14'400), all.end());
        return true;
      },
      10'000));
  EXPECT_LT(OrvantaTest::rootMeanSquare(after), 1e-4);
}

}  // namespace
