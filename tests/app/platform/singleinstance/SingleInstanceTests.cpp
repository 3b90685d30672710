// One running copy per session: the lock, the refusal of a second launch
// and the update relaunch that waits for the copy it replaces.
#include "app/platform/desktop/SingleInstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "app/platform/settings/UserDefaults.h"

using namespace Orvanta;
using namespace std::chrono_literals;

namespace {

// A connection that never reaches a bus.
QDBusConnection noBus() { return QDBusConnection(QStringLiteral("orvanta.test.no-bus")); }

TEST(SingleInstanceLock, IsExclusiveUntilReleasedAndRefusesWhatCannotHoldIt) {
  QTemporaryDir runtime;
  auto first = SingleInstanceLock::tryAcquire(runtime.path());
  ASSERT_TRUE(first);
  // This handle stays open through the later acquisitions and is read again at the end, so the
  // last content check passes only if the lock rewrites the same file in place; a new file renamed
  // over it would leave the old content here.
  QFile file(QDir(runtime.path()).filePath(SingleInstanceLock::fileName()));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll().trimmed().toLongLong(), QCoreApplication::applicationPid());
  EXPECT_EQ(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions{});

  // The second attempt comes from the same process, so the lock has to conflict between two opens
  // within one process; a POSIX record lock, which belongs to the whole process, would let it
  // through.
  auto second = SingleInstanceLock::tryAcquire(runtime.path());
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error(), SingleInstanceLock::Failure::held);
  // This destroys the lock object inside the expected, which still counts as a success but now
  // holds null. The lock taken on the next line is a temporary and is gone again before the file
  // is rewritten below.
  first->reset();
  EXPECT_TRUE(SingleInstanceLock::tryAcquire(runtime.path())) << "free once the holder is gone";

  // A longer id left by an earlier holder is replaced whole.
  {
    // Thirty digits are longer than any process id. If 4242 and a newline were written over them
    // without truncating, the file would read 4242, then 67890 and the rest on a second line,
    // which the exact comparison below catches.
    QFile stale(file.fileName());
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly | QIODevice::Truncate));
    stale.write("123456789012345678901234567890\n");
  }
  auto again = SingleInstanceLock::tryAcquire(runtime.path());
  ASSERT_TRUE(again);
  // The first read left the position at the end of the file, so the handle has to be rewound to
  // see the new content.
  file.seek(0);
  EXPECT_EQ(file.readAll(), QByteArray::number(QCoreApplication::applicationPid()) + '\n');
  again->reset();

  QTemporaryDir linked;
  // The link points at an existing lock file that nobody holds any more, so a refusal can only
  // come from the link itself; that is why the reason expected is unusable and not held.
  ASSERT_TRUE(QFile::link(QDir(runtime.path()).filePath(SingleInstanceLock::fileName()),
                          QDir(linked.path()).filePath(SingleInstanceLock::fileName())));
  auto throughLink = SingleInstanceLock::tryAcquire(linked.path());
  ASSERT_FALSE(throughLink);
  EXPECT_EQ(throughLink.error(), SingleInstanceLock::Failure::unusable);
  EXPECT_FALSE(SingleInstanceLock::tryAcquire(QString()));
}

TEST(SingleInstance, ASecondLaunchWithoutAnAnsweringCopyExitsWithAMessage) {
  QTemporaryDir runtime;
  auto running = SingleInstanceLock::tryAcquire(runtime.path());
  ASSERT_TRUE(running);
  // The connection is on no bus, so the request to the running copy cannot be delivered and the
  // launch ends with status 1.
  const auto second = claimSingleInstance({runtime.path(), noBus(), 0ms});
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().exitStatus, 1);
  EXPECT_EQ(second.error().message,
            "Orvanta is already running in this session and did not answer; quit it before starting another copy.");
  running->reset();
  // The same arguments succeed once the lock is free, which shows that the held lock caused the
  // refusal and not the missing bus.
  EXPECT_TRUE(claimSingleInstance({runtime.path(), noBus(), 0ms}));
}

// The variable belongs to the whole process. TearDown also runs after a failed ASSERT, so a test
// that stops early does not leave later claims looking like relaunches.
class RelaunchEnvironment : public ::testing::Test {
 protected:
  void TearDown() override { qunsetenv(relaunchedFromVariable); }
};

