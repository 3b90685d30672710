// The temporaries a crash leaves beside atomically written files: at the
// next start the stale ones go, in the folder and below it; a fresh one, one
// a live writer holds, a user's file that only has a temporary's name,
// anything else with a similar name, a link and what a link leads to all stay.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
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

  // What a crash in the middle of writeFileAtomically leaves: the writer,
  // in a child, is killed by the file-size limit while it writes.
  fs::path cutShort(const fs::path& target, long ageSeconds) {
    fs::create_directories(target.parent_path());
    const pid_t child = ::fork();
    if (child == 0) {
      const rlimit noCore{0, 0};
      const rlimit tiny{4, 4};
      ::setrlimit(RLIMIT_CORE, &noCore);
      ::setrlimit(RLIMIT_FSIZE, &tiny);
      (void)writeFileAtomically(target, std::string(64, 'x'));
      ::_exit(0);
    }
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status));
    const std::string prefix = "." + target.filename().string() + ".";
    for (const auto& entry : fs::directory_iterator(target.parent_path())) {
      const std::string name = entry.path().filename().string();
      if (!name.starts_with(prefix) || !isAtomicWriteTemporaryName(name)) continue;
      const timespec when{::time(nullptr) - ageSeconds, 0};
      const timespec times[2] = {when, when};
      EXPECT_EQ(::utimensat(AT_FDCWD, entry.path().c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
      return entry.path();
    }
    ADD_FAILURE() << "no temporary left for " << target;
    return {};
  }

  fs::path root_;
};

TEST_F(StaleTemporaries, OnlyStaleUnheldTemporariesGo) {
  const long hour = 3600;
  const auto stale = cutShort(root_ / "settings.json", hour);
  const auto staleBelow = cutShort(root_ / "Store" / "Deep" / "jobs.json", hour);
  const auto fresh = cutShort(root_ / "state.json", 5);
  const auto held = cutShort(root_ / "control.json", hour);
  // A document the user imported whose name has a temporary's form.
  const auto imported = make(root_ / "Documents" / ".report.k3j5h7g9c1.tmp", 20 * 60);
  const auto unlike = {make(root_ / ".notes.tmp", hour), make(root_ / ".notes.json.ABCDEFGHIJ.tmp", hour),
                       make(root_ / "settings.json.abcdefghij.tmp", hour), make(root_ / ".x.abcdefghi.tmp", hour),
                       make(root_ / ".settings.json.abcdefghij.tmp", hour), imported};
  const auto outside = make(root_.parent_path() / (root_.filename().string() + "-outside") / ".a.abcdefghij.tmp", hour);
  fs::create_symlink(outside, root_ / ".link.json.abcdefghij.tmp");
  fs::create_directory_symlink(outside.parent_path(), root_ / "Linked");
  fs::create_directories(root_ / ".folder.json.abcdefghij.tmp");

  // A writer that has its temporary open.
  const int writer = ::open(held.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(::flock(writer, LOCK_EX), 0);

  EXPECT_EQ(removeStaleTemporaries(root_), 2u);
  EXPECT_EQ(removeStaleTemporaries(root_, std::chrono::minutes(10)), 0u);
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

  // A write still makes its file, unmarked, and leaves no temporary.
  ASSERT_TRUE(writeFileAtomically(root_ / "settings.json", "{}"));
  char mark = 0;
  EXPECT_LT(::getxattr((root_ / "settings.json").c_str(), "user.kestrelwood.atomic-write", &mark, 1), 0);
  // Without an age bound, the fresh one and the one its writer let go.
  EXPECT_EQ(removeStaleTemporaries(root_, std::chrono::seconds(0)), 2u);
  EXPECT_TRUE(fs::exists(root_ / "settings.json"));
  for (const auto& path : unlike) EXPECT_TRUE(fs::exists(path)) << path;
}

}  // namespace
