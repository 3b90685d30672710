// The project store on a temporary folder: the first save, the backup, the
// unchanged skip, the archives on disk that block saves, refused links, a
// save killed mid-write, and the still pruning table.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "ProjectArchiveSamples.h"
#include "app/media-editor/projects/VideoEditorLiveFiles.h"
#include "app/media-editor/projects/VideoEditorProjectStore.h"
#include "app/media-editor/projects/VideoEditorStillPruning.h"
#include "core/AtomicFile.h"

namespace {

using namespace Orvanta;
using OrvantaTest::fixedID;
using OrvantaTest::fullArchive;
namespace fs = std::filesystem;

// A missing or unopenable file gives an empty string, not an exception, so comparing the result
// with non-empty bytes also proves that the file exists.
std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The folder must already exist: a stream that fails to open drops the bytes without a word, which
// is why the tests create folders before calling this. The stream closes on return, so the bytes
// are in the file when the next step reads it.
void writeAll(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

class ProjectStoreTest : public ::testing::Test {
 protected:
  // The order of these three members matters. The root is built from the temporary path and the
  // store from the root, and destruction runs backwards, so the folder on disk outlives the store.
  QTemporaryDir temporary;
  // Only the temporary folder itself exists at this point. Neither of the two levels below it is
  // created here, so the first save has to make them, and a test can tell from a missing root that
  // nothing was written.
  fs::path root = fs::path(temporary.path().toStdString()) / "Application Support" / "Video Editor";
  VideoEditorProjectStore store{root};
};

TEST_F(ProjectStoreTest, FirstSaveWritesNoBackupAndTheSecondChangedSaveBacksUpThePreviousBytes) {
  auto archive = fullArchive();
  ASSERT_TRUE(store.save(archive).has_value());
  // Comparing with a second encoding also requires that encoding is repeatable: equal archives
  // must give equal bytes, or the unchanged skip could not work.
  EXPECT_EQ(readAll(store.archivePath()), *encodeArchive(archive));
  EXPECT_FALSE(fs::exists(root / "projects.backup.json"));

  // Taken before the rename, because the next save replaces the file and these bytes must then
  // turn up in the backup.
  const std::string before = readAll(store.archivePath());
  archive.projects[0].name = QStringLiteral("Renamed");
  ASSERT_TRUE(store.save(archive).has_value());
  EXPECT_EQ(readAll(root / "projects.backup.json"), before);
  EXPECT_EQ(readAll(store.archivePath()), *encodeArchive(archive));

  const auto loaded = store.load();
  ASSERT_TRUE(loaded.has_value() && loaded->has_value());
  EXPECT_EQ(**loaded, archive);
}

TEST_F(ProjectStoreTest, AnUnchangedArchiveWritesNothing) {
  const auto archive = fullArchive();
  ASSERT_TRUE(store.save(archive).has_value());
  ASSERT_TRUE(store.save(archive).has_value());
  // The backup appears only when a save replaces different bytes.
  EXPECT_FALSE(fs::exists(root / "projects.backup.json"));
}

TEST_F(ProjectStoreTest, AnUnreadableArchiveOnDiskBlocksEverySaveAndAPartlyReadableOneIsKeptAsideFirst) {
  auto good = fullArchive();
  auto duplicate = fullArchive();
  // Two projects now share one id. The encoder writes this without complaint, so the checks on
  // ids, captions and version happen when reading or saving, not while encoding.
  duplicate.projects[1].id = duplicate.projects[0].id;
  auto overlapping = fullArchive();
  (*overlapping.projects[0].captions)[1].start = 2;
  auto version = fullArchive();
  version.version = 2;
  // From neither of these can a single project be taken: the first does not parse, and the second
  // is well-formed but carries version 2.
  const std::string damaged[] = {
      "not json at all",
      std::string(encodeArchive(version).value()),
  };
  for (const auto& bytes : damaged) {
    // Every round starts from an empty folder, so no file left by the round before can satisfy or
    // spoil an expectation.
    fs::remove_all(root);
    fs::create_directories(root);
    writeAll(store.archivePath(), bytes);
    // The marker text is no archive at all, so any backup written during the round would show up
    // as different bytes.
    writeAll(root / "projects.backup.json", "earlier backup");
    EXPECT_FALSE(store.load().has_value());
    // The archive handed over is valid; the refusal comes from what lies on disk. Saving over it
    // would destroy the one copy of data that could not be read.
    EXPECT_FALSE(store.save(good).has_value());
    EXPECT_EQ(readAll(store.archivePath()), bytes);
    EXPECT_EQ(readAll(root / "projects.backup.json"), "earlier backup");
  }
  // One project readable beside a broken one: the file as it was is kept
  // aside once, then replaced; its copy stands for it, and the backup stays
  // the last good file.
  const std::string partly[] = {
      std::string(encodeArchive(duplicate).value()),
      std::string(encodeArchive(overlapping).value()),
  };
  for (const auto& bytes : partly) {
    fs::remove_all(root);
    fs::create_directories(root);
    writeAll(store.archivePath(), bytes);
    writeAll(root / "projects.backup.json", "earlier backup");
    EXPECT_FALSE(store.load().has_value()) << "the strict read still refuses it";
    // A static call that takes the folder, so it works without a store object. Where the strict
    // read gives an error, this one returns the readable projects, the ones set aside, and the
    // path of the kept copy.
    const auto loaded = VideoEditorProjectStore::loadSettingAsideFrom(root);
    ASSERT_TRUE(loaded.has_value() && loaded->has_value());
    // With the shared id or the overlap, one project passes and one is set aside; the damage does
    // not spread to its neighbour.
    EXPECT_EQ((*loaded)->read.archive.projects.size(), 1u);
    EXPECT_EQ((*loaded)->read.setAside.size(), 1u);
    EXPECT_EQ((*loaded)->keptCopy, root / "projects.json.corrupt");
    ASSERT_TRUE(store.save(good).has_value());
    EXPECT_EQ(readAll(root / "projects.json.corrupt"), bytes);
    // Both the lenient load and the save meet the same broken bytes. A second numbered copy would
    // mean that they had been kept twice.
    EXPECT_FALSE(fs::exists(root / "projects.json.corrupt-2")) << "the same bytes are kept once";
    // An ordinary changed save moves the previous bytes into the backup. Here those bytes are the
    // broken ones, and copying them would overwrite the last good state.
    EXPECT_EQ(readAll(root / "projects.backup.json"), "earlier backup");
  }
}

TEST_F(ProjectStoreTest, RefusesAnArchiveToWriteThatBreaksTheCheckBeforeTouchingTheDisk) {
  auto archive = fullArchive();
  (*archive.projects[0].tracks)[1].id = (*archive.projects[0].tracks)[0].id;
  const auto saved = store.save(archive);
  ASSERT_FALSE(saved.has_value());
  EXPECT_EQ(saved.error().code, VideoEditorArchiveError::Code::corruptFile);
  // The fixture does not create the root, so its absence shows that the check runs even before the
  // folder is made.
  EXPECT_FALSE(fs::exists(root));
}

TEST_F(ProjectStoreTest, ALinkedOrNonRegularArchiveIsRefusedAndItsTargetUntouched) {
  fs::create_directories(root);
  // The target holds a valid archive outside the store's folder, so the refusal below can only
  // come from the link and not from the content.
  const fs::path elsewhere = fs::path(temporary.path().toStdString()) / "elsewhere.json";
  const std::string elsewhereBytes = std::string(encodeArchive(fullArchive()).value());
  writeAll(elsewhere, elsewhereBytes);
  fs::create_symlink(elsewhere, store.archivePath());
  auto archive = fullArchive();
  // The name is changed so that there is something to write; with equal content the unchanged skip
  // could hide a save that follows the link.
  archive.projects[0].name = QStringLiteral("Other");
  EXPECT_FALSE(store.load().has_value());
  EXPECT_FALSE(store.save(archive).has_value());
  EXPECT_EQ(readAll(elsewhere), elsewhereBytes);
  // Checked apart from the target, because a write that renames a new file into place would
  // replace the link itself and still leave the target's bytes alone.
  EXPECT_TRUE(fs::is_symlink(store.archivePath()));

  // This removes the link and not its target. A folder then takes the archive's name, which stands
  // for any entry that is not a regular file.
  fs::remove(store.archivePath());
  fs::create_directory(store.archivePath());
  EXPECT_FALSE(store.load().has_value());
  EXPECT_FALSE(store.save(archive).has_value());
}

// The store's folder replaced by a link to someone else's: nothing there is
// read, backed up or written, and the store says why.
TEST_F(ProjectStoreTest, ALinkInPlaceOfTheStoreFolderIsNeverFollowed) {
  const fs::path theirs = fs::path(temporary.path().toStdString()) / "theirs";
  fs::create_directories(theirs);
  // Only the parent is made, since the root's own name must be free for the link created below.
  fs::create_directories(root.parent_path());
  const std::string theirBytes = std::string(encodeArchive(fullArchive()).value());
  writeAll(theirs / "projects.json", theirBytes);
  fs::create_directory_symlink(theirs, root);
  const QString refusal =
      QStringLiteral("The Video Editor folder is a symbolic link, so projects are neither read nor saved there.");

  auto archive = fullArchive();
  archive.projects[0].name = QStringLiteral("Ours");
  const auto loaded = store.load();
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error().description, refusal);
  const auto saved = store.save(archive);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().description, refusal);
  // The third way to write into the folder, beside the save and its backup, has to meet the same
  // refusal.
  const auto kept = store.keepBeside(archive, "projects.kept.json");
  ASSERT_FALSE(kept);
  EXPECT_EQ(kept.error().description, refusal);
  EXPECT_EQ(readAll(theirs / "projects.json"), theirBytes);
  // One entry means that only their own archive is there; a backup, a kept copy or a leftover
  // temporary file would raise the count.
  EXPECT_EQ(std::distance(fs::directory_iterator(theirs), fs::directory_iterator()), 1) << "no backup, no copy";
}

