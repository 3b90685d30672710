// A power state that cannot be released: the retry path, the real watchdog
// process beside it, closed-lid upkeep and the clock's share of it.
#include "TestPaths.h"
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <memory>
#include <future>

#include <sys/wait.h>

#include "app/model/keepawake/KeepAwakeFixture.h"
#include "app/support/EventWait.h"

namespace OrvantaTest {
namespace {

const QString releaseText = QStringLiteral("Linux could not release the keep-awake assertion (-5).");
const QString notYetText = QStringLiteral(
    "Orvanta could not end the session yet. Keep the computer open while it retries restoring normal lid "
    "behavior.");

// True for a zombie too: only a reaped child is gone.
bool processExists(qint64 pid) { return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH; }

// A stopped watchdog is reaped off the GUI thread, a moment after the stop.
[[nodiscard]] testing::AssertionResult becomesGone(qint64 pid) {
  return waitUntil([pid] { return !processExists(pid); });
}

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
  EXPECT_TRUE(becomesGone(watchdogPID));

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
  EXPECT_TRUE(becomesGone(watchdogPID));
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
    if (stopFails) {
      EXPECT_TRUE(processExists(watchdogPID)) << "the watchdog outlives the model only after a failed stop";
      reap(watchdogPID);
    } else {
      EXPECT_TRUE(becomesGone(watchdogPID));
    }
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

// A watchdog that ignores SIGTERM: a shell that sets the trap and becomes
// sleep, which keeps ignoring it.
QString writeStubbornWatchdog(const QTemporaryDir& folder) {
  const QString program = folder.filePath(QStringLiteral("stubborn"));
  QFile script(program);
  if (!script.open(QIODevice::WriteOnly)) return {};
  script.write("#!/bin/sh\ntrap '' TERM\nexec sleep 120\n");
  script.close();
  QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  return program;
}

// Launched from `program`, once its trap is set.
std::unique_ptr<Orvanta::CrashWatchdog> launchIgnoringSIGTERM(const QString& program) {
  auto launched = Orvanta::CrashWatchdog::launch({program});
  if (!launched) return nullptr;
  const qint64 pid = (*launched)->processId();
  const auto command = [pid] {
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    return comm.open(QIODevice::ReadOnly) ? comm.readAll().trimmed() : QByteArray();
  };
  if (!waitUntil([&] { return command() == "sleep"; })) return nullptr;
  return std::move(*launched);
}

// A child that ignores SIGTERM is waited for and killed by the stop's own
// thread: the stop returns at once, the GUI thread goes on with its events
// meanwhile, and the child ends up killed and reaped, by terminate() and by
// the destructor alike.
TEST(CrashWatchdogStop, AChildIgnoringSIGTERMIsKilledAndReapedWhileTheGUIThreadRuns) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString program = writeStubbornWatchdog(folder);
  ASSERT_FALSE(program.isEmpty());
  for (const bool byDestructor : {false, true}) {
    auto launched = launchIgnoringSIGTERM(program);
    ASSERT_TRUE(launched) << byDestructor;
    const qint64 pid = launched->processId();

    QElapsedTimer stopping;
    stopping.start();
    if (byDestructor) {
      launched.reset();
    } else {
      launched->terminate();
      EXPECT_FALSE(launched->isRunning());
    }
    const qint64 stopMs = stopping.elapsed();
    EXPECT_TRUE(processExists(pid)) << byDestructor << ": the stop returned before the grace was out";
    bool eventHandled = false;
    QTimer::singleShot(0, [&eventHandled] { eventHandled = true; });
    ASSERT_TRUE(waitUntil([&] { return eventHandled; })) << byDestructor;
    EXPECT_TRUE(processExists(pid) || stopping.elapsed() >= 2000)
        << byDestructor << ": SIGTERM alone does not end it";
    EXPECT_LT(stopMs, 1000) << byDestructor;
    EXPECT_TRUE(becomesGone(pid)) << byDestructor << ": killed after the grace and reaped";
  }
}

// Run in a child by the test below: a watchdog that ignores SIGTERM is
// stopped by its destructor, as at a quit, and the process ends at once.
TEST(CrashWatchdogQuit, Child) {
  const QString program = qEnvironmentVariable("ORVANTA_STUBBORN_WATCHDOG");
  if (program.isEmpty()) GTEST_SKIP() << "run by the test below";
  auto launched = launchIgnoringSIGTERM(program);
  ASSERT_TRUE(launched);
  std::printf("watchdog %lld\n", static_cast<long long>(launched->processId()));
  std::fflush(stdout);
  launched.reset();
}

// The quit ends, and the watchdog it stopped was killed and reaped before
// the process went: none is left running, orphaned, past the quit.
TEST(CrashWatchdogQuit, AQuitEndsWithTheStoppedWatchdogGone) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString program = writeStubbornWatchdog(folder);
  ASSERT_FALSE(program.isEmpty());
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("ORVANTA_STUBBORN_WATCHDOG"), program);
  QProcess child;
  child.setProcessEnvironment(environment);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=CrashWatchdogQuit.Child")});
  ASSERT_TRUE(child.waitForFinished(60000)) << "the quit did not end";
  const QString output = QString::fromUtf8(child.readAll());
  EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
  const auto found = QRegularExpression(QStringLiteral("watchdog (\\d+)")).match(output);
  ASSERT_TRUE(found.hasMatch()) << output.toStdString();
  const qint64 pid = found.captured(1).toLongLong();
  const bool left = processExists(pid);
  if (left) ::kill(static_cast<pid_t>(pid), SIGKILL);
  EXPECT_FALSE(left) << "the watchdog outlived the quit";
}

}  // namespace
}  // namespace OrvantaTest
