// A computer race's sounds reach a private sound server's null sink: the
// countdown's 880 Hz beep, then the motor.
// The engine first: its `emit` comes before Qt's keyword of that name.
#include "app/games/rally-engine/RallyEngine.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "app/games/rally-session/RallySession.h"
#include "app/games/sound/RallyAudio.h"
#include "app/platform/settings/UserDefaults.h"
#include "app/support/DominantFrequency.h"
#include "app/support/ManualClock.h"
#include "app/support/PrivateSoundServer.h"
#include "app/support/SinkMonitorSamples.h"
#include "tests/app/games/GameTestApplication.h"

namespace {

using namespace Orvanta;

class RallyRaceSoundTest : public OrvantaTest::PrivateSoundServerTest {};

TEST_F(RallyRaceSoundTest, ARaceIsHeardFromItsCountdownOn) {
  QByteArray recorded;
  OrvantaTest::ChildProcess recorder;
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  auto defaults = UserDefaults::open(QStringLiteral("rally"), home.path().toStdString());
  ASSERT_TRUE(defaults);
  auto clock = std::make_shared<OrvantaTest::ManualClock>();
  RallySession session(**defaults, {}, clock, nullptr, [] { return std::int64_t{2026}; });
  recordTheSinkMonitor(recorder, recorded, 1);
  session.startCountdown();
  session.step({});
  ASSERT_NE(session.audio(), nullptr);
  const auto beep = OrvantaTest::heardAfterOnset(recorded, 0, 0.01f, 480, 4'096);
  ASSERT_TRUE(beep) << "the countdown was not heard";
  EXPECT_NEAR(OrvantaTest::dominantFrequency(*beep, 48'000), 880, 12);

  // Driving after the countdown: the motor sounds.
  for (int tick = 0; tick < 120 && session.engine().countdown > 0; ++tick) {
    clock->advance(1.0 / 30);
    session.step({13});
  }
  session.step({13});
  ASSERT_TRUE(session.audio()->isMotorRunning());
  const std::size_t from = OrvantaTest::recordedSamples(recorded).size() + 2'400;
  EXPECT_TRUE(OrvantaTest::heardAfterOnset(recorded, from, 0.01f, 0, 4'800)) << "the motor was not heard";
  EXPECT_FALSE(session.audio()->isUnavailable());
  session.stop();
}

}  // namespace
