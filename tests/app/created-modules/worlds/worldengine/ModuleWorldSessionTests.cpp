/*
 * Calls tick() and recordFrame() by hand on a session whose clock is a double, so the length of a
 * tick is chosen by the test and no real time passes. The session steps its engine only while
 * running, and stops when the objective is met or when three slow ticks or frames come in a row.
 * reset() clears the notice and the pause and puts the engine back at its start.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "app/created-modules/worlds/ModuleWorldSession.h"

using namespace Orvanta;

namespace {

// Every read of the uptime moves it on by `perRead`: one tick reads it twice.
class SteppingClock final : public Clock {
 public:
  mutable double up = 100;
  double perRead = 0;
  KestrelwoodCore::Date wallNow() const override { return KestrelwoodCore::dateFromUnixSeconds(0); }
  double uptime() const override {
    const double now = up;
    up += perRead;
    return now;
  }
  // No timer is handed out, so nothing ticks besides the tests' own calls.
  std::unique_ptr<ClockTimer> startTimer(double, std::function<void()>) override { return nullptr; }
};

ModuleWorld distanceWorld(double target) {
  ModuleWorld w;
  w.terrain = {0, 60, 4, 0.75};
  w.vehicles = {{"one", "Player 1", "arrows", -5, 32, 8, 1, 3, 2, 90, 16},
                {"two", "Player 2", "ai", 5, 32, 8, 1, 3, 2, 90, 16}};
  w.scenery = {{"rock"}, 20, false};
  w.objective = {"distance", target, false};
  return w;
}

struct SessionFixture : ::testing::Test {
  // Declared before the session, whose initializer uses it.
  std::shared_ptr<SteppingClock> clock = std::make_shared<SteppingClock>();
  ModuleWorldSession session{distanceWorld(60), 7319, clock};
};

}  // namespace

TEST_F(SessionFixture, SteppedToItsObjectiveTheRunEndsWithTheWinner) {
  QSignalSpy notices(&session, &ModuleWorldSession::noticeChanged);
  session.tick({});
  EXPECT_EQ(session.engine().elapsed, 0);  // not running: nothing moves
  session.setRunning(true);
  int ticks = 0;
  while (session.running() && ticks < 2000) session.tick({}), ++ticks;
  EXPECT_TRUE(session.engine().finished);
  EXPECT_EQ(session.engine().winner, 1);
  EXPECT_GE(session.engine().bodies[1].z, 60);
  EXPECT_EQ(session.notice(), QStringLiteral("Player 2 wins"));
  EXPECT_EQ(notices.count(), 1);
  // Integer division: one revision for every third tick and one more, so 200 ticks would give 66 +
  // 1 = 67.
  EXPECT_EQ(session.revision(), ticks / 3 + 1);
  session.reset();
  EXPECT_TRUE(session.notice().isEmpty());
  EXPECT_EQ(session.engine().bodies[1].z, 0);
  EXPECT_FALSE(session.engine().finished);
}

TEST_F(SessionFixture, ThreeSlowTicksInARowPauseUntilReset) {
  session.setRunning(true);
  clock->perRead = 0.01;
  session.tick({});
  session.tick({});
  // A tick now seems to last 1 ms where the two before took 10 ms; a single quick one sets the
  // count back to 0.
  clock->perRead = 0.001;
  session.tick({});
  EXPECT_EQ(session.slowTicks(), 0);
  clock->perRead = 0.01;
  QSignalSpy paused(&session, &ModuleWorldSession::performancePausedChanged);
  for (int i = 0; i < 3; ++i) session.tick({});
  EXPECT_TRUE(session.performancePaused());
  EXPECT_FALSE(session.running());
  EXPECT_EQ(session.notice(), QStringLiteral("Paused after exceeding the processing budget. Reset to continue."));
  EXPECT_EQ(paused.count(), 1);
  session.reset();
  EXPECT_FALSE(session.performancePaused());
  EXPECT_EQ(session.slowTicks(), 0);
  EXPECT_TRUE(session.notice().isEmpty());
}

TEST_F(SessionFixture, SlowFramesCountOnlyWhileRunning) {
  session.recordFrame(1);
  EXPECT_EQ(session.slowFrames(), 0);
  session.setRunning(true);
  session.recordFrame(0.02);
  session.recordFrame(0.02);
  session.recordFrame(0.01);
  EXPECT_EQ(session.slowFrames(), 0);
  // 0.017 s is just over a 60th of a second (0.0167), so three such frames are enough to pause.
  for (int i = 0; i < 3; ++i) session.recordFrame(0.017);
  EXPECT_TRUE(session.performancePaused());
  EXPECT_FALSE(session.running());
}

TEST_F(SessionFixture, TheFinishingNoticeOutranksTheBudgetNotice) {
  ModuleWorldSession close(distanceWorld(10), 7319, clock);
  close.setRunning(true);
  clock->perRead = 0.01;
  close.tick({});
  close.tick({});
  EXPECT_FALSE(close.engine().finished);
  // Two slow ticks are already counted. From 9.99 a speed of 30 adds about 0.5 in one step, so the
  // third slow tick also passes the target of 10.
  close.engine().bodies[1].z = 9.99;
  close.engine().bodies[1].speed = 30;
  close.tick({});
  EXPECT_TRUE(close.performancePaused());
  EXPECT_EQ(close.notice(), QStringLiteral("Player 2 wins"));
}
