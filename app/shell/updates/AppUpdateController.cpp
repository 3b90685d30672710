/*
 * Drives one SoftwareUpdater and folds its reports into observable properties. An updater is made
 * only for an eligible install; a found update then leaves a reply that is kept until the user
 * asks to install. Answering it lets the download proceed, and the reply that arrives when the
 * update is ready is answered only after the workspace has been saved. isInstalling_ records that
 * the user has asked, so a ready update continues to the restart without a second request.
 * Properties change through the private setters at the end, which signal real changes only.
 */
#include "app/shell/updates/AppUpdateController.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QMessageBox>
#include <QThread>

#include <unistd.h>

#include <cassert>
#include <limits>

#include "app/platform/desktop/FileSaveError.h"
#include "app/platform/settings/UserDefaults.h"
#include "app/common/UsageRecording.h"

#ifndef ORVANTA_UPDATE_FEED_URL
#define ORVANTA_UPDATE_FEED_URL ""
#endif
#ifndef ORVANTA_UPDATE_PUBLIC_KEY
#define ORVANTA_UPDATE_PUBLIC_KEY ""
#endif

namespace Orvanta {

namespace {

QString text(const char* message) { return QCoreApplication::translate("AppUpdateController", message); }

// Active only where assert is compiled in; with NDEBUG it checks nothing.
void assertMainThread() { assert(QThread::currentThread() == QCoreApplication::instance()->thread()); }

struct SharedSetup {
  std::function<AppUpdateEnvironment()> environment;
  std::shared_ptr<UsageRecording> usage;
};

// A function-local static is built at its first use, so callers do not depend on the
// initialization order of globals in other source files.
SharedSetup& sharedSetup() {
  static SharedSetup setup;
  return setup;
}

// A message box needs a QApplication, so under a plain QCoreApplication the message is dropped.
// open() returns at once, which is why the box is on the heap and deletes itself when closed.
void showStandardErrorAlert(const QString& message) {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
  auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Orvanta"), message, QMessageBox::Ok);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->open();
}

}  // namespace

// For /home/u/Orvanta/bin/orvanta the result is /home/u/Orvanta, provided that folder and /home/u
// both allow writing and searching, which creating or renaming entries in them requires. A
// relative path, or a parent folder not named "bin", gives none.
std::optional<std::filesystem::path> selfContainedInstallFolder(const std::filesystem::path& executablePath) {
  if (!executablePath.is_absolute()) return std::nullopt;
  const auto binFolder = executablePath.parent_path();
  if (binFolder.filename() != "bin") return std::nullopt;
  const auto install = binFolder.parent_path();
  std::error_code error;
  // symlink_status does not follow links, so an install folder that is itself a symbolic link is
  // refused. The error_code form turns a missing folder into none instead of an exception.
  if (!std::filesystem::is_directory(std::filesystem::symlink_status(install, error))) return std::nullopt;
  const auto beside = install.parent_path();
  // The root is its own parent: /bin/orvanta gives the install folder "/" and the same folder
  // beside it, which leaves no place for staging.
  if (install == beside || ::access(beside.c_str(), W_OK | X_OK) != 0) return std::nullopt;
  if (::access(install.c_str(), W_OK | X_OK) != 0) return std::nullopt;
  return install;
}

AppUpdateEnvironment AppUpdateEnvironment::current(UserDefaults* defaults) {
  AppUpdateEnvironment environment;
  environment.executablePath = QCoreApplication::applicationFilePath().toStdString();
  // Testing for presence first keeps an unset variable (none) apart from one set to an empty
  // value.
  if (qEnvironmentVariableIsSet("TESSARINE_ENABLE_UPDATER")) {
    environment.enableVariable = qEnvironmentVariable("TESSARINE_ENABLE_UPDATER");
  }
  environment.feedAddress = QStringLiteral(ORVANTA_UPDATE_FEED_URL);
  environment.publicKey = QStringLiteral(ORVANTA_UPDATE_PUBLIC_KEY);
  environment.currentVersion = QCoreApplication::applicationVersion();
  if (defaults) {
    if (const auto feed = defaults->string(updateFeedURLKey)) environment.feedAddress = *feed;
    if (const auto key = defaults->string(updateSigningPublicKeyKey)) environment.publicKey = *key;
    // Without a stored choice the field keeps its default of true; reading the value regardless
    // could not tell "never chosen" from "off".
    if (defaults->hasStoredValue(automaticallyChecksForUpdatesKey)) {
      environment.automaticallyChecks = defaults->boolValue(automaticallyChecksForUpdatesKey);
    }
    // The callback keeps the raw pointer, so `defaults` must outlive every copy of this
    // environment.
    environment.saveAutomaticallyChecks = [defaults](bool value) {
      defaults->set(automaticallyChecksForUpdatesKey, value);
    };
  }
  return environment;
}

// Construction starts nothing, which leaves the owner time to set the public hooks before start().
AppUpdateController::AppUpdateController(AppUpdateEnvironment environment, std::shared_ptr<UsageRecording> usage,
                                         QObject* parent)
    : QObject(parent),
      showErrorAlert(showStandardErrorAlert),
      openURL([](const QUrl& url) { QDesktopServices::openUrl(url); }),
      environment_(std::move(environment)),
      usage_(std::move(usage)),
      statusText_(text("Updates are checked automatically.")) {}

AppUpdateController::~AppUpdateController() = default;

// The setup is read once, inside the initializer, so an environment installed after the first call
// has no effect on this controller.
AppUpdateController& AppUpdateController::shared() {
  static AppUpdateController* controller = [] {
    const auto& setup = sharedSetup();
    auto environment = setup.environment ? setup.environment() : AppUpdateEnvironment::current(nullptr);
    // Lives as long as the application object.
    return new AppUpdateController(std::move(environment), setup.usage, QCoreApplication::instance());
  }();
  return *controller;
}

void AppUpdateController::installSharedEnvironment(std::function<AppUpdateEnvironment()> environment,
                                                   std::shared_ptr<UsageRecording> usage) {
  sharedSetup() = {std::move(environment), std::move(usage)};
}

bool AppUpdateController::isUpdaterAvailable() const {
  const auto install = selfContainedInstallFolder(environment_.executablePath);
  std::error_code error;
  // The variable replaces only the profile file. The self-contained folder is still required on
  // the next line, because the update is staged beside it.
  const bool eligible = environment_.enableVariable == QStringLiteral("1") ||
                        (install && std::filesystem::is_regular_file(*install / "embedded.provisionprofile", error));
  if (!eligible || !install) return false;
  // StrictMode makes a malformed address invalid instead of repairing it. The prefix test below is
  // case-sensitive, so an address beginning "HTTPS:" is refused.
  const QUrl feed(environment_.feedAddress, QUrl::StrictMode);
  // The scheme as written: QUrl would lower-case it.
  if (!environment_.feedAddress.startsWith(QStringLiteral("https:")) || !feed.isValid() || feed.host().isEmpty()) {
    return false;
  }
  return !environment_.publicKey.isEmpty();
}

// Does nothing once an updater runs. After a refusal or a failed start no updater is left, so it
// may be called again.
void AppUpdateController::start() {
  if (updaterController_) return;
  if (!isUpdaterAvailable()) {
    setStatusText(text("Automatic updates are unavailable in this build."));
    return;
  }
  const auto install = selfContainedInstallFolder(environment_.executablePath);
  SoftwareUpdaterConfiguration configuration;
  configuration.feedURL = QUrl(environment_.feedAddress, QUrl::StrictMode);
  configuration.publicKey = environment_.publicKey;
  configuration.installFolder = *install;
  // The path is relative to the install folder: an executable at /home/u/Orvanta/bin/orvanta is
  // given as bin/orvanta.
  configuration.executable = std::filesystem::path("bin") / environment_.executablePath.filename();
  configuration.currentVersion = environment_.currentVersion;
  configuration.automaticallyChecks = environment_.automaticallyChecks;
  updaterController_ = std::make_unique<SoftwareUpdater>(std::move(configuration), *this);
  // Forwarded only here and before the updater starts; a `relaunch` hook assigned after start()
  // does not reach it.
  if (relaunch) updaterController_->relaunch = relaunch;
  // Nothing downloads on its own: a download starts from installUpdate().
  if (auto started = updaterController_->start(); !started) {
    // Dropping the updater keeps the other entry points inert, as they test this pointer. The
    // error text lives in `started`, so it survives the reset.
    updaterController_.reset();
    setStatusText(started.error().message);
    return;
  }
  setIsConfigured(true);
  QPointer<AppUpdateController> self(this);
  // Queued, so the slot runs later from the event loop. It therefore tests the pointers again and
  // reads the flag as it is then, not as it was when signalled.
  connect(updaterController_.get(), &SoftwareUpdater::canCheckForUpdatesChanged, this,
          [self] {
            if (self && self->updaterController_) self->setCanCheckForUpdates(self->updaterController_->canCheckForUpdates());
          },
          Qt::QueuedConnection);
  connect(updaterController_.get(), &SoftwareUpdater::automaticallyChecksForUpdatesChanged, this,
          [self] {
            if (self) self->copyUpdaterFlags();
          },
          Qt::QueuedConnection);
  // Changes made during the updater's start came before the connections, so the flags are fetched
  // once by hand. The next line relies on the fresh value.
  copyUpdaterFlags();
  if (automaticallyChecksForUpdates_) updaterController_->checkForUpdatesInBackground();
}

void AppUpdateController::copyUpdaterFlags() {
  if (!updaterController_) return;
  setCanCheckForUpdates(updaterController_->canCheckForUpdates());
  setAutomaticallyChecks(updaterController_->automaticallyChecksForUpdates());
}

void AppUpdateController::checkForUpdates() {
  if (!updaterController_ || !updaterController_->canCheckForUpdates()) return;
  // Set before the call, so that a report delivered during it is not overwritten by this text.
  setStatusText(text("Checking for updates…"));
  updaterController_->checkForUpdates();
}

// Before a successful start() the choice is neither applied nor saved. Afterwards the published
// flag is read back from the updater rather than taken from `value`.
void AppUpdateController::setAutomaticallyChecksForUpdates(bool value) {
  if (!updaterController_) return;
  updaterController_->setAutomaticallyChecksForUpdates(value);
  if (environment_.saveAutomaticallyChecks) environment_.saveAutomaticallyChecks(value);
  copyUpdaterFlags();
  setStatusText(value ? text("Updates are checked automatically.") : text("Automatic update checks are off."));
}

// Handles the cases in order: an information-only update opens its page and never enters the
// installing state; a quit-time installer or a ready update goes to the save and restart;
// otherwise the kept reply starts the download.
void AppUpdateController::installUpdate() {
  if (isInstalling_) return;
  if (informationURL_) {
    if (openURL) openURL(*informationURL_);
    return;
  }
  if (!updateReply_ && !immediateInstallationHandler_) return;
  setIsInstalling(true);
  setDownloadPercentage(readyVersion_ ? 100 : 0);
  if (immediateInstallationHandler_) {
    restartToInstall(immediateInstallationHandler_);
  } else if (readyVersion_) {
    restartToInstall(installerAnsweringReply());
  } else {
    // The member is emptied before the call because a reply is used once, and the call may lead to
    // readyToInstall(), which stores the next one. Clearing it afterwards would lose that new
    // reply.
    auto reply = std::exchange(updateReply_, nullptr);
    reply(SoftwareUpdateChoice::install);
  }
}

// The reply is looked up when the returned function runs, after the save. If the update was
// dismissed or failed meanwhile, updateReply_ is empty and nothing is installed.
std::function<void()> AppUpdateController::installerAnsweringReply() {
  QPointer<AppUpdateController> self(this);
  return [self] {
    if (!self || !self->updateReply_) return;
    auto reply = std::exchange(self->updateReply_, nullptr);
    reply(SoftwareUpdateChoice::install);
  };
}

void AppUpdateController::restartToInstall(std::function<void()> installer) {
  // One save at a time: a further report that the update is ready, arriving during the save, does
  // not begin a second restart.
  if (installationTaskRunning_) return;
  setStatusText(text("Saving your workspace before restarting…"));
  installationTaskRunning_ = true;
  [[maybe_unused]] auto flow = runRestart(std::move(installer));
}

QCoro::Task<void> AppUpdateController::runRestart(std::function<void()> installer) {
  QPointer<AppUpdateController> self(this);
  // Starts out as a failure, so a missing prepareForRestart hook ends in the same branch as a
  // failed save and the installer is not called.
  std::expected<void, QString> prepared = std::unexpected(fileCouldNotBeSavedText());
  if (prepareForRestart) {
    // The local copy keeps the callable and its captures alive while the coroutine is suspended,
    // even if the member is replaced or the controller is destroyed.
    RestartHook hook = prepareForRestart;
    auto saving = hook();
    prepared = co_await saving;
  }
  if (!self) co_return;
  if (!prepared) {
    // Only the installing state is taken back. The kept reply or handler and the ready version
    // stay, so installUpdate() can try again.
    self->setIsInstalling(false);
    self->setStatusText(text("Could not save your workspace: %1").arg(prepared.error()));
    self->installationTaskRunning_ = false;
    co_return;
  }
  self->setStatusText(text("Restarting to install the update…"));
  // Cleared before the installer runs, and nothing touches `self` after that call, because it may
  // end in the controller's destruction.
  self->installationTaskRunning_ = false;
  installer();
}

void AppUpdateController::updateWillInstallOnQuit(const QString& displayVersion, std::function<void()> installNow) {
  assertMainThread();
  immediateInstallationHandler_ = std::move(installNow);
  setAvailableVersion(displayVersion);
  setReadyVersion(displayVersion);
  setStatusText(text("Orvanta %1 is ready to install.").arg(displayVersion));
  // When the user has already asked, the restart follows at once. The handler is passed as a copy,
  // so the member remains for another try if the save fails.
  if (isInstalling_) restartToInstall(immediateInstallationHandler_);
}

// 50 of 200 bytes gives 25, and 1 of 3 gives 33, since the cast truncates. All 200 of 200 gives
// 99: the value 100 is left to extractionStarted(). An unknown length (0) stays at 0, which also
// avoids a division by zero.
void AppUpdateController::recomputeDownloadPercentage() {
  int percentage = 0;
  if (expectedBytes_ > 0) {
    const long double fraction = static_cast<long double>(receivedBytes_) / static_cast<long double>(expectedBytes_);
    percentage = static_cast<int>(std::min<long double>(fraction * 100.0L, 99.0L));
  }
  setDownloadPercentage(percentage);
}

// The updater's reports.

void AppUpdateController::userCheckStarted() {
  assertMainThread();
  setStatusText(text("Checking for updates…"));
}

void AppUpdateController::validUpdateFound(const SoftwareUpdateItem& item) {
  assertMainThread();
  setAvailableVersion(item.displayVersion);
  setStatusText(text("Orvanta %1 is available.").arg(item.displayVersion));
}

void AppUpdateController::updateFound(const SoftwareUpdateItem& item, SoftwareUpdateStage stage,
                                      SoftwareUpdateReply reply) {
  assertMainThread();
  if (item.isInformationOnly() && !item.informationURL) {
    setAvailableVersion(std::nullopt);
    setStatusText(text("This update requires a manual download, but its link is unavailable."));
    // Even an update that cannot be offered is answered here, as its reply is not kept for later.
    reply(SoftwareUpdateChoice::dismiss);
    return;
  }
  setAvailableVersion(item.displayVersion);
  informationURL_ = item.isInformationOnly() ? item.informationURL : std::nullopt;
  // At the installing stage the update is ready already, so installUpdate() goes straight to the
  // save and restart instead of a download.
  setReadyVersion(stage == SoftwareUpdateStage::installing ? std::optional(item.displayVersion) : std::nullopt);
  updateReply_ = std::move(reply);
  setStatusText(text("Orvanta %1 is available.").arg(item.displayVersion));
  if (informationURL_) {
    // An information-only update is answered at once; only its page is kept for installUpdate().
    // informationURL_ is set before this call, so an installationDismissed() that follows leaves
    // the version on show.
    auto pending = std::exchange(updateReply_, nullptr);
    pending(SoftwareUpdateChoice::dismiss);
  }
}

void AppUpdateController::noUpdateFound(const SoftwareUpdaterError& error) {
  assertMainThread();
  setAvailableVersion(std::nullopt);
  setReadyVersion(std::nullopt);
  setStatusText(error.message);
}

void AppUpdateController::updaterError(const SoftwareUpdaterError& error) {
  assertMainThread();
  setIsInstalling(false);
  setReadyVersion(std::nullopt);
  setAvailableVersion(std::nullopt);
  // The pending reply and handler are dropped without being called. All state is settled before
  // the alert, so code it runs sees no installation under way.
  updateReply_ = nullptr;
  immediateInstallationHandler_ = nullptr;
  setStatusText(error.message);
  if (showErrorAlert) showErrorAlert(error.message);
}

void AppUpdateController::downloadWillStart(const SoftwareUpdateItem& item) {
  assertMainThread();
  setAvailableVersion(item.displayVersion);
  setStatusText(text("Downloading Orvanta %1…").arg(item.displayVersion));
}

void AppUpdateController::downloadStarted() {
  assertMainThread();
  // Both counters restart with each download; otherwise a second one would begin with the bytes of
  // the first.
  expectedBytes_ = 0;
  receivedBytes_ = 0;
  setDownloadPercentage(0);
}

void AppUpdateController::downloadLengthKnown(std::uint64_t bytes) {
  assertMainThread();
  expectedBytes_ = bytes;
  recomputeDownloadPercentage();
}

void AppUpdateController::downloadReceived(std::uint64_t bytes) {
  assertMainThread();
  // `bytes` is an increment: 300 received plus 200 gives 500. The sum stops at the maximum,
  // because a wrapped total would throw the percentage back towards 0.
  const auto room = std::numeric_limits<std::uint64_t>::max() - receivedBytes_;
  receivedBytes_ = bytes > room ? std::numeric_limits<std::uint64_t>::max() : receivedBytes_ + bytes;
  recomputeDownloadPercentage();
}

void AppUpdateController::downloadFinished(const SoftwareUpdateItem& item) {
  assertMainThread();
  setStatusText(text("Preparing Orvanta %1…").arg(item.displayVersion));
}

void AppUpdateController::downloadFailed(const SoftwareUpdateItem& item, const SoftwareUpdaterError& error) {
  assertMainThread();
  // Only the text changes; isInstalling_ is taken back by updaterError() or
  // installationDismissed().
  setStatusText(text("Orvanta %1 could not be downloaded: %2").arg(item.displayVersion, error.message));
}

void AppUpdateController::extractionStarted() {
  assertMainThread();
  setDownloadPercentage(100);
  setStatusText(text("Verifying and preparing the update…"));
}

void AppUpdateController::readyToInstall(SoftwareUpdateReply reply) {
  assertMainThread();
  setReadyVersion(availableVersion_);
  updateReply_ = std::move(reply);
  // When installUpdate() has already been called the restart goes on by itself. Otherwise the
  // reply waits, and readyVersion_ makes the next installUpdate() take the restart path.
  if (isInstalling_) restartToInstall(installerAnsweringReply());
}

void AppUpdateController::installing() {
  assertMainThread();
  setStatusText(text("Restarting to install the update…"));
}

void AppUpdateController::installationDismissed() {
  assertMainThread();
  updateReply_ = nullptr;
  immediateInstallationHandler_ = nullptr;
  setReadyVersion(std::nullopt);
  setIsInstalling(false);
  // An information-only update is dismissed as soon as it is found, so its version must survive
  // here for the user to open its page.
  if (!informationURL_) setAvailableVersion(std::nullopt);
}

void AppUpdateController::checkFinished(const std::optional<SoftwareUpdaterError>& error) {
  assertMainThread();
  copyUpdaterFlags();
  // A ready update keeps its own status text; the outcome of a later check does not replace it.
  if (readyVersion_) return;
  // Finding no update also arrives as an error, but it is not a failure: it is not recorded and
  // falls to the branch below. There, a version still on offer keeps its text.
  if (error && error->code != noUpdateFoundErrorCode) {
    if (usage_) usage_->record(UsageEvent::error(QLatin1StringView("update")), QDateTime::currentDateTimeUtc());
    setStatusText(text("Update check failed: %1").arg(error->message));
  } else if (!availableVersion_) {
    setStatusText(text("Orvanta is up to date."));
  }
}

// Published state: a change is announced, an equal value is not.

void AppUpdateController::setIsConfigured(bool value) {
  // The new value is stored before the signal, so a slot that reads the property sees it.
  if (std::exchange(isConfigured_, value) != value) Q_EMIT isConfiguredChanged();
}
void AppUpdateController::setCanCheckForUpdates(bool value) {
  if (std::exchange(canCheckForUpdates_, value) != value) Q_EMIT canCheckForUpdatesChanged();
}
void AppUpdateController::setAutomaticallyChecks(bool value) {
  if (std::exchange(automaticallyChecksForUpdates_, value) != value) Q_EMIT automaticallyChecksForUpdatesChanged();
}
void AppUpdateController::setAvailableVersion(std::optional<QString> value) {
  // Two empty optionals compare equal, so clearing a version that is already none is silent.
  if (availableVersion_ == value) return;
  availableVersion_ = std::move(value);
  Q_EMIT availableVersionChanged();
}
void AppUpdateController::setReadyVersion(std::optional<QString> value) {
  if (readyVersion_ == value) return;
  readyVersion_ = std::move(value);
  Q_EMIT readyVersionChanged();
}
void AppUpdateController::setStatusText(const QString& value) {
  if (statusText_ == value) return;
  statusText_ = value;
  Q_EMIT statusTextChanged();
}
void AppUpdateController::setIsInstalling(bool value) {
  if (std::exchange(isInstalling_, value) != value) Q_EMIT isInstallingChanged();
}
void AppUpdateController::setDownloadPercentage(int value) {
  // Percentages are whole numbers, so reports at 25.1 and 25.9 percent both store 25 and cause one
  // signal at most.
  if (std::exchange(downloadPercentage_, value) != value) Q_EMIT downloadPercentageChanged();
}

}  // namespace Orvanta