// Past the limit the file is refused by its size, never read: a sparse
// file of that size holds no archive at all.
TEST_F(ProjectStoreTest, AnArchivePastTheSizeLimitIsRefusedUnread) {
  fs::create_directories(root);
  writeAll(store.archivePath(), std::string(encodeArchive(fullArchive()).value()));
  // One byte past the limit is the smallest size refused. The file still begins with a valid
  // archive followed by zero bytes, so a store that read it first would report a parsing error,
  // not tooLarge.
  fs::resize_file(store.archivePath(), VideoEditorProjectStore::maximumArchiveBytes + 1);
  const auto loaded = store.load();
  ASSERT_FALSE(loaded.has_value());
  EXPECT_EQ(loaded.error().code, VideoEditorArchiveError::Code::tooLarge);
  EXPECT_TRUE(loaded.error().description.contains(QStringLiteral("128")));
}

// A save killed at any point leaves the old or the new archive, never a mix.
TEST_F(ProjectStoreTest, ASaveKilledMidWriteLeavesTheOldOrTheNewArchive) {
  auto first = fullArchive();
  auto second = fullArchive();
  second.projects[0].name = QStringLiteral("Second name");
  // The 200 extra clips make the second archive longer and its write slower, which gives the kill
  // a better chance to land in the middle of one.
  for (int i = 0; i < 200; ++i) {
    second.projects[0].clips.push_back(OrvantaTest::neutralSavedClip(1000 + i));
  }
  const std::string firstBytes = *encodeArchive(first);
  const std::string secondBytes = *encodeArchive(second);
  // Saved before the first fork, so that a child killed before it finishes any write still leaves
  // a complete archive to compare with.
  ASSERT_TRUE(store.save(first).has_value());
  for (int round = 0; round < 12; ++round) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The child loops until the signal ends it, so it does not run on into the test framework's
      // code. It writes second on even n and first on odd n; saving one archive repeatedly would
      // end in the unchanged skip after the first write.
      for (int n = 0;; ++n) (void)store.save(n % 2 ? first : second);
    }
    // The delay grows from 5 to 38 milliseconds over the twelve rounds, so the kill falls at
    // different points of a save.
    std::this_thread::sleep_for(std::chrono::milliseconds(5 + round * 3));
    ::kill(child, SIGKILL);
    // Waiting for the child reaps it and makes sure that no writer is left when the file is read.
    // The folder is not reset between rounds, so later saves also have to cope with whatever a
    // killed one left behind.
    int status = 0;
    ::waitpid(child, &status, 0);
    const std::string now = readAll(store.archivePath());
    EXPECT_TRUE(now == firstBytes || now == secondBytes) << "round " << round;
  }
}

