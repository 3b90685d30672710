/*
 * Exercises the artifact store against a real temporary folder: where an export may be written,
 * how its receipt is checked, and which paths are refused. The usual path is the store's own order
 * of calls: ask for an export path, write the bytes there, seal them with a receipt, then inspect
 * the relative path that the receipt holds. Tests then damage one thing on disk, such as the
 * bytes, the receipt, a mode or a folder, and compare the failure code. Refusals by rule carry a
 * code, while failed system calls surface as a system error that names the errno.
 */
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>

#include "app/agent-access/capabilities/OrvanArtifactStore.h"
#include "tests/app/agent-access/capabilities/CapabilityFailureCode.h"

namespace Orvanta {
namespace {

namespace fs = std::filesystem;

// Root reads a mode-0000 file through its override capabilities; this
// thread gives them up for the scope's life, so the mode holds for it too.
class WithoutReadOverride {
 public:
  // If either call fails, changed_ stays false and the destructor leaves the thread's capabilities
  // alone.
  WithoutReadOverride() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    if (::syscall(SYS_capget, &header, saved_) != 0) return;
    __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
    // Version 3 of the interface splits the sets over two 32-bit words, and both capabilities have
    // numbers below 32, so word 0 is enough. Only the effective set shrinks; the permitted set
    // keeps the bits, which is what lets the destructor raise them again.
    reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    changed_ = ::syscall(SYS_capset, &header, reduced) == 0;
  }
  ~WithoutReadOverride() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    if (changed_) ::syscall(SYS_capset, &header, saved_);
  }
  WithoutReadOverride(const WithoutReadOverride&) = delete;
  WithoutReadOverride& operator=(const WithoutReadOverride&) = delete;

 private:
  __user_cap_data_struct saved_[2]{};
  bool changed_ = false;
};

class ArtifactStoreTest : public ::testing::Test {
 protected:
  fs::path root() const { return fs::path(folder_.path().toStdString()); }
  OrvanCapabilityInvocation invocation(std::string step = "shot") const {
    return {job_, std::move(step), "image.export.v1", AIJSONValue::object(), "local"};
  }
  // Reserves, writes the bytes and seals: the export's relative path.
  std::string exported(const std::string& bytes, std::string step = "shot") {
    const auto url = store_.exportURL(invocation(std::move(step)), "png");
    EXPECT_TRUE(url);
    std::ofstream(*url, std::ios::binary) << bytes;
    const auto receipt = store_.writeReceipt(*url, "rev-1", "image/png");
    EXPECT_TRUE(receipt);
    return (*receipt)["path"].get<std::string>();
  }

  QTemporaryDir folder_;
  UUID job_ = UUID::random();
  // Built from root(), which reads folder_, so it has to stay declared after folder_.
  OrvanArtifactStore store_{root()};
};

TEST_F(ArtifactStoreTest, ExportsAreNamedByJobAndStepAndNeverOverwritten) {
  // One name is too long at 81 characters; the other two hold a character that would add a folder
  // level or a second extension.
  for (const std::string& bad : {std::string(81, 's'), std::string("a/b"), std::string("a.b")}) {
    EXPECT_EQ(code(store_.exportURL(invocation(bad), "png").error()), "invalid_artifact") << bad;
  }
  EXPECT_EQ(code(store_.exportURL(invocation(), "gif").error()), "invalid_artifact");
  // A refused request must leave nothing behind, not even the top folder.
  EXPECT_FALSE(fs::exists(root() / "Exports"));
  const auto url = store_.exportURL(invocation(), "png");
  ASSERT_TRUE(url);
  EXPECT_EQ(*url, root() / "Exports" / "Capability Jobs" / job_.uuidString() / "shot.png");
  EXPECT_TRUE(store_.exportURL(invocation(), "png"));  // nothing written yet
  std::ofstream(*url) << "x";
  EXPECT_EQ(code(store_.exportURL(invocation(), "png").error()), "artifact_exists");
}

TEST_F(ArtifactStoreTest, ExportFoldersAre0700WhateverTheUmask) {
  // Gives 0 when stat fails, so a folder that is missing also fails the comparison with 0700.
  const auto modeOf = [](const fs::path& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
  };
  const fs::path exports = root() / "Exports";
  // A plain mkdir would not give 0700 under these masks: 0777 stays 0777 with mask 0 and becomes
  // 0755 with 022, while 0277 cuts even a requested 0700 down to 0500.
  for (const mode_t mask : {mode_t{0}, mode_t{022}, mode_t{0277}}) {
    fs::remove_all(exports);
    // The umask belongs to the whole process, so it is put back before the assertion that could
    // leave the test early.
    const mode_t previous = ::umask(mask);
    const auto url = store_.exportURL(invocation(), "png");
    ::umask(previous);
    ASSERT_TRUE(url) << std::oct << mask;
    for (const auto& folder : {exports, store_.exportFolder(), url->parent_path()}) {
      EXPECT_EQ(modeOf(folder), 0700u) << folder << " " << std::oct << mask;
    }
  }
  // A folder an earlier run left open is closed again.
  ::chmod(store_.exportFolder().c_str(), 0755);
  ASSERT_TRUE(store_.exportURL(invocation("next"), "png"));
  EXPECT_EQ(modeOf(store_.exportFolder()), 0700u);
}

