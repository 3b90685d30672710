// AI Workspace/Exports: names made from titles, reservations that never
// take an existing file, and an Exports that is a link refused.
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>

#include "app/commands/media-access/AIWorkspaceExports.h"

namespace {

using namespace Orvanta;

// Checks how a title becomes a file name and how that name is then held on disk. exportBaseName()
// cleans the title; reserveExportFile() creates an empty file in Exports under the first free
// name, and the caller later writes to it or gives it back with releaseExportReservation(). The
// folder tests use a temporary disk to show that existing files are left alone and that Exports
// must be a real folder.
TEST(WorkspaceExportNames, TitlesBecomePlainBaseNames) {
  const std::vector<std::pair<QString, QString>> cases = {
      {QStringLiteral("Trip: Day 1/2"), QStringLiteral("Trip- Day 1-2")},
      {QStringLiteral("   "), QStringLiteral("Export")},
      {QStringLiteral(" Trip\n"), QStringLiteral("Trip-")},
      {QStringLiteral("é"), QStringLiteral("-")},
      {QStringLiteral("a🎬b"), QStringLiteral("a-b")},
      {QStringLiteral("../../etc/passwd"), QStringLiteral("------etc-passwd")},
      {QString(100, u'x'), QString(80, u'x')},
  };
  // " Trip\n" gives "Trip-", so the line feed is replaced before spaces are trimmed. The emoji,
  // two UTF-16 units, gives a single hyphen, and the six characters of "../../" give six.
  for (const auto& [title, base] : cases) EXPECT_EQ(exportBaseName(title), base) << title.toStdString();
}

class WorkspaceExportsTest : public ::testing::Test {
 protected:
  QTemporaryDir disk;
  std::filesystem::path root() const { return std::filesystem::path(disk.path().toStdString()) / "AI Workspace"; }
};

TEST_F(WorkspaceExportsTest, ReservationsTakeTheNextFreeNameAndNeverAnExistingFile) {
  const auto first = reserveExportFile(root(), QStringLiteral("Trip"), QStringLiteral("mp3"));
  ASSERT_TRUE(first) << first.error().toStdString();
  EXPECT_EQ(first->fileName, QStringLiteral("Trip.mp3"));
  struct stat status {};
  // The empty file is itself the reservation: while it exists, the name counts as taken.
  ASSERT_EQ(::lstat(first->path.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  EXPECT_EQ(status.st_size, 0);
  EXPECT_EQ(::lstat(first->path.parent_path().c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0700u);

  // Put there without a reservation, so "Trip" and "Trip 2" are both taken and the next name is
  // "Trip 3". The size of 4 checked below shows "kept" was not overwritten.
  std::ofstream(root() / "Exports" / "Trip 2.mp3") << "kept";
  const auto third = reserveExportFile(root(), QStringLiteral("Trip"), QStringLiteral("mp3"));
  ASSERT_TRUE(third);
  EXPECT_EQ(third->fileName, QStringLiteral("Trip 3.mp3"));
  EXPECT_EQ(std::filesystem::file_size(root() / "Exports" / "Trip 2.mp3"), 4u);

  // Releasing removes only the untouched reservation.
  std::ofstream(third->path) << "written";
  // The third file now holds 7 bytes, so releasing it leaves it in place, while the first is still
  // empty and goes.
  releaseExportReservation(*third);
  EXPECT_TRUE(std::filesystem::exists(third->path));
  releaseExportReservation(*first);
  EXPECT_FALSE(std::filesystem::exists(first->path));
}

TEST_F(WorkspaceExportsTest, AnExportsFolderThatIsALinkOrAFileIsRefused) {
  std::filesystem::create_directories(root());
  const auto elsewhere = std::filesystem::path(disk.path().toStdString()) / "elsewhere";
  std::filesystem::create_directories(elsewhere);
  std::filesystem::create_directory_symlink(elsewhere, root() / "Exports");
  const auto linked = reserveExportFile(root(), QStringLiteral("Trip"), QStringLiteral("mp4"));
  ASSERT_FALSE(linked);
  EXPECT_EQ(linked.error(), QStringLiteral("AI Workspace/Exports must be a folder inside the AI Workspace, not a link."));
  // The refusal has to come before a file is created, or one would turn up in the link's target.
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere));

  // Removes the link itself, not the folder it points to, which frees the name for a plain file.
  std::filesystem::remove(root() / "Exports");
  std::ofstream(root() / "Exports") << "file";
  EXPECT_FALSE(reserveExportFile(root(), QStringLiteral("Trip"), QStringLiteral("mp4")));
}

}  // namespace
