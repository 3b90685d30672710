// A lander flight on a private sound server: the main engine's rumble is
// heard while Space is held, the thrusters' hiss with a tilt, and silence
// once both are let go.
#include <gtest/gtest.h>

#include <cmath>

#include "app/games/moon-lander/session/LanderGameSession.h"
#include "app/support/ManualClock.h"
#include "app/support/PrivateSoundServer.h"
#include "app/support/SinkMonitorSamples.h"
#include "tests/app/games/GameTestApplication.h"

namespace {

using namespace Orvanta;

class LanderFlightSoundTest : public OrvantaTest::PrivateSoundServerTest {};

TEST_F(LanderFlightSoundTest, TheEngineIsHeardWhileSpaceIsHeldAndStopsWithIt) {
  QByteArray recorded;
  OrvantaTest::ChildProcess recorder;
  recordTheSinkMonitor(recorder, recorded, 1);
  // The flight moves only when this clock is advanced, while the recording grows in real time, so
  // the waits below leave the lander where it is.
  auto clock = std::make_shared<OrvantaTest::ManualClock>();
  LanderGameSession game(clock);
  DesktopAnimatedWallpaperConfiguration configuration;
  configuration.animation = DesktopWallpaperAnimation::fractalTerrain;
  game.startFlight(configuration, LanderGameSession::defaultFlight());
  // Frames run only while a flying attempt is seen; without this the advance below would make no
  // sound object.
  game.setSurfaceShown(true);
  game.handleKey("space", true);
  game.handleKey("left", true);
  // One frame hands the held keys to the sound; until then audio() is null.
  clock->advance(1.0 / 60);
  ASSERT_NE(game.audio(), nullptr);
  ASSERT_TRUE(OrvantaTest::heardAfterOnset(recorded, 0, 0.01f, 0, 9'600)) << "the engine was not heard";
  game.handleKey("space", false);
  game.handleKey("left", false);
  // The release also needs a frame to reach the engine sound.
  clock->advance(1.0 / 60);
  EXPECT_FALSE(game.audio()->isMainOn());
  const std::size_t stoppedAt = OrvantaTest::recordedSamples(recorded).size();
  ASSERT_TRUE(QTest::qWaitFor([&] { return OrvantaTest::recordedSamples(recorded).size() > stoppedAt + 24'000; },
                              10'000));
  // Skips the first 14,400 samples after the release, where sound may still fade; the wait for
  // over 24,000 leaves more than 9,600 to measure.
  EXPECT_LT(OrvantaTest::rootMeanSquare(OrvantaTest::recordedSamples(recorded), stoppedAt + 14'400), 1e-4);
  EXPECT_FALSE(game.audio()->isUnavailable());
}

}  // namespace
