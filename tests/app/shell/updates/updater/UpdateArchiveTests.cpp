// The checks an update passes before it is staged: its signature, then every
// entry of its archive.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "app/shell/updates/UpdateArchive.h"
#include "app/shell/updates/UpdateSignature.h"
#include "app/shell/updates/updater/UpdateTestSupport.h"

namespace Orvanta {
namespace {

using OrvantaTest::ArchiveEntry;
using Kind = OrvantaTest::ArchiveEntry::Kind;

// Each refused case differs from the signed one in a single respect, either the signature or the
// data, so a failure points at one check.
TEST(UpdateSignature, AcceptsOnlyTheSigningKeysSignatureOfTheSameBytes) {
  const auto signer = OrvantaTest::UpdateSigningKey::make();
  const auto stranger = OrvantaTest::UpdateSigningKey::make();
  const QByteArray archive = "archive bytes";
  const auto key = updateSigningPublicKey(signer.publicKeyBase64());
  ASSERT_TRUE(key);
  QByteArray flipped = signer.signatureBase64(archive);
  // Always yields a different character that is still base64 ('A' becomes 'B', anything else
  // becomes 'A'), so this case tests the verification and not the decoding.
  flipped[2] = flipped[2] == 'A' ? 'B' : 'A';
  struct Case {
    const char* name;
    QByteArray signature;
    QByteArray data;
    bool valid;
  };
  const std::vector<Case> cases = {
      {"signed", signer.signatureBase64(archive), archive, true},
      {"other bytes", signer.signatureBase64(archive), "archive bytez", false},
      {"truncated bytes", signer.signatureBase64(archive), archive.left(5), false},
      {"other key", stranger.signatureBase64(archive), archive, false},
      {"altered signature", flipped, archive, false},
      {"not base64", "%%%%", archive, false},
      {"empty", "", archive, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(updateSignatureIsValid(*key, c.signature, c.data.constData(), c.data.size()), c.valid);
  }
}

// The third key is well-formed base64 but too short: eight characters with one pad make 5 bytes
// instead of 32.
TEST(UpdateSignature, KeysMustBe32BytesOfBase64) {
  EXPECT_TRUE(updateSigningPublicKey(OrvantaTest::UpdateSigningKey::make().publicKeyBase64()));
  EXPECT_FALSE(updateSigningPublicKey(QString()));
  EXPECT_FALSE(updateSigningPublicKey(QStringLiteral("c2hvcnQ=")));
  EXPECT_FALSE(updateSigningPublicKey(QStringLiteral("not base64 at all, not at all, no")));
}

class UpdateArchiveTest : public ::testing::Test {
 protected:
  std::filesystem::path path(const char* name) const { return std::filesystem::path(folder_.path().toStdString()) / name; }
  // Each call starts with an empty staging folder, so one test can unpack many archives and
  // whatever it finds there comes from the last call.
  std::expected<void, QString> unpack(const std::vector<ArchiveEntry>& entries,
                                      OrvantaTest::ArchiveCompression compression =
                                          OrvantaTest::ArchiveCompression::gzip) {
    const auto archive = path("update.tar");
    std::filesystem::remove(archive);
    // `toStdString` goes by the array's size, so the zero bytes of the archive survive.
    OrvantaTest::writeFile(archive, OrvantaTest::makeTarArchive(entries, compression).toStdString());
    std::filesystem::remove_all(path("staging"));
    std::filesystem::create_directory(path("staging"));
    return unpackUpdateArchive(archive, path("staging"));
  }
  QTemporaryDir folder_;
};

TEST_F(UpdateArchiveTest, UnpacksGzipAndXzWithModesAndInnerLinks) {
  for (auto compression : {OrvantaTest::ArchiveCompression::gzip, OrvantaTest::ArchiveCompression::xz}) {
    auto entries = OrvantaTest::applicationEntries("Orvanta-2.0/", "2.0");
    // The leading 4 is the set-user-id bit on top of ordinary 0755 permissions.
    entries.push_back({"Orvanta-2.0/share/tool", Kind::file, "x", 04755});
    // The second `unpack` runs only when the first has failed, to fetch its message.
    ASSERT_TRUE(unpack(entries, compression)) << unpack(entries, compression).error().toStdString();
    const auto root = path("staging") / "Orvanta-2.0";
    EXPECT_EQ(OrvantaTest::readFile(root / "share/version.txt"), "2.0");
    const auto perms = std::filesystem::status(root / "bin/Orvanta").permissions();
    // The execute bit has to survive unpacking, or the relaunch could not run the new version.
    EXPECT_NE(perms & std::filesystem::perms::owner_exec, std::filesystem::perms::none);
    EXPECT_TRUE(std::filesystem::is_symlink(root / "lib"));
    EXPECT_EQ(std::filesystem::status(root / "share/tool").permissions() & std::filesystem::perms::set_uid,
              std::filesystem::perms::none)
        << "set-user-id is dropped";
  }
}

TEST_F(UpdateArchiveTest, RefusesEntriesThatLeaveTheFolderAndWritesNothing) {
  struct Case {
    const char* name;
    ArchiveEntry entry;
  };
  // Paths count from the staging folder and link targets from the link's own folder.
  // `bin/../../escape` goes down one and up two, ending one above staging; a link in `bin` to
  // `../../outside` does the same. The hard link is refused although its target lies inside the
  // archive, and the pipe although it leads nowhere.
  const std::vector<Case> cases = {
      {"absolute path", {"/tmp/orvanta-escape", Kind::file, "x"}},
      {"dot-dot", {"bin/../../escape", Kind::file, "x"}},
      {"leading dot-dot", {"../escape", Kind::file, "x"}},
      {"absolute link", {"bin/link", Kind::symlink, "/etc/passwd"}},
      {"link climbing out", {"bin/link", Kind::symlink, "../../outside"}},
      {"hard link", {"bin/hard", Kind::hardlink, "bin/Orvanta"}},
      {"pipe", {"bin/pipe", Kind::fifo, ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto entries = OrvantaTest::applicationEntries("", "2.0");
    // The bad entry comes last, after valid ones: unpacking that checked entries as it wrote them
    // would already have left `bin` and `share` in the staging folder.
    entries.push_back(c.entry);
    const auto result = unpack(entries);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "The update archive holds an entry that would leave its folder.");
    EXPECT_TRUE(std::filesystem::is_empty(path("staging"))) << "checked before anything is written";
  }
  // The absolute path would have landed outside the staging folder, where the emptiness check
  // cannot see it.
  EXPECT_FALSE(std::filesystem::exists("/tmp/orvanta-escape"));
}

TEST_F(UpdateArchiveTest, RefusesWhatIsNotAnArchive) {
  // Written directly, since the `unpack` helper always builds a real archive; the staging folder
  // therefore has to be made here too.
  OrvantaTest::writeFile(path("junk.tar"), "this is not a tar archive");
  std::filesystem::create_directory(path("staging"));
  EXPECT_FALSE(unpackUpdateArchive(path("junk.tar"), path("staging")));
  EXPECT_TRUE(std::filesystem::is_empty(path("staging")));
}

}  // namespace
}  // namespace Orvanta
