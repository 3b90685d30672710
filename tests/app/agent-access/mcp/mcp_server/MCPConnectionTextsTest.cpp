// The manual connection texts and the desktop client's extension package.
#include <QProcess>
#include <QTemporaryDir>

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include "app/assistant/providers/AIJSONValue.h"
#include "app/agent-access/mcp/OrvanMCPConnectionTexts.h"
#include "app/agent-access/mcp/OrvanMCPDesktopExtension.h"

namespace Orvanta {
namespace {

namespace fs = std::filesystem;

// The words a POSIX shell makes of the text.
QStringList shellWords(const QString& text) {
  // The text arrives as $1 of an outer script, which evaluates it as the arguments of set, so the
  // shell parses it as it would a typed command. printf then writes one word per line: 'a b' c
  // gives "a b" and "c". A word that itself holds a line break would come back as two.
  QProcess shell;
  shell.start(QStringLiteral("/bin/sh"),
              {QStringLiteral("-c"), QStringLiteral("eval \"set -- $1\"; printf '%s\\n' \"$@\""), QStringLiteral("sh"), text});
  EXPECT_TRUE(shell.waitForFinished(10000));
  QStringList words = QString::fromUtf8(shell.readAllStandardOutput()).split(u'\n');
  // printf ends each word with a line break, so splitting leaves one empty piece after the last
  // word.
  words.removeLast();
  return words;
}

TEST(MCPConnectionTexts, PathsWithBlanksAndQuotesSurviveTheConfigurationAndTheShell) {
  const fs::path helper = "/opt/Orvanta's build dir/bin/OrvantaMCP";
  const fs::path grant = "/home/u/.local/share/AI Workspace/MCP/grant.json";
  const QString configuration = mcpClientConfiguration(helper, grant);
  // Checked in the raw text because a parser reads an escaped slash as a plain one; only this line
  // shows that the path appears as a person would type it.
  EXPECT_TRUE(configuration.contains(QStringLiteral("/opt/Orvanta's build dir/bin/OrvantaMCP"))) << configuration.toStdString();
  EXPECT_TRUE(configuration.contains(u'\n'));
  const auto parsed = AIJSONValue::parse(configuration.toStdString());
  EXPECT_EQ(parsed, (AIJSONValue{{"mcpServers",
                                  {{"orvanta", {{"args", {"--grant", grant.string()}}, {"command", helper.string()}}}}}}));

  const QString command = tunnelInitCommand(helper, grant);
  const QStringList words = shellWords(command);
  // Nine fixed words and a tenth that carries the whole helper command. Wrong quoting of the
  // blanks or the apostrophe would change the count.
  ASSERT_EQ(words.size(), 10) << command.toStdString();
  EXPECT_EQ(words.mid(0, 9), (QStringList{"tunnel-client", "init", "--sample", "sample_mcp_stdio_local", "--profile",
                                          "orvanta", "--tunnel-id", "YOUR_TUNNEL_ID", "--mcp-command"}));
  // The tenth word is itself shell text, so it is split a second time. Its quoting has to survive
  // two rounds of parsing to give back the helper, the flag and the grant path.
  EXPECT_EQ(shellWords(words.last()),
            (QStringList{QString::fromStdString(helper.string()), "--grant", QString::fromStdString(grant.string())}));
  // A single quote cannot stand inside single quotes, so the quoting closes, adds the quote within
  // double quotes and opens again: 'a' then "'" then 'b'.
  EXPECT_EQ(shellQuoted(QStringLiteral("a'b")), QStringLiteral("'a'\"'\"'b'"));
}

// Each test gets its own temporary folder with a stand-alone helper file and a private grant
// folder. No grant.json is ever written there: building needs only its path, which goes into the
// manifest.
class DesktopExtensionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.isValid());
    grantFolder_ = fs::path(folder_.path().toStdString()) / "MCP";
    // The mode of a new folder depends on the umask, so it is set outright afterwards; a grant
    // folder with mode 0755 makes the build fail.
    fs::create_directories(grantFolder_);
    ::chmod(grantFolder_.c_str(), 0700);
    helper_ = fs::path(folder_.path().toStdString()) / "OrvantaMCP";
    writeHelper(4096, 0755);
  }

  void writeHelper(std::size_t bytes, mode_t mode) {
    // The stream is a temporary that closes at the end of this statement, so all bytes are on file
    // before the mode changes. Truncating makes the size exactly the one asked for.
    std::ofstream(helper_, std::ios::binary | std::ios::trunc) << std::string(bytes, 'x');
    ::chmod(helper_.c_str(), mode);
  }

  std::expected<fs::path, OrvanMCPExtensionFailure> build(std::stop_token stop = {}) {
    return buildDesktopExtension(helper_, grantFolder_ / "grant.json", QStringLiteral("2.1.0"), stop);
  }

  // Turns success and failure into one text, so a table of cases can compare both with a single
  // expectation.
  static std::string failureText(const std::expected<fs::path, OrvanMCPExtensionFailure>& built) {
    return built ? "built" : message(built.error()).toStdString();
  }

  QTemporaryDir folder_;
  fs::path grantFolder_;
  fs::path helper_;
};