TEST_F(ArtifactStoreTest, ReceiptsVerifyAndChangesAreFound) {
  const std::string path = exported("");
  EXPECT_EQ(path, "Exports/Capability Jobs/" + job_.uuidString() + "/shot.png");
  const auto receipt = store_.inspect(path);
  ASSERT_TRUE(receipt) << describe(receipt.error());
  // The SHA-256 of no bytes at all, since the export was written empty.
  EXPECT_EQ((*receipt)["sha256"], "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ((*receipt)["bytes"], 0);
  EXPECT_EQ((*receipt)["artifact_id"], "shot");
  EXPECT_EQ((*receipt)["source_revision"], "rev-1");

  const std::string other = exported("content", "second");
  // Still 7 bytes, so the size matches the receipt and only the hash can tell. The next write
  // makes it 8 bytes.
  std::ofstream(root() / other, std::ios::binary | std::ios::trunc) << "Content";
  EXPECT_EQ(code(store_.inspect(other).error()), "artifact_changed");
  std::ofstream(root() / other, std::ios::binary | std::ios::trunc) << "content!";
  EXPECT_EQ(code(store_.inspect(other).error()), "artifact_changed");
  EXPECT_EQ(code(store_.inspect("./" + path).error()), "artifact_changed");  // spelled apart from its receipt
}

TEST_F(ArtifactStoreTest, PathsOutsideTheExportsReceiptsAndLinksAreRefused) {
  const std::string path = exported("data");
  std::ofstream(root() / "secret.txt") << "private";
  // The second path starts inside the exports but climbs two levels to the same secret.txt; the
  // third is inside them but names a receipt, not an artifact.
  for (const std::string& bad :
       {std::string("secret.txt"), std::string("Exports/Capability Jobs/../../secret.txt"), path + ".receipt.json"}) {
    EXPECT_EQ(code(store_.inspect(bad).error()), "invalid_artifact") << bad;
  }
  const fs::path link = root() / "Exports" / "Capability Jobs" / job_.uuidString() / "linked.png";
  fs::create_symlink(root() / "secret.txt", link);
  // With a receipt beside the link, the refusal can't come from a missing one, which would be a
  // system error instead.
  fs::copy_file(root() / (path + ".receipt.json"), link.string() + ".receipt.json");
  EXPECT_EQ(code(store_.inspect("Exports/Capability Jobs/" + job_.uuidString() + "/linked.png").error()),
            "invalid_artifact");
}

TEST_F(ArtifactStoreTest, ALinkedExportFolderRefusesEverything) {
  fs::create_directories(root() / "elsewhere");
  fs::create_directories(root() / "Exports");
  fs::create_directory_symlink(root() / "elsewhere", root() / "Exports" / "Capability Jobs");
  EXPECT_EQ(code(store_.exportURL(invocation(), "png").error()), "invalid_artifact");
}

TEST_F(ArtifactStoreTest, ReceiptsHaveASizeLimit) {
  const std::string path = exported("data");
  const fs::path receipt = root() / (path + ".receipt.json");
  auto json = AIJSONValue::parse(std::ifstream(receipt));
  // Puts the spaces before the closing brace, so the JSON keeps its meaning and only its length
  // grows. The size must be at least the length of the dump, because the subtraction is unsigned:
  // a 300-byte dump padded to 4096 gains 3796 spaces.
  const auto padded = [&](std::size_t size) {
    auto text = json.dump();
    text.insert(text.size() - 1, std::string(size - text.size(), ' '));
    std::ofstream(receipt, std::ios::trunc) << text;
  };
  padded(4096);
  EXPECT_TRUE(store_.inspect(path));
  padded(4097);
  EXPECT_EQ(code(store_.inspect(path).error()), "invalid_artifact");
}

TEST_F(ArtifactStoreTest, AReceiptThatCannotBeReadFailsWithThePlatformError) {
  const std::string path = exported("data");
  const fs::path receipt = root() / (path + ".receipt.json");
  fs::permissions(receipt, fs::perms::none);
  {
    // Lives only for this block, so the capabilities are back before the receipt is removed below.
    const WithoutReadOverride unprivileged;
    const auto refused = store_.inspect(path);
    ASSERT_FALSE(refused);
    ASSERT_TRUE(std::holds_alternative<OrvanSystemError>(refused.error()));
    EXPECT_NE(std::get<OrvanSystemError>(refused.error()).description.find("(EACCES)"), std::string::npos);
  }
  fs::remove(receipt);
  const auto missing = store_.inspect(path);
  ASSERT_FALSE(missing);
  ASSERT_TRUE(std::holds_alternative<OrvanSystemError>(missing.error()));
  EXPECT_NE(std::get<OrvanSystemError>(missing.error()).description.find("(ENOENT)"), std::string::npos);
  fs::create_directory(receipt);  // not a regular file
  EXPECT_EQ(code(store_.inspect(path).error()), "invalid_artifact");
}

}  // namespace
}  // namespace Orvanta
