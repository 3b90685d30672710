// A power state that cannot be released: the retry path, the real watchdog
// process beside it, closed-lid upkeep and the clock's share of it.
#include "TestPaths.h"
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <future>

#include <sys/wait.h>

#include "app/model/keepawake/KeepAwakeFixture.h"

namespace OrvantaTest {
namespace {

const QString releaseText = QStringLiteral("Linux could not release the keep-awake assertion (-5).");
const QString notYetText = QStringLiteral(
    "Orvanta could not end the session yet. Keep the computer open while it retries restoring normal lid "
    "behavior.");

bool processExists(qint64 pid) { return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH; }

TEST_F(KeepAwakeTest, FailedStopIsRetriedUntilItSucceedsWithTheWatchdogBeside) {
  model().setClosedLidByDefault(true);
  startSession(30);
  ASSERT_TRUE(model().hasActiveSession());
  ASSERT_NE(model().crashWatchdog(), nullptr);
  ASSERT_TRUE(model().crashWatchdog()->isRunning());
  const qint64 watchdogPID = model().crashWatchdog()->processId();

  power().stopFailures = {releaseFailure, releaseFailure};
  const QString reason = QStringLiteral("Ended for a test.");
  EXPECT_FALSE(endSession(reason));
  EXPECT_TRUE(model().hasActiveSession());
  EXPECT_TRUE(model().powerRestorationIsPending());
  EXPECT_TRUE(model().powerRestorationShouldEndSession());
  EXPECT_EQ(model().errorMessage(), releaseText);
  EXPECT_EQ(model().safetyMessage(), notYetText);
  // The running watchdog is kept, not replaced.
  ASSERT_NE(model().crashWatchdog(), nullptr);
  EXPECT_EQ(model().crashWatchdog()->processId(), watchdogPID);

  clock().advance(1.9);
  EXPECT_EQ(power().stops, 1);
  clock().advance(0.1);
  EXPECT_EQ(power().stops, 2);
  EXPECT_TRUE(model().hasActiveSession());
  EXPECT_EQ(model().errorMessage(), releaseText);

  // A failed retry waits the same 2 s for the next.
  clock().advance(1.9);
  EXPECT_EQ(power().stops, 2);
  clock().advance(0.1);
  EXPECT_EQ(power().stops, 3);
  EXPECT_FALSE(model().hasActiveSession());
  EXPECT_FALSE(model().powerRestorationIsPending());
  EXPECT_FALSE(model().errorMessage());
  EXPECT_EQ(model().safetyMessage(), reason);
  EXPECT_EQ(model().crashWatchdog(), nullptr);
  EXPECT_FALSE(processExists(watchdogPID));

  clock().advance(10);
  EXPECT_EQ(power().stops, 3);
}

// While the power service is asked to end the session, the session reads
// as ending, and another end or a start changes nothing.
TEST_F(KeepAwakeTest, WhileTheEndIsAskedTheSessionReadsEndingAndNothingElseStarts) {
  startSession(30);
  std::promise<void> answer;
  power().beforeStop = [answered = answer.get_future().share()] { answered.wait(); };
  auto ending = model().endKeepAwakeSession(std::nullopt);
  EXPECT_TRUE(model().isEndingKeepAwakeSession());
  EXPECT_EQ(model().sessionStatusText(), QStringLiteral("Ending…"));
  EXPECT_TRUE(model().hasActiveSession());
  EXPECT_FALSE(endSession(std::nullopt)) << "a second end while one is asked";
  startSession(30);
  EXPECT_EQ(power().starts, 1);
  answer.set_value();
  EXPECT_TRUE(QCoro::waitFor(ending));
  EXPECT_FALSE(model().hasActiveSession());
  EXPECT_FALSE(model().isEndingKeepAwakeSession());
  EXPECT_EQ(power().stops, 1);
  power().beforeStop = nullptr;
}

TEST_F(KeepAwakeTest, RestorationKeepsAnotherMessageAndStartsTheWatchdogItself) {
  startSession(30);
  EXPECT_EQ(model().crashWatchdog(), nullptr);
  power().stopFailures = {releaseFailure};
  EXPECT_FALSE(endSession(std::nullopt));
  EXPECT_FALSE(model().safetyMessage());
  EXPECT_TRUE(model().powerRestorationShouldEndSession());
  ASSERT_NE(model().crashWatchdog(), nullptr);
  const qint64 watchdogPID = model().crashWatchdog()->processId();

  model().setErrorMessage(QStringLiteral("Something else went wrong."));
  clock().advance(2);
  EXPECT_FALSE(model().hasActiveSession());
  EXPECT_EQ(model().errorMessage(), QStringLiteral("Something else went wrong."));
  EXPECT_FALSE(model().safetyMessage());
  EXPECT_FALSE(processExists(watchdogPID));
}

TEST_F(KeepAwakeTest, ExpiredSessionWithAFailingStopHasOneRetryPathEveryTwoSeconds) {
  startSession(1);
  power().stopFailures = {releaseFailure, releaseFailure, releaseFailure, releaseFailure,
                          releaseFailure, releaseFailure, releaseFailure};
  clock().advance(60);
  EXPECT_EQ(power().stops, 1);
  EXPECT_TRUE(model().powerRestorationIsPending());
  EXPECT_TRUE(model().hasActiveSession());
  const auto message = model().errorMessage();

  // The clock keeps ticking every second; only the retry stops, every 2 s
  // however often it failed, and a failed retry changes no message.
  for (int stops = 2; stops <= 8; ++stops) {
    clock().advance(1.5);
    EXPECT_EQ(power().stops, stops - 1) << stops;
    clock().advance(0.5);
    EXPECT_EQ(power().stops, stops) << stops;
    if (stops < 8) EXPECT_EQ(model().errorMessage(), message) << stops;
  }
  // Failures seven in all: the eighth stop succeeded and ended the session.
  EXPECT_FALSE(model().hasActiveSession());
  EXPECT_FALSE(model().safetyMessage());
  EXPECT_FALSE(model().powerRestorationIsPending());
  EXPECT_DOUBLE_EQ(model().powerRestorationRetryDelay(), 2);
}

TEST_F(KeepAwakeTest, PowerChangesReassertClosedLidNowAndOnceMoreLater) {
  model().setClosedLidByDefault(true);
  startSession(30);
  fireEvents();
  EXPECT_EQ(power().reasserts, 1);
  clock().advance(0.1);
  fireEvents();
  EXPECT_EQ(power().reasserts, 2);
  clock().advance(0.24);
  EXPECT_EQ(power().reasserts, 2);
  clock().advance(0.01);
  EXPECT_EQ(power().reasserts, 3);
  clock().advance(5);
  EXPECT_EQ(power().reasserts, 3);

  power().reassertFailures = {clamshellFailure};
  fireEvents();
  EXPECT_FALSE(model().hasActiveSession());
  EXPECT_EQ(model().errorMessage(), QStringLiteral("Linux rejected the closed-lid setting (-13)."));
  EXPECT_EQ(model().safetyMessage(),
            QStringLiteral("Keep-Awake ended because Linux could not maintain closed-lid mode. Open the computer "
                           "before starting another session."));
}

TEST_F(KeepAwakeTest, PowerChangesIgnoredWithoutClosedLidOrWhileRestoring) {
  startSession(30);
  fireEvents();
  clock().advance(1);
  EXPECT_EQ(power().reasserts, 0);
  ASSERT_TRUE(endSession(std::nullopt));

  model().setClosedLidByDefault(true);
  startSession(30);
  power().stopFailures = {releaseFailure, releaseFailure};
  endSession(std::nullopt);
  fireEvents();
  clock().advance(1);
  EXPECT_EQ(power().reasserts, 0);
}

TEST_F(KeepAwakeTest, LaunchRestoresClosedLidSleepAndRetriesAFailure) {
  EXPECT_EQ(power().restores, 1) << "the fixture's launch";
  EXPECT_FALSE(model().powerRestorationIsPending());
  EXPECT_FALSE(model().errorMessage());

  power().restoreFailures = {clamshellFailure};
  buildModel();
  EXPECT_EQ(power().restores, 2);
  EXPECT_TRUE(model().powerRestorationIsPending());
  EXPECT_FALSE(model().powerRestorationShouldEndSession());
  EXPECT_EQ(model().errorMessage(), QStringLiteral("Linux rejected the closed-lid setting (-13)."));
  EXPECT_FALSE(model().hasActiveSession());
  const int stopsBefore = power().stops;
  clock().advance(2);
  EXPECT_EQ(power().stops, stopsBefore + 1);
  EXPECT_FALSE(model().powerRestorationIsPending());
  EXPECT_FALSE(model().errorMessage());
}

// Our own child until the test reaps it.
void reap(qint64 pid) {
  ::kill(static_cast<pid_t>(pid), SIGKILL);
  int status = 0;
  ::waitpid(static_cast<pid_t>(pid), &status, 0);
}

TEST_F(KeepAwakeTest, DestroyingTheModelStopsPowerAndKeepsTheWatchdogOnlyAfterAFailedStop) {
  for (const bool stopFails : {false, true}) {
    buildModel();
    model().setClosedLidByDefault(true);
    startSession(30);
    ASSERT_NE(model().crashWatchdog(), nullptr);
    const qint64 watchdogPID = model().crashWatchdog()->processId();
    ASSERT_GT(watchdogPID, 0);
    const int stopsBefore = power().stops;
    if (stopFails) power().stopFailures = {releaseFailure};
    destroyModel();
    EXPECT_EQ(power().stops, stopsBefore + 1) << stopFails;
    EXPECT_EQ(processExists(watchdogPID), stopFails) << "the watchdog outlives the model only after a failed stop";
    if (stopFails) reap(watchdogPID);
  }
  buildModel();
}

TEST_F(KeepAwakeTest, TerminationWhoseStopFailsLeavesTheWatchdogRunningPastTheModel) {
  model().setClosedLidByDefault(true);
  startSession(30);
  ASSERT_NE(model().crashWatchdog(), nullptr);
  const qint64 watchdogPID = model().crashWatchdog()->processId();
  power().stopFailures = {releaseFailure, releaseFailure};
  model().prepareForTermination();
  EXPECT_TRUE(model().powerRestorationIsPending());
  destroyModel();
  EXPECT_TRUE(processExists(watchdogPID)) << "it restores the closed-lid setting once the process has exited";
  reap(watchdogPID);
  buildModel();
}

TEST_F(KeepAwakeTest, WatchdogMissingFromEveryCandidateCannotLoad) {
  model().crashWatchdogCandidates = {QStringLiteral("/nonexistent/a"), QStringLiteral(ORVANTA_SOURCE_DIR)};
  const auto launched = model().launchWatchdog();
  ASSERT_FALSE(launched);
  EXPECT_EQ(launched.error(), Orvanta::CrashWatchdogError::executableNotLoadable);

  const auto found = Orvanta::CrashWatchdog::locate(
      {QStringLiteral("/nonexistent/a"), QStringLiteral(ORVANTA_WATCHDOG_PATH)});
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, QFileInfo(QStringLiteral(ORVANTA_WATCHDOG_PATH)).absoluteFilePath());
}

}  // namespace
}  // namespace OrvantaTest