class StillPruningTest : public ::testing::Test {
 protected:
  QTemporaryDir temporary;
  fs::path base = fs::path(temporary.path().toStdString());
  fs::path stills = base / "Stills-v2";
  // One reading of the clock serves the file ages, the cutoff and the prune calls, so the limits
  // do not drift while a test runs. The cutoff lies one day before it.
  KestrelwoodCore::Date now = KestrelwoodCore::dateNow();
  KestrelwoodCore::Date cutoff = now - KestrelwoodCore::TimeInterval(86400);

  // The age is set last, because writing the file would renew its modification time. The folder is
  // created on demand, so until a test calls this the stills folder does not exist.
  fs::path still(const fs::path& folder, const std::string& name, double ageSeconds) {
    fs::create_directories(folder);
    const fs::path path = folder / name;
    writeAll(path, "movie");
    OrvantaTest::setFileAge(path, ageSeconds, now);
    return path;
  }
};

// The two ages lie on either side of the cutoff: 172800 seconds is older than its 86400, and 3600
// is younger.
constexpr double twoDays = 2 * 86400;
constexpr double oneHour = 3600;

TEST_F(StillPruningTest, DeletesOnlyOldUnreferencedStillMoviesOfARealFolder) {
  // This is the one file that meets every condition for deletion. Each of the next four fails one
  // of them: the age, the missing reference, the name or the extension.
  const auto oldStill = still(stills, "11111111-2222-4333-8444-555555555555.mov", twoDays);
  const auto recent = still(stills, "21111111-2222-4333-8444-555555555555.mov", oneHour);
  const auto referenced = still(stills, "31111111-2222-4333-8444-555555555555.mov", twoDays);
  const auto notAStill = still(stills, "notes.mov", twoDays);
  const auto otherKind = still(stills, "41111111-2222-4333-8444-555555555555.txt", twoDays);
  // The outer folder itself carries the name of a still, and the old movie inside it would go if
  // pruning went down into subfolders.
  const auto nested = still(stills / "51111111-2222-4333-8444-555555555555.mov", "61111111-2222-4333-8444-555555555555.mov", twoDays);
  VideoEditorStillPruner pruner;
  pruner.prune(stills, {QString::fromStdString(referenced.string())}, cutoff, 3600, now);
  EXPECT_FALSE(fs::exists(oldStill));
  EXPECT_TRUE(fs::exists(recent));
  EXPECT_TRUE(fs::exists(referenced));
  EXPECT_TRUE(fs::exists(notAStill));
  EXPECT_TRUE(fs::exists(otherKind));
  EXPECT_TRUE(fs::exists(nested));
}

