// The whole update path against a loopback HTTPS feed: check, download,
// signature, staging beside the install folder, the workspace save, the
// swap of the install folder and the relaunch; and every refusal leaving the
// install folder exactly as it was.
#include <gtest/gtest.h>

#include <QHostAddress>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <qcoro/qcorotask.h>

#include "app/shell/updates/AppUpdateController.h"
#include "app/shell/updates/updater/UpdateFeedServer.h"
#include "app/shell/updates/updater/UpdateTestSupport.h"

namespace Orvanta {
namespace {

using OrvantaTest::FeedRoute;

// Stands in for the workspace save: it counts the call and reports success, so the updater goes on
// to the swap. The counter is held by reference, so it must outlive the task; the fixture passes
// its own `saves_`.
QCoro::Task<std::expected<void, QString>> savedWorkspace(int& saves) {
  ++saves;
  co_return std::expected<void, QString>{};
}

// The install folder is a child of the temporary folder rather than the folder itself, so whatever
// the updater puts beside it also lands in the temporary folder, where the tests can count it and
// QTemporaryDir removes it.
class SoftwareUpdaterIntegration : public ::testing::Test {
 protected:
  void SetUp() override {
    allowLoopbackUpdateHostsForTesting(true);
    if (!server_.start()) {
      // On CI a missing certificate is a failure, since a skip would let the whole suite pass
      // there without running.
      if (qEnvironmentVariable("CI") == "true") FAIL() << "openssl could not make the test certificate";
      GTEST_SKIP() << "openssl is missing: no test certificate";
    }
    OrvantaTest::writeFile(install() / "bin/Orvanta", "#!/bin/sh\necho 1.0\n", std::filesystem::perms::owner_all);
    OrvantaTest::writeFile(install() / "share/version.txt", "1.0");
    // Taken once both files are written: the refusal tests compare against exactly this tree.
    before_ = OrvantaTest::treeOf(install());
  }

  // GoogleTest also runs this after a skipped or failed SetUp, so the switch does not stay on for
  // later tests in the same process.
  void TearDown() override { allowLoopbackUpdateHostsForTesting(false); }

  std::filesystem::path beside() const { return folder_.path().toStdString(); }
  std::filesystem::path install() const { return beside() / "Orvanta"; }

  // Serves version 2.0 as `archive`, signed by `signer`.
  void serve(const QByteArray& archive, const OrvantaTest::UpdateSigningKey& signer,
             std::optional<qsizetype> announced = std::nullopt) {
    // The JSON is joined by hand without escaping, which holds because neither the loopback URL
    // nor base64 contains a quote or backslash.
    const QByteArray feed = QByteArray(R"({"version": "2.0", "archive": ")") +
                            server_.url("/Orvanta-2.0.tar.gz").toUtf8() + R"(", "signature": ")" +
                            signer.signatureBase64(archive) + R"("})";
    server_.routes["/feed.json"] = FeedRoute{200, feed, std::nullopt};
    server_.routes["/Orvanta-2.0.tar.gz"] = FeedRoute{200, archive, announced};
  }

  // A setup that is valid by default; each test spoils the one value it is about. `scheme`
  // replaces the "https" of the feed address, the only place where it occurs in it.
  AppUpdateEnvironment environment(const QString& scheme = QStringLiteral("https")) const {
    AppUpdateEnvironment environment;
    environment.executablePath = install() / "bin/Orvanta";
    environment.enableVariable = QStringLiteral("1");
    environment.feedAddress = server_.url("/feed.json").replace(QStringLiteral("https"), scheme);
    environment.publicKey = key_.publicKeyBase64();
    environment.currentVersion = QStringLiteral("1.0");
    // The tests start each check themselves, so the paths the server records come from those
    // calls.
    environment.automaticallyChecks = false;
    return environment;
  }

  // The hooks capture the fixture, so a controller must not outlive it; the tests keep theirs as
  // locals. The relaunch only records the path and reports success, so no process is started.
  std::unique_ptr<AppUpdateController> controller(AppUpdateEnvironment environment) {
    auto controller = std::make_unique<AppUpdateController>(std::move(environment));
    controller->showErrorAlert = [](const QString&) {};
    controller->relaunch = [this](const std::filesystem::path& executable) {
      relaunched_.push_back(executable);
      return true;
    };
    controller->prepareForRestart = [this] { return savedWorkspace(saves_); };
    return controller;
  }

  // Checks, presses the button, and waits for the cycle to end.
  void checkAndInstall(AppUpdateController& updates) {
    updates.start();
    ASSERT_TRUE(updates.isConfigured()) << updates.statusText().toStdString();
    updates.checkForUpdates();
    // Waiting runs the event loop, which the loopback server needs as much as the updater does.
    // The version comes from the feed alone, so it appears even when the archive later turns out
    // to be bad.
    ASSERT_TRUE(QTest::qWaitFor([&] { return updates.availableVersion().has_value(); }, 10000))
        << updates.statusText().toStdString();
    updates.installUpdate();
    // Being able to check again marks the end for an installed and a refused update alike, so the
    // helper serves both kinds of test.
    ASSERT_TRUE(QTest::qWaitFor([&] { return updates.updater()->canCheckForUpdates(); }, 20000));
  }

