// Removing "History.md" from the workspace root and nothing else.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "ConversationTestSupport.h"
#include "app/assistant/workspace/AILocalHistoryStore.h"

namespace {

namespace fs = std::filesystem;
using OrvantaTest::readBytes;
using OrvantaTest::writeBytes;

// Each test gets its own temporary workspace holding two files that must survive: another file in
// the root, and a file with the same name, History.md, deeper down.
class LocalHistoryStoreTest : public ::testing::Test {
 protected:
  fs::path root() const { return fs::path(folder_.path().toStdString()); }
  Orvanta::AILocalHistoryStore store() const { return Orvanta::AILocalHistoryStore(root() / "History.md"); }

  void SetUp() override {
    writeBytes(root() / "User Memory.md", "# mine");
    fs::create_directories(root() / "Projects" / "trip");
    writeBytes(root() / "Projects" / "trip" / "History.md", "a project's own file");
  }
  void expectOthersUntouched() const {
    EXPECT_EQ(readBytes(root() / "User Memory.md"), "# mine");
    EXPECT_EQ(readBytes(root() / "Projects" / "trip" / "History.md"), "a project's own file");
  }

  QTemporaryDir folder_;
};

TEST_F(LocalHistoryStoreTest, RemovesTheFileAndSucceedsAgainWhenItIsGone) {
  writeBytes(root() / "History.md", "# Orvanta AI History\n");
  // The first round removes the file; the second finds nothing there and must still succeed.
  for (int round = 0; round < 2; ++round) {
    auto removed = store().deleteHistory();
    EXPECT_TRUE(removed.has_value()) << "round " << round;
    // symlink_status looks at the name itself, so a dangling link left behind would count as still
    // existing.
    EXPECT_FALSE(fs::exists(fs::symlink_status(root() / "History.md")));
  }
  expectOthersUntouched();
}

TEST_F(LocalHistoryStoreTest, AMissingWorkspaceIsNoError) {
  // Here the parent folder is missing too, not just the file.
  EXPECT_TRUE(Orvanta::AILocalHistoryStore(root() / "absent" / "History.md").deleteHistory().has_value());
  expectOthersUntouched();
}

// The link points to User Memory.md, so following it would delete a file that
// expectOthersUntouched then misses.
TEST_F(LocalHistoryStoreTest, ALinkInTheFilesPlaceGoesWithoutItsTarget) {
  fs::create_symlink(root() / "User Memory.md", root() / "History.md");
  ASSERT_TRUE(store().deleteHistory().has_value());
  EXPECT_FALSE(fs::exists(fs::symlink_status(root() / "History.md")));
  expectOthersUntouched();
}

// Makes a folder's entries unremovable for as long as it lives: the
// immutable flag where the file system and the capabilities allow it (root
// ignores permissions), else a folder without write permission.
class LockedFolder {
 public:
  explicit LockedFolder(const fs::path& folder) : folder_(folder) {
    // The descriptor stays open for the object's whole life, because the destructor clears the
    // flag through it.
    fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int flags = 0;
    if (fd_ >= 0 && ::ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
      const int locked = flags | FS_IMMUTABLE_FL;
      immutable_ = ::ioctl(fd_, FS_IOC_SETFLAGS, &locked) == 0;
    }
    // For root without the flag neither lock is set, so isLocked() is false and the caller has to
    // skip.
    if (!immutable_ && ::geteuid() != 0) {
      // Removing an entry needs write permission on its folder; read and execute still let the
      // file be found and opened.
      fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
      readOnly_ = true;
    }
  }
  ~LockedFolder() {
    if (immutable_) {
      int flags = 0;
      if (::ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
        // The flags are read again and only this bit is cleared, so the folder's other flags keep
        // their values.
        flags &= ~FS_IMMUTABLE_FL;
        ::ioctl(fd_, FS_IOC_SETFLAGS, &flags);
      }
    }
    // Write permission has to come back, or the temporary folder could not be emptied at the end
    // of the test.
    if (readOnly_) fs::permissions(folder_, fs::perms::owner_all);
    if (fd_ >= 0) ::close(fd_);
  }
  bool isLocked() const { return immutable_ || readOnly_; }

 private:
  fs::path folder_;
  int fd_ = -1;
  bool immutable_ = false;
  bool readOnly_ = false;
};

TEST_F(LocalHistoryStoreTest, AFailureToRemoveIsReported) {
  fs::create_directory(root() / "locked");
  writeBytes(root() / "locked" / "History.md", "x");
  // A default std::expected<void> holds success, so the failure asserted below can only come from
  // deleteHistory.
  std::expected<void, std::error_code> removed;
  {
    // The inner block ends the lock before the checks. GTEST_SKIP returns from the test, and the
    // destructor unlocks on that way out as well.
    LockedFolder lock(root() / "locked");
    if (!lock.isLocked()) GTEST_SKIP() << "no way to make a folder unremovable here";
    removed = Orvanta::AILocalHistoryStore(root() / "locked" / "History.md").deleteHistory();
  }
  ASSERT_FALSE(removed.has_value());
  // Which error comes depends on the lock used: the immutable flag gives "operation not
  // permitted", a folder without write permission gives "permission denied".
  EXPECT_TRUE(removed.error() == std::errc::permission_denied || removed.error() == std::errc::operation_not_permitted)
      << removed.error().message();
  EXPECT_EQ(readBytes(root() / "locked" / "History.md"), "x");
}

}  // namespace