TEST_F(StillPruningTest, ALinkedStillsFolderIsNeverEntered) {
  const fs::path target = base / "target";
  // Old and unreferenced, this movie would be deleted from a real folder, so only the link can
  // explain that it survives.
  const auto kept = still(target, "11111111-2222-4333-8444-555555555555.mov", twoDays);
  fs::create_directory_symlink(target, stills);
  VideoEditorStillPruner pruner;
  pruner.prune(stills, {}, cutoff, 3600, now);
  EXPECT_TRUE(fs::exists(kept));
}

TEST_F(StillPruningTest, AStillReferencedThroughALinkedDataFolderSurvives) {
  const auto real = still(base / "real-data" / "Stills-v2", "11111111-2222-4333-8444-555555555555.mov", twoDays);
  fs::create_directory_symlink(base / "real-data", base / "linked-data");
  // The reference and the pruned folder spell the same file differently, one through the link and
  // one without it. Comparing the plain text of the paths would miss the match and delete a still
  // in use.
  const QString reference =
      QString::fromStdString((base / "linked-data" / "Stills-v2" / "11111111-2222-4333-8444-555555555555.mov").string());
  VideoEditorStillPruner pruner;
  pruner.prune(base / "real-data" / "Stills-v2", {reference}, cutoff, 3600, now);
  EXPECT_TRUE(fs::exists(real));
}