  void expectNothingChanged() {
    EXPECT_EQ(OrvantaTest::treeOf(install()), before_);
    // The extra one is the install folder itself: its four paths (`bin`, `bin/Orvanta`, `share`,
    // `share/version.txt`) make five seen from beside it, and a staging folder left behind would
    // make at least six.
    EXPECT_EQ(OrvantaTest::treeOf(beside()).size(), before_.size() + 1) << "nothing staged is left beside it";
    EXPECT_TRUE(relaunched_.empty());
  }

  OrvantaTest::UpdateFeedServer server_;
  QTemporaryDir folder_;
  OrvantaTest::UpdateSigningKey key_ = OrvantaTest::UpdateSigningKey::make();
  std::vector<std::pair<std::string, std::string>> before_;
  std::vector<std::filesystem::path> relaunched_;
  int saves_ = 0;
};

TEST_F(SoftwareUpdaterIntegration, ASignedUpdateReplacesTheInstallFolderAndRelaunches) {
  // An archive may wrap the application in one top folder or hold it directly; both must end with
  // `bin` right below the install folder.
  for (const char* prefix : {"Orvanta-2.0/", ""}) {
    SCOPED_TRACE(prefix);
    // Cleared because each pass expects exactly one relaunch; `saves_` is left to add up and is
    // checked after the loop.
    relaunched_.clear();
    // The first pass leaves version 2.0 installed. Only the executable is written again, so the
    // `share/version.txt` read below can come from nowhere but the new archive.
    std::filesystem::remove_all(install());
    OrvantaTest::writeFile(install() / "bin/Orvanta", "#!/bin/sh\necho 1.0\n", std::filesystem::perms::owner_all);
    serve(OrvantaTest::makeTarArchive(OrvantaTest::applicationEntries(prefix, "2.0")), key_);
    auto updates = controller(environment());
    std::vector<int> percentages;
    QObject::connect(updates.get(), &AppUpdateController::downloadPercentageChanged,
                     [&] { percentages.push_back(updates->downloadPercentage()); });
    checkAndInstall(*updates);
    EXPECT_EQ(OrvantaTest::readFile(install() / "share/version.txt"), "2.0");
    EXPECT_TRUE(std::filesystem::is_symlink(install() / "lib"));
    ASSERT_EQ(relaunched_.size(), 1u);
    EXPECT_EQ(relaunched_.front(), install() / "bin/Orvanta");
    // Six paths against five here, as the new version adds the `lib` link, which counts once
    // because the walk does not enter linked folders.
    EXPECT_EQ(OrvantaTest::treeOf(beside()).size(), OrvantaTest::treeOf(install()).size() + 1)
        << "the previous version and the staging folder are gone";
    EXPECT_EQ(updates->statusText(), "Restarting to install the update…");
    ASSERT_FALSE(percentages.empty());
    EXPECT_EQ(percentages.back(), 100);
  }
  EXPECT_EQ(saves_, 2) << "the workspace is saved before each install";
}

TEST_F(SoftwareUpdaterIntegration, AWrongSignatureIsRefusedBeforeUnpacking) {
  // Signed by a fresh key, while the environment carries the public half of `key_`: the archive
  // itself is sound and only the signer is wrong.
  serve(OrvantaTest::makeTarArchive(OrvantaTest::applicationEntries("", "2.0")),
        OrvantaTest::UpdateSigningKey::make());
  auto updates = controller(environment());
  checkAndInstall(*updates);
  expectNothingChanged();
  // The refusal comes before the workspace save, so a bad update does not even start the
  // preparation for a restart.
  EXPECT_EQ(saves_, 0);
  EXPECT_FALSE(updates->isInstalling());
  EXPECT_FALSE(updates->availableVersion());
  EXPECT_EQ(updates->statusText(), "Update check failed: The update is not signed with the update-signing key.");
}

TEST_F(SoftwareUpdaterIntegration, ATruncatedDownloadIsRefused) {
  const QByteArray archive = OrvantaTest::makeTarArchive(OrvantaTest::applicationEntries("", "2.0"));
  // Half the bytes go out under the full length: an archive of 400 bytes would announce 400, send
  // 200 and close.
  serve(archive.left(archive.size() / 2), key_, archive.size());
  // Signed over the whole archive, as the feed would be.
  server_.routes["/feed.json"].body.replace(key_.signatureBase64(archive.left(archive.size() / 2)),
                                            key_.signatureBase64(archive));
  auto updates = controller(environment());
  checkAndInstall(*updates);
  expectNothingChanged();
  EXPECT_FALSE(updates->isInstalling());
  // Only the start of the message is checked, so the test does not depend on which step notices
  // the missing bytes.
  EXPECT_TRUE(updates->statusText().startsWith("Update check failed: ")) << updates->statusText().toStdString();
}

