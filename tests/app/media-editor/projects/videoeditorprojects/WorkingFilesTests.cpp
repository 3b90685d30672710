// The working-files folder, its files and the working-audio budget.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>

#include "ProjectArchiveSamples.h"
#include "app/media-editor/projects/VideoEditorWorkingFiles.h"

namespace {

using namespace Orvanta;
namespace fs = std::filesystem;

// A process id that has ended.
pid_t endedProcess() {
  // The child exits at once and waitpid reaps it. Without the wait it would linger as a zombie,
  // and its id would still look like a living process.
  const pid_t child = ::fork();
  // _exit skips the exit handlers and stream flushing that the child inherited from the test
  // runner.
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

class WorkingFilesTest : public ::testing::Test {
 protected:
  QTemporaryDir temporary;
  // Must stay declared after temporary, whose path it reads. Neither "cache" nor "Media Work"
  // exists yet, so preparedWorkingFolder has to create both levels.
  fs::path folder = fs::path(temporary.path().toStdString()) / "cache" / "Media Work";
};

TEST_F(WorkingFilesTest, TheFolderIsPrivateAndALinkIsRefused) {
  ASSERT_TRUE(preparedWorkingFolder(folder).has_value());
  struct stat info {};
  ASSERT_EQ(::stat(folder.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  ::chmod(folder.c_str(), 0755);
  // A second call on an existing folder must succeed and also tighten the mode that was just
  // widened to 0755.
  ASSERT_TRUE(preparedWorkingFolder(folder).has_value());
  ::stat(folder.c_str(), &info);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  const fs::path linked = fs::path(temporary.path().toStdString()) / "linked";
  // The link leads to a folder that has already been accepted, so only its being a link can cause
  // the refusal.
  fs::create_directory_symlink(folder, linked);
  EXPECT_FALSE(preparedWorkingFolder(linked).has_value());
}

TEST_F(WorkingFilesTest, FilesAreNewPrivateAndNamedForTheirProcess) {
  ASSERT_TRUE(preparedWorkingFolder(folder).has_value());
  // The result carries an open descriptor as well as the path, and the caller has to close it.
  const auto file = createWorkingFile(folder, pcmWorkingPrefix, "caf");
  ASSERT_TRUE(file.has_value());
  ::close(file->descriptor);
  const std::string name = file->path.filename().string();
  EXPECT_TRUE(name.starts_with("Tessarine-PCM-" + std::to_string(::getpid()) + "-"));
  EXPECT_TRUE(name.ends_with(".caf"));
  struct stat info {};
  ::stat(file->path.c_str(), &info);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(WorkingFilesTest, TheBudgetRefusesOverLargeRequestsAndCountsFilesOnDisk) {
  ASSERT_TRUE(preparedWorkingFolder(folder).has_value());
  VideoEditorWorkingAudio budget;
  EXPECT_FALSE(budget.reserve(0, folder).has_value());
  // One byte over the limit is the smallest request that is too large for a single file.
  EXPECT_FALSE(budget.reserve(VideoEditorWorkingAudio::largestFile + 1, folder).has_value());
  ASSERT_TRUE(budget.reserve(1000, folder).has_value());
  // Exactly 1000 also shows that the two refused requests left nothing reserved.
  EXPECT_EQ(budget.reserved(), 1000);

  // A sparse file stands for 8 GiB already on disk.
  const auto big = createWorkingFile(folder, reverseWorkingPrefix, "mov");
  ASSERT_TRUE(big.has_value());
  // ftruncate sets the length without writing data. With 1000 bytes already reserved, the total
  // stands 500 over the limit before the next request is added.
  ASSERT_EQ(::ftruncate(big->descriptor, VideoEditorWorkingAudio::largestTotal - 500), 0);
  ::close(big->descriptor);
  const auto refused = budget.reserve(1000, folder);
  ASSERT_FALSE(refused.has_value());
  EXPECT_TRUE(refused.error().description.startsWith(VideoEditorWorkingAudio::workingSpaceError().description));
  EXPECT_TRUE(refused.error().description.contains(QStringLiteral("Working audio: ")));
  // The refused request must not have been counted, so giving back the one granted reservation
  // brings the total to 0.
  budget.release(1000);
  EXPECT_EQ(budget.reserved(), 0);
}

// The refusal names what is on disk, what is reserved and what was asked
// for, in that order, in the file manager's units (base 1000, "GB").
TEST_F(WorkingFilesTest, TheOverBudgetRefusalNamesItsThreeAmountsInFileUnits) {
  ASSERT_TRUE(preparedWorkingFolder(folder).has_value());
  struct statvfs volume {};
  ASSERT_EQ(::statvfs(folder.c_str(), &volume), 0);
  constexpr std::int64_t gibibyte = 1'073'741'824;
  // A reservation also needs free disk space, so a nearly full volume would fail this test for the
  // wrong reason. The product of available blocks and fragment size is taken in 64 bits.
  if (static_cast<std::int64_t>(volume.f_bavail) * static_cast<std::int64_t>(volume.f_frsize) <
      gibibyte + VideoEditorWorkingAudio::freeMargin) {
    GTEST_SKIP() << "too little free disk space to reserve 1 GiB";
  }
  const QLocale previous;
  // The amounts are formatted with the default locale, which is process-wide; fixing it keeps the
  // decimal point the same on every machine.
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  VideoEditorWorkingAudio budget;
  ASSERT_TRUE(budget.reserve(gibibyte, folder).has_value());
  const auto onDisk = createWorkingFile(folder, pcmWorkingPrefix, "caf");
  ASSERT_TRUE(onDisk.has_value());
  ASSERT_EQ(::ftruncate(onDisk->descriptor, 6 * gibibyte), 0);
  ::close(onDisk->descriptor);
  // 6 GiB on disk, 1 GiB reserved and 1.5 GiB requested make 8.5 GiB, over the total. In base 1000
  // the 6 GiB are 6,442,450,944 bytes, shown as 6.44 GB.
  const auto refused = budget.reserve(gibibyte + gibibyte / 2, folder);
  // Restored before the assertions, since a failing ASSERT returns from the test and would leave
  // the changed locale to later ones.
  QLocale::setDefault(previous);
  ASSERT_FALSE(refused.has_value());
  EXPECT_TRUE(refused.error().description.endsWith(
      QStringLiteral(" Working audio: 6.44 GB on disk, 1.07 GB reserved, 1.61 GB requested. "
                     "Undo and copied clips can retain working media.")))
      << refused.error().description.toStdString();
  budget.release(gibibyte);
}

// Each file but one varies a single condition from the removable case: its age, its owner, its
// prefix or the form of its name.
TEST_F(WorkingFilesTest, TheSweepTakesDayOldFilesOfEndedProcessesOnly) {
  ASSERT_TRUE(preparedWorkingFolder(folder).has_value());
  const std::string uuid = "-11111111-2222-4333-8444-555555555555";
  const auto ended = folder / ("Tessarine-PCM-" + std::to_string(endedProcess()) + uuid + ".caf");
  const auto endedRecent = folder / ("Tessarine-Reverse-" + std::to_string(endedProcess()) + uuid + ".mov");
  // Old enough to go, but its process is this running test, so it must stay.
  const auto ours = folder / ("Tessarine-PCM-" + std::to_string(::getpid()) + uuid + ".caf");
  const auto other = folder / "notes.caf";
  // Our prefix without a process number: no owner to judge, so it stays.
  const auto ownerless = folder / ("Tessarine-PCM-x1" + uuid + ".caf");
  // An ended process's day-old file whose UUID part is none is not ours either.
  const auto notAUUID = folder / ("Tessarine-PCM-" + std::to_string(endedProcess()) + "-not-a-uuid.caf");
  // A plus sign before the number does not protect the file: the id is still read and the file is
  // swept.
  const auto signedEnded = folder / ("Tessarine-Reverse-+" + std::to_string(endedProcess()) + uuid + ".caf");
  for (const auto& path : {ended, endedRecent, ours, other, ownerless, notAUUID, signedEnded}) {
    ::close(::open(path.c_str(), O_WRONLY | O_CREAT, 0600));
    // One hour for the recent file, two days for the others, which puts them clearly on either
    // side of the one-day limit. The age is set after the file is created and closed, as creation
    // stamps it with the current time.
    OrvantaTest::setFileAge(path, path == endedRecent ? 3600 : 2 * 86400);
  }
  VideoEditorWorkingAudio::sweepStaleFiles(folder, KestrelwoodCore::dateNow());
  EXPECT_FALSE(fs::exists(ended));
  EXPECT_TRUE(fs::exists(endedRecent));
  EXPECT_TRUE(fs::exists(ours));
  EXPECT_TRUE(fs::exists(other));
  EXPECT_TRUE(fs::exists(ownerless));
  EXPECT_TRUE(fs::exists(notAUUID));
  EXPECT_FALSE(fs::exists(signedEnded));
}

}  // namespace