TEST_F(StillPruningTest, AFolderIsPrunedAtMostOncePerInterval) {
  VideoEditorStillPruner pruner;
  // The folder does not exist yet, but the call still counts as its prune and starts the interval.
  pruner.prune(stills, {}, cutoff, 3600, now);
  const auto later = still(stills, "11111111-2222-4333-8444-555555555555.mov", twoDays);
  pruner.prune(stills, {}, cutoff, 3600, now + KestrelwoodCore::TimeInterval(1800));
  EXPECT_TRUE(fs::exists(later));
  // Exactly 3600 seconds after the first prune is enough. It also shows that the call skipped at
  // 1800 did not restart the interval, as only 1800 seconds have passed since then.
  pruner.prune(stills, {}, cutoff, 3600, now + KestrelwoodCore::TimeInterval(3600));
  EXPECT_FALSE(fs::exists(later));
}

TEST_F(StillPruningTest, AStillALiveHandleHoldsStays) {
  const auto held = still(stills, "11111111-2222-4333-8444-555555555555.mov", twoDays);
  // This table is shared by the whole process, so the test has to release what it acquires. Both
  // calls use the resolved path, which makes them speak of the same entry.
  auto& live = VideoEditorLiveFiles::shared();
  live.acquire(VideoEditorLiveFiles::resolved(held));
  VideoEditorStillPruner pruner;
  pruner.prune(stills, {}, cutoff, 3600, now);
  EXPECT_TRUE(fs::exists(held));
  live.release(VideoEditorLiveFiles::resolved(held), {});
  // The same pruner has already handled this folder at now, so the time must move a full interval
  // on before it looks again.
  pruner.prune(stills, {}, cutoff, 3600, now + KestrelwoodCore::TimeInterval(3600));
  EXPECT_FALSE(fs::exists(held));
}

TEST_F(StillPruningTest, TheTableOfLastPrunesStartsOverAt65Folders) {
  VideoEditorStillPruner pruner;
  pruner.prune(stills, {}, cutoff, 3600, now);
  // With the stills folder already counted, starting at 1 fills the table exactly to its limit and
  // not beyond.
  for (std::size_t i = 1; i < VideoEditorStillPruner::prunedFolderLimit; ++i) {
    pruner.prune(base / ("other-" + std::to_string(i)), {}, cutoff, 3600, now);
  }
  // The 66th folder empties the table: the first is pruned again at once.
  pruner.prune(base / "one-more", {}, cutoff, 3600, now);
  const auto stale = still(stills, "11111111-2222-4333-8444-555555555555.mov", twoDays);
  // The time is the same as in the first prune, so the interval alone would skip this call. The
  // stale movie can only go if the folder's entry has been dropped.
  pruner.prune(stills, {}, cutoff, 3600, now);
  EXPECT_FALSE(fs::exists(stale));
}

TEST_F(ProjectStoreTest, AChangedSaveKeepsStillsNamedByEitherArchiveOrHeldElsewhere) {
  const fs::path folder = root / "Stills-v2";
  auto archive = fullArchive();
  const auto named = folder / "11111111-2222-4333-8444-555555555555.mov";
  const auto previous = folder / "21111111-2222-4333-8444-555555555555.mov";
  const auto orphan = folder / "31111111-2222-4333-8444-555555555555.mov";
  // Named by no archive, only by a clip the undo history keeps.
  const auto undoable = folder / "41111111-2222-4333-8444-555555555555.mov";
  // The archive first names the previous still and is written to disk that way; it is pointed at
  // the other still only afterwards, so the two archives disagree.
  archive.projects[0].clips[0].renderedPath = QString::fromStdString(previous.string());
  // The previous archive is on disk already; the one save below prunes.
  fs::create_directories(folder);
  writeAll(store.archivePath(), *encodeArchive(archive));
  for (const auto& path : {named, previous, orphan, undoable}) {
    writeAll(path, "movie");
    // All four are old enough to be deleted, so whatever survives does so because something names
    // it.
    OrvantaTest::setFileAge(path, twoDays);
  }
  archive.projects[0].clips[0].renderedPath = QString::fromStdString(named.string());
  // The call only builds the write, together with the paths held elsewhere; the second pair of
  // parentheses runs it.
  ASSERT_TRUE(store.writeAction(sharedArchive(archive), {QString::fromStdString(undoable.string())})().has_value());
  EXPECT_TRUE(fs::exists(named));
  // The replaced archive still names this one, and going back to it would need the movie.
  EXPECT_TRUE(fs::exists(previous));
  EXPECT_TRUE(fs::exists(undoable));
  // Without this the test would also pass if the save had not pruned at all.
  EXPECT_FALSE(fs::exists(orphan));
}

}  // namespace
