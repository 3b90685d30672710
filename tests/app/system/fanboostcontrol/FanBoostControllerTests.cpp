// The fan boost controller against a stand-in helper: thresholds, the fan
// check and setup before a begin, the heartbeat, replies matched to their
// request, and every way a connection ends.
#include <cmath>

#include "tests/app/system/fanboostcontrol/FanBoostControlFixture.h"

namespace OrvantaTest {
namespace {

using namespace Orvanta;

// The range includes both ends, 65 and 95. Values outside it, NaN and text give way to 95 for the
// CPU and 90 for the GPU, while stored integers are read as numbers.
TEST_F(FanBoostControlTest, StoredThresholdsOutsideTheRangeFallBack) {
  struct Case {
    DefaultsValue cpu, gpu;
    double expectedCPU, expectedGPU;
  };
  const Case cases[] = {
      {64.9, 95.1, 95, 90},
      {std::nan(""), QStringLiteral("hot"), 95, 90},
      {65.0, 95.0, 65, 95},
      {std::int64_t{70}, std::int64_t{80}, 70, 80},
  };
  for (const auto& c : cases) {
    defaults->set(fanBoostCPUThresholdKey, c.cpu);
    defaults->set(fanBoostGPUThresholdKey, c.gpu);
    // Made after the row's values are stored, so each controller starts from them.
    auto& made = make();
    EXPECT_EQ(made.cpuThreshold(), c.expectedCPU);
    EXPECT_EQ(made.gpuThreshold(), c.expectedGPU);
  }
  controller->setCPUThreshold(72);
  EXPECT_EQ(defaults->doubleValue(fanBoostCPUThresholdKey), 72) << "written at once";
}

// Each row starts from a setup that would allow a boost and spoils one part of it. The
// registration count tells a refusal before setup, 0, from one after setup was tried, 1.
TEST_F(FanBoostControlTest, NothingIsSentUnlessTheFansAndTheSetupAllowIt) {
  listen();
  struct Case {
    const char* name;
    std::function<void()> arrange;
    QString message;
    int registrations;
  };
  const Case cases[] = {
      {"one fan", [&] { fans = std::vector<KestrelwoodCore::FanSpeed>{automaticFan(0)}; },
       QString::fromUtf8(KestrelwoodCore::FanBoostMessage::unavailable.data()), 0},
      {"a manual fan",
       [&] {
         auto manual = automaticFan(1);
         manual.manual = true;
         fans = std::vector<KestrelwoodCore::FanSpeed>{automaticFan(0), manual};
       },
       QString::fromUtf8(KestrelwoodCore::FanBoostMessage::unavailable.data()), 0},
      {"no fans read", [&] { fans.reset(); }, QString::fromUtf8(KestrelwoodCore::FanBoostMessage::unavailable.data()),
       0},
      {"awaiting a new login", [&] { registration->state = FanHelperServiceStatus::requiresApproval; },
       FanBoostText::logInAgain, 0},
      {"not the installed program",
       [&] {
         registration->state = FanHelperServiceStatus::notFound;
         registration->problem = FanBoostText::needsInstalledApp;
       },
       FanBoostText::needsInstalledApp, 0},
      {"setup refused",
       [&] {
         registration->state = FanHelperServiceStatus::notRegistered;
         registration->registers = false;
       },
       QStringLiteral("Fan Boost setup needs Linux administrator approval."), 1},
      {"set up, not yet in the group",
       [&] {
         registration->state = FanHelperServiceStatus::notRegistered;
         registration->afterRegistering = FanHelperServiceStatus::requiresApproval;
       },
       FanBoostText::logInAgain, 1},
  };
  for (const auto& c : cases) {
    fans = std::vector<KestrelwoodCore::FanSpeed>{automaticFan(0), automaticFan(1)};
    // A fresh object brings back the defaults and a zero count. It must be in place before make,
    // which copies the pointer.
    registration = std::make_shared<FakeRegistration>();
    c.arrange();
    auto& made = make();
    made.enableFanBoost();
    ASSERT_TRUE(settled([&] { return made.error().has_value(); })) << c.name;
    EXPECT_EQ(made.error(), c.message) << c.name;
    EXPECT_FALSE(made.busy()) << c.name;
    EXPECT_EQ(registration->registrations, c.registrations) << c.name;
    // The error may show before a stray request would arrive, so the event loop runs a little
    // longer before the list is checked.
    QTest::qWait(20);
    EXPECT_TRUE(received.isEmpty()) << c.name;
  }
}

// The begin is request one and the heartbeat at 5 s is request two. The one due at 10 s is skipped
// because that heartbeat is still unanswered; once it is answered, 15 s brings request three.
TEST_F(FanBoostControlTest, HeartbeatsRenewTheLeaseAndOneDueWhileAnotherWaitsIsSkipped) {
  begin();
  EXPECT_TRUE(controller->hasHeartbeat());
  EXPECT_FALSE(controller->busy());
  clock->advance(5);
  ASSERT_TRUE(receivedCount(2));
  EXPECT_EQ(received[1], QStringLiteral("heartbeat"));
  clock->advance(5);
  QTest::qWait(50);
  EXPECT_EQ(received.size(), 2) << "the unanswered heartbeat is not followed by another";
  answer(statusLine(true));
  // Waiting for the flag to drop proves that the reply was taken in before the clock moves on.
  // Enabled without boosting still keeps the heartbeat going.
  ASSERT_TRUE(settled([&] { return !controller->status().boosting; }));
  clock->advance(5);
  EXPECT_TRUE(receivedCount(3));

  // A reply that reports neither flag ends the heartbeat; the connection stays.
  answer(statusLine(false));
  ASSERT_TRUE(settled([&] { return !controller->hasHeartbeat(); }));
  EXPECT_TRUE(controller->isConnected());
}

TEST_F(FanBoostControlTest, AReplyAfterReturnToAutomaticIsStale) {
  begin();
  clock->advance(5);
  ASSERT_TRUE(receivedCount(2));
  controller->returnToAutomatic();
  ASSERT_TRUE(receivedCount(3));
  EXPECT_EQ(received[2], QStringLiteral("stop"));
  // Two requests are open now, and replies come in the order of the requests, so the first line
  // belongs to the heartbeat. Its enabled status must not end the wait for the stop.
  answer(statusLine(true, true));  // the heartbeat's
  QTest::qWait(50);
  EXPECT_TRUE(controller->busy()) << "the heartbeat's reply was taken for the stop's";
  answer(statusLine(false));
  ASSERT_TRUE(settled([&] { return !controller->busy(); }));
  EXPECT_FALSE(controller->status().enabled);
  EXPECT_FALSE(controller->hasHeartbeat());
}

TEST_F(FanBoostControlTest, ReplyLengthsSilenceAndAMissingHelper) {
  // 16,384 bytes decode.
  begin();
  clock->advance(5);
  ASSERT_TRUE(receivedCount(2));
  QByteArray exact = statusLine(true);
  // Pads the reply with spaces to exactly the limit. The newline that answer adds is not part of
  // that count, and the trailing spaces leave the decoded status as it was.
  exact.append(QByteArray(FanHelperConnection::maximumReplyBytes - exact.size(), ' '));
  answer(exact);
  ASSERT_TRUE(settled([&] { return !controller->status().boosting; }));
  EXPECT_FALSE(controller->error());

  // 16,385 bytes are a lost connection.
  clock->advance(5);
  ASSERT_TRUE(receivedCount(3));
  answer(exact + ' ');
  ASSERT_TRUE(settled([&] { return controller->error() == FanBoostText::lostConnection; }));
  EXPECT_FALSE(controller->status().enabled);
  // After a loss nothing confirms that the fans are back on automatic, so the restoration counts
  // as pending and the old fan readings are dropped.
  EXPECT_TRUE(controller->status().restorationPending);
  EXPECT_FALSE(controller->status().boosting) << "boosting as it was";
  EXPECT_TRUE(controller->status().fans.empty());
  EXPECT_FALSE(controller->hasHeartbeat());
  EXPECT_FALSE(controller->isConnected());

  // No reply within 8 s is a loss too.
  controller->returnToAutomatic();
  // The stop goes out over a new connection, as the old one ended with the oversized reply. It
  // follows the begin and two heartbeats, hence four.
  ASSERT_TRUE(receivedCount(4));
  // The two steps stand on either side of the limit: 7.9 s is still waiting, 8.1 s is a loss.
  // Advancing the clock fires the timeout at once, so no event loop wait is needed.
  clock->advance(7.9);
  EXPECT_TRUE(controller->busy());
  clock->advance(0.2);
  EXPECT_EQ(controller->error(), FanBoostText::lostConnection);
  EXPECT_FALSE(controller->busy());

  // Nobody listens: a stop that fails so is a lost connection like any
  // other, the restoration still pending.
  server.close();
  controller->returnToAutomatic();
  ASSERT_TRUE(settled([&] { return !controller->busy(); }));
  EXPECT_EQ(controller->error(), FanBoostText::lostConnection);
  EXPECT_TRUE(controller->status().restorationPending);
  EXPECT_FALSE(controller->status().enabled);
  EXPECT_TRUE(controller->status().fans.empty());
  // The failure is told by the controller's own error, not by the one inside the status.
  EXPECT_FALSE(controller->status().error);
}

TEST_F(FanBoostControlTest, RemoveWaitsForAutomatic) {
  begin();
  // The request is dropped without touching the registration, whose state would otherwise change
  // at once.
  controller->removeHelper();
  EXPECT_EQ(registration->state, FanHelperServiceStatus::enabled) << "not while a boost is enabled";
  controller->returnToAutomatic();
  ASSERT_TRUE(receivedCount(2));
  answer(statusLine(false));
  ASSERT_TRUE(settled([&] { return !controller->busy(); }));
  controller->removeHelper();
  EXPECT_EQ(controller->serviceStatus(), FanHelperServiceStatus::notRegistered);
  registration->unregisters = false;
  registration->state = FanHelperServiceStatus::enabled;
  // The state was put back behind the controller's back, so it must be read again before the
  // removal is tried. The refusal then shows as an error.
  controller->refreshServiceStatus();
  controller->removeHelper();
  EXPECT_EQ(controller->error(), FanBoostText::removeFailed);
}

}  // namespace
}  // namespace OrvantaTest