TEST_F(SoftwareUpdaterIntegration, AnHTTPFeedOrAMissingKeyIsNeverAsked) {
  serve(OrvantaTest::makeTarArchive(OrvantaTest::applicationEntries("", "2.0")), key_);
  auto http = environment(QStringLiteral("http"));
  auto keyless = environment();
  keyless.publicKey.clear();
  // Either defect alone must leave the updater unconfigured, and asking it to check or install
  // must then do nothing.
  for (const auto& setup : {http, keyless}) {
    auto updates = controller(setup);
    updates->start();
    updates->checkForUpdates();
    updates->installUpdate();
    // There is no event to wait for when nothing should happen, so a stray request gets 200 ms to
    // reach the server.
    QTest::qWait(200);
    EXPECT_FALSE(updates->isConfigured());
    EXPECT_EQ(updates->statusText(), "Automatic updates are unavailable in this build.");
  }
  // Checked after the loop, as the list gathers the requests of both setups.
  EXPECT_TRUE(server_.requestedPaths.isEmpty());
  expectNothingChanged();
}

TEST_F(SoftwareUpdaterIntegration, ALoopbackFeedNeedsTheTestSwitch) {
  serve(OrvantaTest::makeTarArchive(OrvantaTest::applicationEntries("", "2.0")), key_);
  // Undoes what SetUp switched on; the rest of the setup is valid, so the refusal can only come
  // from the loopback host.
  allowLoopbackUpdateHostsForTesting(false);
  auto updates = controller(environment());
  updates->start();
  updates->checkForUpdates();
  EXPECT_FALSE(updates->isConfigured());
  EXPECT_EQ(updates->statusText(), "The update feed must use https on a public host.");
  QTest::qWait(100);
  EXPECT_TRUE(server_.requestedPaths.isEmpty());
}

// A feed that cannot be reached says why, as a chat request would; one that
// answers with something else than a feed is unreadable.
TEST_F(SoftwareUpdaterIntegration, AFailedFeedSaysWhetherTheServerWasReachedOrTheFeedUnreadable) {
  // Listening and closing again yields a port that was just free, where a connection should be
  // refused. The address is built before closing because `serverPort()` is 0 afterwards.
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
  const QString nowhere = QStringLiteral("https://127.0.0.1:%1/feed.json").arg(closed.serverPort());
  closed.close();
  server_.routes["/missing.json"] = FeedRoute{404, "not here", std::nullopt};
  server_.routes["/garbled.json"] = FeedRoute{200, "{\"version\":", std::nullopt};
  const struct {
    QString feed;
    const char* status;
  } cases[] = {
      {nowhere, "Update check failed: The network connection failed."},
      {server_.url("/missing.json"), "Update check failed: The update feed could not be read."},
      {server_.url("/garbled.json"), "Update check failed: The update feed could not be read."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.feed.toStdString());
    auto setup = environment();
    setup.feedAddress = c.feed;
    // A new controller for each case, because the last two expect the same text and a status kept
    // from one would satisfy the other.
    auto updates = controller(setup);
    updates->start();
    ASSERT_TRUE(updates->isConfigured()) << updates->statusText().toStdString();
    updates->checkForUpdates();
    // Waits for the status instead of using `checkAndInstall`, which needs an available version
    // that these feeds never give.
    EXPECT_TRUE(QTest::qWaitFor([&] { return updates->statusText() == c.status; }, 10000))
        << updates->statusText().toStdString();
  }
  expectNothingChanged();
}

TEST_F(SoftwareUpdaterIntegration, AnArchiveThatEscapesIsRefused) {
  auto entries = OrvantaTest::applicationEntries("", "2.0");
  // The archive is signed with the right key, so it passes the signature check and the refusal
  // rests on this entry.
  entries.push_back({"../Orvanta-escaped", OrvantaTest::ArchiveEntry::Kind::file, "x"});
  serve(OrvantaTest::makeTarArchive(entries), key_);
  auto updates = controller(environment());
  checkAndInstall(*updates);
  expectNothingChanged();
  EXPECT_EQ(updates->statusText(),
            "Update check failed: The update archive holds an entry that would leave its folder.");
}

TEST_F(SoftwareUpdaterIntegration, TheSameVersionIsUpToDate) {
  serve(OrvantaTest::makeTarArchive(OrvantaTest::applicationEntries("", "2.0")), key_);
  auto same = environment();
  // Equal to the version that `serve` announces, so there is nothing newer to offer.
  same.currentVersion = QStringLiteral("2.0");
  auto updates = controller(same);
  updates->start();
  updates->checkForUpdates();
  ASSERT_TRUE(QTest::qWaitFor([&] { return updates->statusText() == "Orvanta is up to date."; }, 10000))
      << updates->statusText().toStdString();
  EXPECT_FALSE(updates->availableVersion());
  // One request in all: the archive is not fetched when the version is the same.
  EXPECT_EQ(server_.requestedPaths, QStringList{"/feed.json"});
}

}  // namespace
}  // namespace Orvanta
