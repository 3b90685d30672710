#pragma once
// The one object through which the application checks for, downloads and
// installs new versions of itself, over its own updater (SoftwareUpdater).
// It turns the updater's reports into a small observable state for the
// desktop update button, the status item and the settings window. Nothing
// downloads until the user asks; before the application quits to install,
// the workspace is saved through `prepareForRestart`, and when that fails
// nothing is installed.
//
// Updates are offered only to an eligible build running from a
// self-contained install folder (<install>/bin/<executable>, beside which
// the update can be staged), with an https feed address and a non-empty
// update-signing key. Both come from the settings "updateFeedURL" and
// "updateSigningPublicKey", else from the build's configuration; neither
// has a built-in value.
//
// Owner: the process (`shared()`, made on first use), or a test. Thread:
// main thread only. Failures reach the user through `statusText`.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "app/shell/updates/SoftwareUpdater.h"

namespace Orvanta {

class UsageRecording;
class UserDefaults;

// What decides whether and how the updater runs, read when the controller
// is made.
struct AppUpdateEnvironment {
  // The running executable.
  std::filesystem::path executablePath;
  // The value of "TESSARINE_ENABLE_UPDATER", none when unset.
  std::optional<QString> enableVariable;
  QString feedAddress;
  QString publicKey;
  QString currentVersion;
  bool automaticallyChecks = true;
  // Keeps the automatic-check choice; may be empty.
  std::function<void(bool)> saveAutomaticallyChecks;

  // The process's own: its executable, its environment, the settings in
  // `defaults` (may be null) over the build's configuration.
  static AppUpdateEnvironment current(UserDefaults* defaults);
};

inline const QString updateFeedURLKey = QStringLiteral("updateFeedURL");
inline const QString updateSigningPublicKeyKey = QStringLiteral("updateSigningPublicKey");
inline const QString automaticallyChecksForUpdatesKey = QStringLiteral("automaticallyChecksForUpdates");

// The install folder of an executable at <install>/bin/<name>, when the
// folder beside it can take a staged update; none otherwise (a build tree,
// a system prefix the user cannot write).
std::optional<std::filesystem::path> selfContainedInstallFolder(const std::filesystem::path& executablePath);

class AppUpdateController : public QObject, public SoftwareUpdaterClient {
  Q_OBJECT
  Q_PROPERTY(bool isConfigured READ isConfigured NOTIFY isConfiguredChanged)
  Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY canCheckForUpdatesChanged)
  Q_PROPERTY(bool automaticallyChecksForUpdates READ automaticallyChecksForUpdates NOTIFY
                 automaticallyChecksForUpdatesChanged)
  Q_PROPERTY(std::optional<QString> availableVersion READ availableVersion NOTIFY availableVersionChanged)
  Q_PROPERTY(std::optional<QString> readyVersion READ readyVersion NOTIFY readyVersionChanged)
  Q_PROPERTY(QString statusText READ statusText NOTIFY statusTextChanged)
  Q_PROPERTY(bool isInstalling READ isInstalling NOTIFY isInstallingChanged)
  Q_PROPERTY(int downloadPercentage READ downloadPercentage NOTIFY downloadPercentageChanged)

 public:
  using RestartHook = std::function<QCoro::Task<std::expected<void, QString>>()>;

  explicit AppUpdateController(AppUpdateEnvironment environment, std::shared_ptr<UsageRecording> usage = {},
                               QObject* parent = nullptr);
  ~AppUpdateController() override;

  // The process-wide controller, made on first use from the environment
  // installed below (or the build's configuration alone).
  static AppUpdateController& shared();
  // Before the first use of shared(): where its settings and usage
  // counters live.
  static void installSharedEnvironment(std::function<AppUpdateEnvironment()> environment,
                                       std::shared_ptr<UsageRecording> usage);

  // Evaluated each time: the eligibility switch (a "embedded.provisionprofile"
  // file in the install folder, or the variable set to exactly "1"), a
  // self-contained install folder, an https feed, a non-empty key.
  bool isUpdaterAvailable() const;