// The replaced copy still writes its settings while it quits; the new copy
// must read them only after that, or a snapshot it removed comes back.
TEST_F(RelaunchEnvironment, TheNewCopyBeginsOnlyAfterTheOldOneEndedSoTheSnapshotComesOnce) {
  QTemporaryDir runtime;
  QTemporaryDir config;
  const QString snapshotKey = QStringLiteral("appUpdateRestartState.v1");
  auto oldLock = SingleInstanceLock::tryAcquire(runtime.path());
  ASSERT_TRUE(oldLock);
  auto oldDefaults = UserDefaults::open(UserDefaults::standardSuiteName, config.path().toStdString());
  ASSERT_TRUE(oldDefaults);
  (*oldDefaults)->set(snapshotKey, QByteArray(R"({"modules":[]})"));
  ASSERT_TRUE((*oldDefaults)->synchronize());

  // This process plays the old copy and names itself as the one being replaced. It lives on
  // through the whole test, so the claim can only succeed by the lock being released, not by the
  // process ending.
  qputenv(relaunchedFromVariable, QByteArray::number(QCoreApplication::applicationPid()));
  std::atomic<bool> oldEnded = false;
  std::atomic<bool> claimed = false;
  bool claimedAfterOldEnded = false;
  // A default constructed expected would hold a null pointer and count as success, so it starts as
  // a refusal that only a real claim can replace. Like claimedAfterOldEnded it is no atomic: the
  // thread writes both and they are read only after join.
  std::expected<std::unique_ptr<SingleInstanceLock>, SingleInstanceRefusal> newLock =
      std::unexpected(SingleInstanceRefusal{});
  std::thread relaunched([&] {
    newLock = claimSingleInstance({runtime.path(), noBus(), 10s});
    claimedAfterOldEnded = oldEnded;
    claimed = true;
  });
  std::this_thread::sleep_for(200ms);
  EXPECT_FALSE(claimed) << "the new copy waits while the old one runs";
  // The old copy's last write at exit, from its memory, which still holds the snapshot.
  (*oldDefaults)->set(QStringLiteral("desktopNote"), QStringLiteral("written at exit"));
  ASSERT_TRUE((*oldDefaults)->synchronize());
  oldDefaults->reset();
  // The flag is set before the lock is released. The other way round, the waiting thread could
  // take the lock and still read false, failing the test although the order was right.
  oldEnded = true;
  oldLock->reset();
  relaunched.join();
  ASSERT_TRUE(newLock);
  EXPECT_TRUE(claimedAfterOldEnded);
  EXPECT_FALSE(qEnvironmentVariableIsSet(relaunchedFromVariable)) << "not passed on to this copy's children";

  // The new copy restores the snapshot and removes it.
  auto newDefaults = UserDefaults::open(UserDefaults::standardSuiteName, config.path().toStdString());
  ASSERT_TRUE(newDefaults);
  // Both values have to be there: the snapshot, and the note written while the new copy was
  // already waiting. Together they show that the settings read are those of the old copy's last
  // write.
  EXPECT_TRUE((*newDefaults)->hasStoredValue(snapshotKey));
  EXPECT_EQ((*newDefaults)->string(QStringLiteral("desktopNote")), QStringLiteral("written at exit"));
  (*newDefaults)->removeObject(snapshotKey);
  ASSERT_TRUE((*newDefaults)->synchronize());
  newDefaults->reset();
  // The previous object is closed first and the file is opened afresh, so this checks that the
  // removal reached the disk and not just the memory of the copy that made it.
  auto later = UserDefaults::open(UserDefaults::standardSuiteName, config.path().toStdString());
  ASSERT_TRUE(later);
  EXPECT_FALSE((*later)->hasStoredValue(snapshotKey)) << "restored once, never again";
}

TEST_F(RelaunchEnvironment, ARelaunchThatOutwaitsTheOldCopySaysSo) {
  QTemporaryDir runtime;
  auto oldLock = SingleInstanceLock::tryAcquire(runtime.path());
  ASSERT_TRUE(oldLock);
  // With the variable set, a lock that stays held gives the update message; the same situation
  // without it gives the one about a copy that did not answer.
  qputenv(relaunchedFromVariable, "1");
  const auto claimed = claimSingleInstance({runtime.path(), noBus(), 100ms});
  ASSERT_FALSE(claimed);
  EXPECT_EQ(claimed.error().exitStatus, 1);
  EXPECT_EQ(claimed.error().message,
            "Orvanta could not start after the update: the previous copy is still running.");
}

TEST_F(RelaunchEnvironment, TheRelaunchTellsTheNewProcessWhichOneItReplaces) {
  QTemporaryDir folder;
  const QString output = QDir(folder.path()).filePath(QStringLiteral("relaunched"));
  const QString script = QDir(folder.path()).filePath(QStringLiteral("new-version"));
  QFile file(script);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // The script writes to a .part file and renames it, so the polling loop below never finds a half
  // written answer. The only place marker is the one after the dollar sign, which becomes the
  // variable's name; the %s is left for printf.
  file.write(QStringLiteral("#!/bin/sh\nprintf '%s' \"$%1\" > \"$1.part\" && mv \"$1.part\" \"$1\"\n")
                 .arg(QString::fromLatin1(relaunchedFromVariable))
                 .toUtf8());
  // Closing flushes the script to disk and has to come before the start, since Linux can refuse to
  // execute a file that is still open for writing.
  file.close();
  file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  ASSERT_TRUE(startRelaunchedInstance(script, {output}));
  // The child is detached and cannot be joined, so its output file is polled for. If it never
  // appears, the open below fails the test instead of hanging it.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!QFile::exists(output) && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
  QFile written(output);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_EQ(written.readAll().toLongLong(), QCoreApplication::applicationPid());
  EXPECT_FALSE(qEnvironmentVariableIsSet(relaunchedFromVariable)) << "only the child gets it";
}

}  // namespace
