// The temporaries a crash leaves beside atomically written files: at the
// next start the stale ones go, in the folder and below it; a fresh one, one
// a live writer holds, anything else with a similar name, a link and what a
// link leads to all stay.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/AtomicFile.h"
#include "core/StaleTemporaries.h"

using namespace KestrelwoodCore;

namespace {

namespace fs = std::filesystem;

class StaleTemporaries : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/stale-temporaries-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
  }
  void TearDown() override { fs::remove_all(root_); }

  // A file last changed `ageSeconds` ago.
  fs::path make(const fs::path& path, long ageSeconds) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "partial";
    const timespec when{::time(nullptr) - ageSeconds, 0};
    const timespec times[2] = {when, when};
    EXPECT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    return path;
  }

  fs::path root_;
};

TEST_F(StaleTemporaries, OnlyStaleUnheldTemporariesGo) {
  const long hour = 3600;
  const auto stale = make(root_ / ".settings.json.abcdefghij.tmp", hour);
  const auto staleBelow = make(root_ / "Store" / "Deep" / ".jobs.json.0123456789.tmp", hour);
  const auto fresh = make(root_ / ".settings.json.klmnopqrst.tmp", 5);
  const auto held = make(root_ / ".control.json.uvwxyz0123.tmp", hour);
  const auto unlike = {make(root_ / ".notes.tmp", hour), make(root_ / ".notes.json.ABCDEFGHIJ.tmp", hour),
                       make(root_ / "settings.json.abcdefghij.tmp", hour), make(root_ / ".x.abcdefghi.tmp", hour)};
  const auto outside = make(root_.parent_path() / (root_.filename().string() + "-outside") / ".a.abcdefghij.tmp", hour);
  fs::create_symlink(outside, root_ / ".link.json.abcdefghij.tmp");
  fs::create_directory_symlink(outside.parent_path(), root_ / "Linked");
  fs::create_directories(root_ / ".folder.json.abcdefghij.tmp");

  // A writer that has its temporary open.
  const int writer = ::open(held.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(::flock(writer, LOCK_EX), 0);

  EXPECT_EQ(removeStaleTemporaries(root_), 2u);
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_FALSE(fs::exists(staleBelow));
  EXPECT_TRUE(fs::exists(fresh));
  EXPECT_TRUE(fs::exists(held));
  for (const auto& path : unlike) EXPECT_TRUE(fs::exists(path)) << path;
  EXPECT_TRUE(fs::is_symlink(root_ / ".link.json.abcdefghij.tmp"));
  EXPECT_TRUE(fs::exists(outside));
  EXPECT_TRUE(fs::is_directory(root_ / ".folder.json.abcdefghij.tmp"));
  ::close(writer);
  fs::remove_all(outside.parent_path());

  // A write still makes its file and leaves no temporary.
  ASSERT_TRUE(writeFileAtomically(root_ / "settings.json", "{}"));
  // Without an age bound, the fresh one and the one its writer let go.
  EXPECT_EQ(removeStaleTemporaries(root_, std::chrono::seconds(0)), 2u);
  EXPECT_TRUE(fs::exists(root_ / "settings.json"));
}

}  // namespace
