// A store's folder is never reached through a link inside the program's own
// folders (a linked "AI Workspace"): refused before anything is made there.
// Links above the data folder, and the user's own folders elsewhere, stay
// the user's layout.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "core/AtomicFile.h"
#include "core/platform/ApplicationSupport.h"

using namespace KestrelwoodCore;

namespace {

namespace fs = std::filesystem;

class StoreFolderLinks : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/store-folder-links-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    base_ = pattern;
    if (const char* data = std::getenv("XDG_DATA_HOME")) savedDataHome_ = data;
    fs::create_directories(base_ / "home" / std::string(applicationFolderName));
    fs::create_directories(base_ / "outside");
    useDataHome(base_ / "home");
  }
  void TearDown() override {
    if (savedDataHome_) {
      ::setenv("XDG_DATA_HOME", savedDataHome_->c_str(), 1);
    } else {
      ::unsetenv("XDG_DATA_HOME");
    }
    fs::remove_all(base_);
  }
  static void useDataHome(const fs::path& home) { ::setenv("XDG_DATA_HOME", home.c_str(), 1); }
  fs::path dataFolder(const char* home = "home") const { return base_ / home / std::string(applicationFolderName); }

  fs::path base_;
  std::optional<std::string> savedDataHome_;
};

TEST_F(StoreFolderLinks, ALinkBelowTheDataFolderIsRefusedBeforeAnythingIsMadeWhereItPoints) {
  fs::create_directory_symlink(base_ / "outside", dataFolder() / "AI Workspace");
  for (const char* store : {"Music Library", "Diagnostics/Reports"}) {
    const auto made = createStoreFolder(dataFolder() / "AI Workspace" / store);
    ASSERT_FALSE(made) << store;
    EXPECT_EQ(made.error(), std::errc::too_many_symbolic_link_levels) << store;
    EXPECT_TRUE(leadsThroughLinkBelowOwnFolders(dataFolder() / "AI Workspace" / store));
  }
  EXPECT_TRUE(fs::is_empty(base_ / "outside"));
  // The store's own folder as a link is refused as before.
  fs::create_directory_symlink(base_ / "outside", dataFolder() / "ImageEditor");
  EXPECT_FALSE(createStoreFolder(dataFolder() / "ImageEditor"));
  EXPECT_TRUE(fs::is_empty(base_ / "outside"));
}

TEST_F(StoreFolderLinks, ALinkedHomeAndTheUsersOwnFoldersElsewhereStillWork) {
  fs::create_directory_symlink(base_ / "home", base_ / "linked-home");
  useDataHome(base_ / "linked-home");
  EXPECT_TRUE(createStoreFolder(dataFolder("linked-home") / "ImageEditor"));
  EXPECT_TRUE(fs::is_directory(dataFolder() / "ImageEditor"));

  // A recordings folder in a linked music folder is the user's.
  fs::create_directory_symlink(base_ / "outside", base_ / "Music");
  EXPECT_FALSE(leadsThroughLinkBelowOwnFolders(base_ / "Music" / "Recordings"));
  EXPECT_TRUE(createStoreFolder(base_ / "Music" / "Recordings"));
  EXPECT_TRUE(fs::is_directory(base_ / "outside" / "Recordings"));
}

}  // namespace