  bool isConfigured() const { return isConfigured_; }
  bool canCheckForUpdates() const { return canCheckForUpdates_; }
  bool automaticallyChecksForUpdates() const { return automaticallyChecksForUpdates_; }
  const std::optional<QString>& availableVersion() const { return availableVersion_; }
  const std::optional<QString>& readyVersion() const { return readyVersion_; }
  const QString& statusText() const { return statusText_; }
  bool isInstalling() const { return isInstalling_; }
  int downloadPercentage() const { return downloadPercentage_; }

  void start();
  void checkForUpdates();
  void setAutomaticallyChecksForUpdates(bool value);
  void installUpdate();

  // Saves the workspace before a restart; installed by the application
  // delegate. Without it a restart fails as a save would.
  RestartHook prepareForRestart;
  // The error alerts the updater shows beside the status line; tests
  // replace it.
  std::function<void(const QString&)> showErrorAlert;
  // Opens an information-only update's page; tests replace it.
  std::function<void(const QUrl&)> openURL;
  // Starts the installed version; tests replace it. Forwarded to the updater.
  SoftwareUpdater::Relaunch relaunch;

  // An update downloaded earlier that installs when the application quits;
  // `installNow` installs it at once and relaunches.
  void updateWillInstallOnQuit(const QString& displayVersion, std::function<void()> installNow);

  SoftwareUpdater* updater() const { return updaterController_.get(); }

 Q_SIGNALS:
  void isConfiguredChanged();
  void canCheckForUpdatesChanged();
  void automaticallyChecksForUpdatesChanged();
  void availableVersionChanged();
  void readyVersionChanged();
  void statusTextChanged();
  void isInstallingChanged();
  void downloadPercentageChanged();

 public:
  // The updater's reports, on the main thread.
  void userCheckStarted() override;
  void validUpdateFound(const SoftwareUpdateItem& item) override;
  void updateFound(const SoftwareUpdateItem& item, SoftwareUpdateStage stage, SoftwareUpdateReply reply) override;
  void noUpdateFound(const SoftwareUpdaterError& error) override;
  void updaterError(const SoftwareUpdaterError& error) override;
  void downloadWillStart(const SoftwareUpdateItem& item) override;
  void downloadStarted() override;
  void downloadLengthKnown(std::uint64_t bytes) override;
  void downloadReceived(std::uint64_t bytes) override;
  void downloadFinished(const SoftwareUpdateItem& item) override;
  void downloadFailed(const SoftwareUpdateItem& item, const SoftwareUpdaterError& error) override;
  void extractionStarted() override;
  void readyToInstall(SoftwareUpdateReply reply) override;
  void installing() override;
  void installationDismissed() override;
  void checkFinished(const std::optional<SoftwareUpdaterError>& error) override;

 private:
  void restartToInstall(std::function<void()> installer);
  QCoro::Task<void> runRestart(std::function<void()> installer);
  std::function<void()> installerAnsweringReply();
  void recomputeDownloadPercentage();
  void copyUpdaterFlags();

  void setIsConfigured(bool value);
  void setCanCheckForUpdates(bool value);
  void setAutomaticallyChecks(bool value);
  void setAvailableVersion(std::optional<QString> value);
  void setReadyVersion(std::optional<QString> value);
  void setStatusText(const QString& value);
  void setIsInstalling(bool value);
  void setDownloadPercentage(int value);

  AppUpdateEnvironment environment_;
  std::shared_ptr<UsageRecording> usage_;

  bool isConfigured_ = false;
  bool canCheckForUpdates_ = false;
  bool automaticallyChecksForUpdates_ = true;
  std::optional<QString> availableVersion_;
  std::optional<QString> readyVersion_;
  QString statusText_;
  bool isInstalling_ = false;
  int downloadPercentage_ = 0;

  std::unique_ptr<SoftwareUpdater> updaterController_;
  SoftwareUpdateReply updateReply_;
  std::optional<QUrl> informationURL_;
  std::uint64_t expectedBytes_ = 0;
  std::uint64_t receivedBytes_ = 0;
  bool installationTaskRunning_ = false;
  std::function<void()> immediateInstallationHandler_;
};

}  // namespace Orvanta