TEST_F(DesktopExtensionTest, ThePackageHoldsTheManifestAndAnExecutableBridge) {
  const auto built = build();
  ASSERT_TRUE(built) << failureText(built);
  EXPECT_EQ(*built, grantFolder_ / "Orvanta.mcpb");
  struct stat status {};
  ASSERT_EQ(::stat(built->c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0600u);
  int error = 0;
  zip_t* zip = zip_open(built->c_str(), ZIP_RDONLY, &error);
  ASSERT_NE(zip, nullptr);
  zip_stat_t entry;
  ASSERT_EQ(zip_stat(zip, "manifest.json", 0, &entry), 0);
  std::string manifest(entry.size, '\0');
  zip_file_t* file = zip_fopen(zip, "manifest.json", 0);
  // The buffer has the uncompressed size that zip_stat reported, so a shorter read means the entry
  // is damaged.
  ASSERT_EQ(zip_fread(file, manifest.data(), entry.size), static_cast<zip_int64_t>(entry.size));
  zip_fclose(file);
  const auto json = AIJSONValue::parse(manifest);
  EXPECT_EQ(json["server"]["mcp_config"]["args"], (AIJSONValue{"--grant", (grantFolder_ / "grant.json").string()}));
  // The command names the copy inside the package, the same entry checked below, while the
  // arguments keep the absolute path of the grant outside it.
  EXPECT_EQ(json["server"]["mcp_config"]["command"], "${__dirname}/server/OrvantaMCP");
  EXPECT_EQ(json["compatibility"]["platforms"], (AIJSONValue{"linux"}));
  EXPECT_EQ(json["version"], "2.1.0");
  // Parsing would hide escaped slashes, so the manifest's raw text is searched for them.
  EXPECT_EQ(manifest.find("\\/"), std::string::npos);
  ASSERT_EQ(zip_stat(zip, "server/OrvantaMCP", 0, &entry), 0);
  EXPECT_EQ(entry.size, 4096u);
  // Exactly two file entries, each with its own Unix mode; no "server/" entry.
  std::map<std::string, zip_uint32_t> modes;
  for (zip_int64_t index = 0; index < zip_get_num_entries(zip, 0); ++index) {
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    zip_file_get_external_attributes(zip, static_cast<zip_uint64_t>(index), 0, &system, &attributes);
    EXPECT_EQ(system, ZIP_OPSYS_UNIX);
    // For entries marked as Unix the upper 16 bits of the attributes hold the file mode, type bits
    // included: 0100755 for the bridge.
    modes[zip_get_name(zip, static_cast<zip_uint64_t>(index), 0)] = attributes >> 16;
  }
  EXPECT_EQ(modes, (std::map<std::string, zip_uint32_t>{{"manifest.json", S_IFREG | 0644},
                                                         {"server/OrvantaMCP", S_IFREG | 0755}}));
  zip_close(zip);
  // Only the package is left beside the grant.
  EXPECT_EQ(std::distance(fs::directory_iterator(grantFolder_), fs::directory_iterator()), 1);
  EXPECT_TRUE(build()) << "an earlier package of ours is replaced";
}

// An unpacker that keeps the archive's modes (libarchive with its permission
// flag, as package installers use it) makes nothing others may change.
TEST_F(DesktopExtensionTest, UnpackingThePackageKeepsPrivateModes) {
  const auto built = build();
  ASSERT_TRUE(built) << failureText(built);
  const fs::path target = fs::path(folder_.path().toStdString()) / "unpacked";
  fs::create_directories(target);
  // The deleters free both handles even when a failed ASSERT leaves the test early.
  const auto reader = std::unique_ptr<archive, int (*)(archive*)>(archive_read_new(), archive_read_free);
  const auto writer = std::unique_ptr<archive, int (*)(archive*)>(archive_write_disk_new(), archive_write_free);
  archive_read_support_format_zip(reader.get());
  archive_write_disk_set_options(writer.get(), ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_SECURE_NODOTDOT |
                                                   ARCHIVE_EXTRACT_SECURE_SYMLINKS);
  ASSERT_EQ(archive_read_open_filename(reader.get(), built->c_str(), 16384), ARCHIVE_OK);
  archive_entry* entry = nullptr;
  int entries = 0;
  while (archive_read_next_header(reader.get(), &entry) == ARCHIVE_OK) {
    ++entries;
    EXPECT_EQ(archive_entry_filetype(entry), AE_IFREG) << archive_entry_pathname(entry);
    // Entry names are relative to the package; without the target in front they would be unpacked
    // into the working directory.
    const std::string path = (target / archive_entry_pathname(entry)).string();
    archive_entry_set_pathname(entry, path.c_str());
    ASSERT_EQ(archive_write_header(writer.get(), entry), ARCHIVE_OK) << archive_error_string(writer.get());
    const void* block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    while (archive_read_data_block(reader.get(), &block, &size, &offset) == ARCHIVE_OK) {
      ASSERT_GE(archive_write_data_block(writer.get(), block, size, offset), 0);
    }
    ASSERT_EQ(archive_write_finish_entry(writer.get()), ARCHIVE_OK);
  }
  EXPECT_EQ(entries, 2);
  // Folder modes are set when the writer closes.
  ASSERT_EQ(archive_write_close(writer.get()), ARCHIVE_OK);
  // lstat does not follow links, and the type bits stay in the result, so a link in place of a
  // file would fail the comparison too.
  const auto mode = [](const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status.st_mode;
  };
  EXPECT_EQ(mode(target / "manifest.json"), S_IFREG | 0644u);
  EXPECT_EQ(mode(target / "server" / "OrvantaMCP"), S_IFREG | 0755u);
  EXPECT_TRUE(S_ISDIR(mode(target / "server")));
  // The package has no entry for this folder, so its mode is the writer's choice. The mask picks
  // the write bits of group and others: 0755 & 022 is 0, while 0775 & 022 is 020.
  EXPECT_EQ(mode(target / "server") & 022, 0u) << "the bridge's folder is writable by others";
}

TEST_F(DesktopExtensionTest, AnUnsafeHelperFolderOrPackageWritesNothing) {
  const std::string missingHelper = "The Orvanta MCP helper is unavailable. Reinstall Orvanta, then try again.";
  const std::string invalidStorage =
      "The assistant connection folder is unavailable or unsafe. Use manual setup or contact support.";
  // The helper must be executable and hold between 1 and 2,097,152 bytes; one byte more is
  // refused. The accepted case stands last because the next step needs the package it leaves
  // behind.
  for (const auto& [bytes, mode, outcome] : std::vector<std::tuple<std::size_t, mode_t, std::string>>{
           {0, 0755, missingHelper}, {2'097'153, 0755, missingHelper}, {10, 0644, missingHelper},
           {2'097'152, 0755, "built"}}) {
    writeHelper(bytes, mode);
    EXPECT_EQ(failureText(build()), outcome) << bytes << " bytes";
  }
  writeHelper(10, 0755);
  // The helper is valid again, so only the package can cause this refusal: with mode 0444 in place
  // of 0600 it is not overwritten.
  fs::permissions(grantFolder_ / "Orvanta.mcpb", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_EQ(failureText(build()), invalidStorage);
  fs::remove(grantFolder_ / "Orvanta.mcpb");
  // The link's target does not exist, so a check that followed links would find nothing in the
  // way. The link itself has to be noticed.
  fs::create_symlink("/nowhere", grantFolder_ / "Orvanta.mcpb");
  EXPECT_EQ(failureText(build()), invalidStorage);
  fs::remove(grantFolder_ / "Orvanta.mcpb");
  ::chmod(grantFolder_.c_str(), 0755);
  EXPECT_EQ(failureText(build()), invalidStorage);
  ::chmod(grantFolder_.c_str(), 0700);
  // Both folders exist with mode 0700, so the name alone is refused. The manifest uses ${...} for
  // its own placeholder, and a path containing one could be read the same way.
  for (const char* name : {"${HOME}", "line\nfeed"}) {
    const fs::path odd = fs::path(folder_.path().toStdString()) / name;
    fs::create_directories(odd);
    ::chmod(odd.c_str(), 0700);
    EXPECT_EQ(failureText(buildDesktopExtension(helper_, odd / "grant.json", {}, {})), invalidStorage) << name;
  }
  EXPECT_FALSE(fs::exists(grantFolder_ / "Orvanta.mcpb"));

  std::stop_source stop;
  stop.request_stop();
  // Helper and folder are both acceptable here, so the stop request is the only possible cause.
  // The folder must then be wholly empty, without even a partly written package.
  EXPECT_EQ(failureText(build(stop.get_token())), "The operation was cancelled.");
  EXPECT_TRUE(fs::is_empty(grantFolder_));
}

}  // namespace
}  // namespace Orvanta
