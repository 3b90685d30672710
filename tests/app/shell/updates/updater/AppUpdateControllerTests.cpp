// The update controller's state: availability, the status texts of the
// updater's reports, the download percentage and the one restart flow.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

#include <qcoro/qcorotask.h>

#include "app/shell/updates/AppUpdateController.h"
#include "app/common/UsageRecording.h"
#include "app/shell/updates/updater/UpdateTestSupport.h"

namespace Orvanta {
namespace {

using OrvantaTest::writeFile;

// Keeps just the counter key of each event, in the order recorded, and drops the time.
// FinishedCycles reads the list to tell a check that is merely up to date, which records nothing,
// from one that failed.
struct RecordingUsage : UsageRecording {
  QStringList events;
  void record(const UsageEvent& event, const QDateTime&) override { events.append(event.counterKey); }
};

// A reply that remembers what it was told.
struct ReplyProbe {
  // Shared ownership lets a reply outlive its probe. Calls such as ReplyProbe().reply() destroy
  // the probe at the end of the statement while the controller may still hold the reply, and the
  // vector must still be there if it is answered.
  std::shared_ptr<std::vector<SoftwareUpdateChoice>> answers = std::make_shared<std::vector<SoftwareUpdateChoice>>();
  SoftwareUpdateReply reply() const {
    // Captures a copy of the pointer and not the probe itself, so every copy of the reply appends
    // to the same vector. The tests count its entries to prove that a reply was answered exactly
    // once, or not at all.
    return [answers = answers](SoftwareUpdateChoice choice) { answers->push_back(choice); };
  }
};

// An update with an archive address, which the controller offers for installation.
// InformationOnlyUpdatesOpenTheirLink builds its item by hand because it must lack the archive.
SoftwareUpdateItem item(const QString& version) {
  SoftwareUpdateItem update;
  update.displayVersion = version;
  update.archiveURL = QUrl(QStringLiteral("https://updates.invalid/a.tar.xz"));
  update.signature = "c2ln";
  return update;
}

// Neither coroutine awaits anything, and a QCoro task starts running when it is called, so the
// result is already there on return. That is why the tests can check the state straight after a
// call without running an event loop.
QCoro::Task<std::expected<void, QString>> succeed() { co_return std::expected<void, QString>{}; }
// The text is taken by value so that the coroutine's own frame holds it.
QCoro::Task<std::expected<void, QString>> failWith(QString text) { co_return std::unexpected(text); }

class AppUpdateControllerTest : public ::testing::Test {
 protected:
  // Puts an executable file at the path that eligible() reports as the running program, so that
  // the baseline describes a real install folder on disk.
  AppUpdateControllerTest() {
    writeFile(install() / "bin/Orvanta", "#!/bin/sh\n", std::filesystem::perms::owner_all);
  }
  std::filesystem::path install() const { return std::filesystem::path(folder_.path().toStdString()) / "Orvanta"; }
  // The baseline that passes every availability condition. It returns a fresh value each time, so
  // a test can spoil one field without affecting the next controller.
  AppUpdateEnvironment eligible() const {
    AppUpdateEnvironment environment;
    environment.executablePath = install() / "bin/Orvanta";
    environment.enableVariable = QStringLiteral("1");
    // Never asked: these controllers check nothing on their own.
    environment.feedAddress = QStringLiteral("https://updates.invalid/feed.json");
    environment.publicKey = OrvantaTest::UpdateSigningKey::make().publicKeyBase64();
    environment.currentVersion = QStringLiteral("1.0.0");
    environment.automaticallyChecks = false;
    return environment;
  }
  // Builds a controller that has not been started; tests that need an updater call start()
  // themselves. The hooks capture the fixture and write into its lists, so a controller must not
  // outlive the fixture. Keeping it as a local of the test body ensures that.
  std::unique_ptr<AppUpdateController> makeController(AppUpdateEnvironment environment) {
    auto controller = std::make_unique<AppUpdateController>(std::move(environment), usage_);
    controller->showErrorAlert = [this](const QString& message) { alerts_.append(message); };
    controller->openURL = [this](const QUrl& url) { opened_.append(url); };
    return controller;
  }

  QTemporaryDir folder_;
  std::shared_ptr<RecordingUsage> usage_ = std::make_shared<RecordingUsage>();
  QStringList alerts_;
  QList<QUrl> opened_;
};

TEST_F(AppUpdateControllerTest, AvailabilityNeedsEverySwitch) {
  struct Case {
    const char* name;
    // Receives the install folder as well as the environment, because one case changes files on
    // disk and not just settings.
    std::function<void(AppUpdateEnvironment&, const std::filesystem::path&)> change;
    bool available;
  };
  // Each case departs from the eligible baseline. The variable counts only as exactly "1", so
  // "true" and "01" are refused, and the feed must begin with "https" in lower case.
  const std::vector<Case> cases = {
      {"eligible", [](auto&, auto&) {}, true},
      {"variable unset", [](auto& e, auto&) { e.enableVariable.reset(); }, false},
      {"variable true", [](auto& e, auto&) { e.enableVariable = QStringLiteral("true"); }, false},
      {"variable 01", [](auto& e, auto&) { e.enableVariable = QStringLiteral("01"); }, false},
      {"marker file instead of variable",
       [](auto& e, auto& install) {
         // The variable is removed first, so the marker file alone has to make the updater
         // available. An empty file is enough: its presence counts, not its content.
         e.enableVariable.reset();
         writeFile(install / "embedded.provisionprofile", "");
       },
       true},
      {"http feed", [](auto& e, auto&) { e.feedAddress = QStringLiteral("http://updates.invalid/feed.json"); }, false},
      {"feed in upper-case scheme", [](auto& e, auto&) { e.feedAddress = QStringLiteral("HTTPS://x.invalid/f"); },
       false},
      {"no feed", [](auto& e, auto&) { e.feedAddress.clear(); }, false},
      {"empty key", [](auto& e, auto&) { e.publicKey.clear(); }, false},
      {"not an install folder", [](auto& e, auto& install) { e.executablePath = install / "app/Orvanta"; }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share one folder, so a marker written by an earlier case would otherwise stand in
    // for the variable in later ones. Removing a file that does not exist is no error here.
    std::filesystem::remove(install() / "embedded.provisionprofile");
    auto environment = eligible();
    c.change(environment, install());
    auto controller = makeController(environment);
    // Availability is already known before start(). Being configured is checked after it, since
    // start() is what creates the updater.
    EXPECT_EQ(controller->isUpdaterAvailable(), c.available);
    controller->start();
    EXPECT_EQ(controller->isConfigured(), c.available);
    if (!c.available) {
      EXPECT_EQ(controller->statusText(), "Automatic updates are unavailable in this build.");
      EXPECT_EQ(controller->updater(), nullptr);
    }
  }
}

TEST_F(AppUpdateControllerTest, StartsOnceAndReportsAMalformedKey) {
  auto controller = makeController(eligible());
  controller->start();
  auto* first = controller->updater();
  ASSERT_NE(first, nullptr);
  // A second start() must keep the same updater object, so pointers taken after the first one stay
  // valid.
  controller->start();
  EXPECT_EQ(controller->updater(), first);
  EXPECT_TRUE(controller->canCheckForUpdates());

  auto environment = eligible();
  // A key that is present but malformed gets its own message from start(), unlike the empty key
  // above, which counts as an unavailable build.
  environment.publicKey = QStringLiteral("not a key");
  auto broken = makeController(environment);
  broken->start();
  EXPECT_FALSE(broken->isConfigured());
  EXPECT_EQ(broken->updater(), nullptr);
  EXPECT_EQ(broken->statusText(), "The update-signing key is not a valid Ed25519 public key.");
}

TEST_F(AppUpdateControllerTest, CheckingBeforeStartChangesNothing) {
  auto controller = makeController(eligible());
  controller->checkForUpdates();
  // Without an updater the setter is ignored: the controller goes on reporting true, even though
  // the environment was built with automatic checks off.
  controller->setAutomaticallyChecksForUpdates(false);
  EXPECT_EQ(controller->statusText(), "Updates are checked automatically.");
  EXPECT_TRUE(controller->automaticallyChecksForUpdates());
}

TEST_F(AppUpdateControllerTest, AutomaticCheckToggleSetsItsText) {
  auto controller = makeController(eligible());
  controller->start();
  controller->setAutomaticallyChecksForUpdates(false);
  EXPECT_FALSE(controller->automaticallyChecksForUpdates());
  EXPECT_EQ(controller->statusText(), "Automatic update checks are off.");
  controller->setAutomaticallyChecksForUpdates(true);
  EXPECT_TRUE(controller->automaticallyChecksForUpdates());
  EXPECT_EQ(controller->statusText(), "Updates are checked automatically.");
}

TEST_F(AppUpdateControllerTest, DownloadPercentageStopsAt99UntilExtraction) {
  auto controller = makeController(eligible());
  controller->downloadStarted();
  controller->downloadReceived(500);
  EXPECT_EQ(controller->downloadPercentage(), 0) << "unknown size";
  // Starting again resets the byte count. If the earlier 500 bytes were kept, the next step would
  // give 833 of 1000, or 83, and not 33.
  controller->downloadStarted();
  controller->downloadLengthKnown(1000);
  controller->downloadReceived(333);
  EXPECT_EQ(controller->downloadPercentage(), 33);
  // Received amounts add up: 333 + 667 is the full 1000, yet the percentage stays at 99. Only the
  // start of extraction moves it to 100.
  controller->downloadReceived(667);
  EXPECT_EQ(controller->downloadPercentage(), 99);
  controller->downloadReceived(std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(controller->downloadPercentage(), 99) << "saturates, still capped";
  controller->extractionStarted();
  EXPECT_EQ(controller->downloadPercentage(), 100);
  EXPECT_EQ(controller->statusText(), "Verifying and preparing the update…");
}

TEST_F(AppUpdateControllerTest, PressingTwiceInstallsOnceAndAFailedSaveKeepsTheReply) {
  auto controller = makeController(eligible());
  ReplyProbe found;
  controller->updateFound(item("2.0"), SoftwareUpdateStage::notDownloaded, found.reply());
  EXPECT_EQ(controller->availableVersion(), QStringLiteral("2.0"));
  EXPECT_EQ(controller->statusText(), "Orvanta 2.0 is available.");

  controller->installUpdate();
  // The first press uses up the reply and marks the installation as running, so the second finds
  // nothing to do. Answering the updater twice would show up as a second entry.
  controller->installUpdate();
  EXPECT_TRUE(controller->isInstalling());
  ASSERT_EQ(found.answers->size(), 1u);
  EXPECT_EQ(found.answers->front(), SoftwareUpdateChoice::install);

  // Downloaded and ready: the restart flow runs, and the save fails.
  int saves = 0;
  controller->prepareForRestart = [&saves] {
    ++saves;
    return failWith(QStringLiteral("Disk full."));
  };
  ReplyProbe ready;
  // Installation was already requested, so readiness starts the restart flow by itself, without
  // another press. The save runs before the reply is answered; when it fails the reply is kept,
  // and the version stays ready for another try.
  controller->readyToInstall(ready.reply());
  EXPECT_EQ(saves, 1);
  EXPECT_FALSE(controller->isInstalling());
  EXPECT_EQ(controller->statusText(), "Could not save your workspace: Disk full.");
  EXPECT_TRUE(ready.answers->empty());
  EXPECT_EQ(controller->readyVersion(), QStringLiteral("2.0"));

  // A second press with a working save installs.
  controller->prepareForRestart = [&saves] {
    ++saves;
    return succeed();
  };
  // readyToInstall is not called again: this press uses the reply kept from the failed attempt and
  // the hook that is set now. The answer is given only after the save succeeds.
  controller->installUpdate();
  EXPECT_EQ(saves, 2);
  EXPECT_EQ(controller->downloadPercentage(), 100);
  EXPECT_EQ(controller->statusText(), "Restarting to install the update…");
  ASSERT_EQ(ready.answers->size(), 1u);
  EXPECT_EQ(ready.answers->front(), SoftwareUpdateChoice::install);
}

TEST_F(AppUpdateControllerTest, WithoutARestartHookNothingIsInstalled) {
  auto controller = makeController(eligible());
  ReplyProbe ready;
  controller->updateFound(item("2.0"), SoftwareUpdateStage::notDownloaded, ReplyProbe().reply());
  controller->readyToInstall(ready.reply());
  // A missing hook is treated like a failed save, with a general message, so the reply stays
  // unanswered and no restart happens with an unsaved workspace.
  controller->installUpdate();
  EXPECT_FALSE(controller->isInstalling());
  EXPECT_EQ(controller->statusText(), "Could not save your workspace: The file could not be saved.");
  EXPECT_TRUE(ready.answers->empty());
}

TEST_F(AppUpdateControllerTest, InformationOnlyUpdatesOpenTheirLink) {
  auto controller = makeController(eligible());
  SoftwareUpdateItem manual;
  manual.displayVersion = QStringLiteral("3.0");
  manual.informationURL = QUrl(QStringLiteral("https://example.invalid/download"));
  ReplyProbe found;
  // With no archive there is nothing to install, so the controller dismisses the updater at once
  // and keeps the version and link for the button.
  controller->updateFound(manual, SoftwareUpdateStage::notDownloaded, found.reply());
  ASSERT_EQ(found.answers->size(), 1u);
  EXPECT_EQ(found.answers->front(), SoftwareUpdateChoice::dismiss);
  controller->installationDismissed();
  EXPECT_EQ(controller->availableVersion(), QStringLiteral("3.0")) << "the button stays";
  // The press opens the link instead of starting an installation, so the controller never enters
  // the installing state.
  controller->installUpdate();
  EXPECT_FALSE(controller->isInstalling());
  EXPECT_EQ(opened_, QList<QUrl>{*manual.informationURL});

  // Without a link a button would lead nowhere, so no version is offered and the status explains
  // why. The reply is still dismissed.
  manual.informationURL.reset();
  auto other = makeController(eligible());
  ReplyProbe unlinked;
  other->updateFound(manual, SoftwareUpdateStage::notDownloaded, unlinked.reply());
  EXPECT_FALSE(other->availableVersion());
  EXPECT_EQ(other->statusText(), "This update requires a manual download, but its link is unavailable.");
  EXPECT_EQ(*unlinked.answers, std::vector{SoftwareUpdateChoice::dismiss});
}

TEST_F(AppUpdateControllerTest, FinishedCycles) {
  auto controller = makeController(eligible());
  // Finding no update arrives as an error code but is a normal outcome: its own message is not
  // shown and no usage event is recorded.
  controller->checkFinished(SoftwareUpdaterError{noUpdateFoundErrorCode, QStringLiteral("newest")});
  EXPECT_EQ(controller->statusText(), "Orvanta is up to date.");
  EXPECT_TRUE(usage_->events.isEmpty());

  controller->checkFinished(SoftwareUpdaterError{feedErrorCode, QStringLiteral("The update feed could not be read.")});
  EXPECT_EQ(controller->statusText(), "Update check failed: The update feed could not be read.");
  EXPECT_EQ(usage_->events, QStringList{"error.update"});

  // With an update ready the status is left alone.
  controller->updateFound(item("2.0"), SoftwareUpdateStage::installing, ReplyProbe().reply());
  // An update reported at the installing stage is ready immediately, without a call to
  // readyToInstall.
  EXPECT_EQ(controller->readyVersion(), QStringLiteral("2.0"));
  controller->checkFinished(SoftwareUpdaterError{noUpdateFoundErrorCode, QString()});
  EXPECT_EQ(controller->statusText(), "Orvanta 2.0 is available.");
}

TEST_F(AppUpdateControllerTest, AnUpdaterErrorDropsThePendingUpdate) {
  auto controller = makeController(eligible());
  ReplyProbe found;
  controller->updateFound(item("2.0"), SoftwareUpdateStage::notDownloaded, found.reply());
  controller->installUpdate();
  // The press has already used the reply. The error then clears both versions and the installing
  // state, and shows the same text as status and alert, so a later press has nothing to answer.
  controller->updaterError(SoftwareUpdaterError{signatureErrorCode, QStringLiteral("Bad signature.")});
  EXPECT_FALSE(controller->isInstalling());
  EXPECT_FALSE(controller->availableVersion());
  EXPECT_FALSE(controller->readyVersion());
  EXPECT_EQ(controller->statusText(), "Bad signature.");
  EXPECT_EQ(alerts_, QStringList{"Bad signature."});
  controller->installUpdate();
  EXPECT_FALSE(controller->isInstalling()) << "nothing left to install";
  EXPECT_EQ(found.answers->size(), 1u);
}

TEST_F(AppUpdateControllerTest, PublishesOnlyRealChanges) {
  auto controller = makeController(eligible());
  int statusChanges = 0;
  int versionChanges = 0;
  QObject::connect(controller.get(), &AppUpdateController::statusTextChanged, [&] { ++statusChanges; });
  QObject::connect(controller.get(), &AppUpdateController::availableVersionChanged, [&] { ++versionChanges; });
  controller->validUpdateFound(item("2.0"));
  // Reporting the same version again leaves both values equal, so neither signal is sent a second
  // time.
  controller->validUpdateFound(item("2.0"));
  EXPECT_EQ(statusChanges, 1);
  EXPECT_EQ(versionChanges, 1);
}

}  // namespace
}  // namespace Orvanta
