#pragma once
// The application's own updater for a self-contained install folder.
//
// A check reads the update feed, a small JSON document over https:
//   {"version": "1.4.0", "archive": "https://…/Orvanta-1.4.0.tar.xz",
//    "signature": "<base64 Ed25519 signature of the archive>",
//    "length": 123456, "informationURL": "https://…"}
// ("length" and "informationURL" optional; without "archive" the update is
// information-only and must be fetched by hand). A newer version is offered
// to the client, which answers install or dismiss. Installing downloads the
// archive beside the install folder, checks its signature against the
// update-signing key before anything is unpacked, unpacks it into a staging
// folder beside the install folder, offers it again as ready, and on install
// swaps the staged folder for the install folder in one rename and relaunches
// the new executable. A failure at any step leaves the install folder as it
// was and removes what was staged.
//
// Owner: the update controller, with its client. Thread: main thread only;
// every client call arrives there. Replies may be called once; later calls
// do nothing.
#include <QByteArray>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

class QNetworkReply;
class QFile;

namespace Orvanta {

struct SoftwareUpdaterConfiguration {
  QUrl feedURL;
  // Base64 of the 32 raw bytes of the Ed25519 key.
  QString publicKey;
  std::filesystem::path installFolder;
  // The executable inside the install folder, as relaunched.
  std::filesystem::path executable = "bin/Orvanta";
  QString currentVersion;
  bool automaticallyChecks = true;
  std::chrono::milliseconds automaticCheckInterval = std::chrono::hours(24);
};

struct SoftwareUpdateItem {
  QString displayVersion;
  std::optional<QUrl> archiveURL;
  QByteArray signature;
  // 0 when the feed does not say.
  std::uint64_t length = 0;
  std::optional<QUrl> informationURL;

  bool isInformationOnly() const { return !archiveURL.has_value(); }
};

// Where an offered update stands: only `notDownloaded` here, since nothing
// downloads on its own; the other stages are those of an update prepared
// earlier.
enum class SoftwareUpdateStage { notDownloaded = 0, downloaded = 1, installing = 2 };

enum class SoftwareUpdateChoice { install, dismiss };
using SoftwareUpdateReply = std::function<void(SoftwareUpdateChoice)>;

struct SoftwareUpdaterError {
  int code = 0;
  QString message;
};

enum SoftwareUpdaterErrorCode : int {
  noUpdateFoundErrorCode = 1001,
  feedErrorCode = 2001,
  downloadErrorCode = 2002,
  signatureErrorCode = 3001,
  unpackErrorCode = 3002,
  installErrorCode = 4001,
  configurationErrorCode = 5001,
};

// What the updater tells its owner, in the order of a check.
class SoftwareUpdaterClient {
 public:
  virtual ~SoftwareUpdaterClient() = default;
  virtual void userCheckStarted() {}
  virtual void validUpdateFound(const SoftwareUpdateItem&) {}
  virtual void updateFound(const SoftwareUpdateItem& item, SoftwareUpdateStage stage, SoftwareUpdateReply reply) = 0;
  // Only for checks the user started.
  virtual void noUpdateFound(const SoftwareUpdaterError&) {}
  virtual void updaterError(const SoftwareUpdaterError&) {}
  virtual void downloadWillStart(const SoftwareUpdateItem&) {}
  virtual void downloadStarted() {}
  virtual void downloadLengthKnown(std::uint64_t) {}
  virtual void downloadReceived(std::uint64_t) {}
  virtual void downloadFinished(const SoftwareUpdateItem&) {}
  virtual void downloadFailed(const SoftwareUpdateItem&, const SoftwareUpdaterError&) {}
  virtual void extractionStarted() {}
  virtual void readyToInstall(SoftwareUpdateReply reply) = 0;
  virtual void installing() {}
  virtual void installationDismissed() {}
  virtual void checkFinished(const std::optional<SoftwareUpdaterError>&) {}
};

// Test-only: lets the feed and the archive live on a loopback address. No
// setting, file or environment variable reaches it; without it such an
// address is refused like a feed without https.
void allowLoopbackUpdateHostsForTesting(bool allowed);

class SoftwareUpdater : public QObject {
  Q_OBJECT
 public:
  // Starts the new executable; true when it started. The default starts it
  // detached and quits this process.
  using Relaunch = std::function<bool(const std::filesystem::path& executable)>;

  SoftwareUpdater(SoftwareUpdaterConfiguration configuration, SoftwareUpdaterClient& client,
                  QObject* parent = nullptr);
  ~SoftwareUpdater() override;

  // Checks the key and the install folder and starts the automatic checks'
  // timer; fails with the reason.
  std::expected<void, SoftwareUpdaterError> start();

  // False before start() and while a check, download or installation runs.
  bool canCheckForUpdates() const;
  bool automaticallyChecksForUpdates() const { return automaticallyChecks_; }
  void setAutomaticallyChecksForUpdates(bool value);

  void checkForUpdates();
  // Tells the client nothing unless an update is found.
  void checkForUpdatesInBackground();

  Relaunch relaunch;

 Q_SIGNALS:
  void canCheckForUpdatesChanged();
  void automaticallyChecksForUpdatesChanged();

 private:
  enum class CheckKind { user, background };
  struct Session;

  void beginCheck(CheckKind kind);
  void feedArrived(QNetworkReply* reply);
  void answerFound(std::uint64_t sessionID, SoftwareUpdateChoice choice);
  void startDownload();
  void downloadReadable();
  void downloadEnded();
  void prepareDownloaded();
  void answerReady(std::uint64_t sessionID, SoftwareUpdateChoice choice);
  void install();
  void fail(const SoftwareUpdaterError& error, bool tellClient);
  void finish(const std::optional<SoftwareUpdaterError>& error);
  void removeStaged();
  SoftwareUpdateReply replyFor(void (SoftwareUpdater::*answer)(std::uint64_t, SoftwareUpdateChoice));

  SoftwareUpdaterConfiguration configuration_;
  SoftwareUpdaterClient& client_;
  QByteArray publicKey_;
  bool started_ = false;
  bool automaticallyChecks_ = true;
  QTimer automaticChecks_;
  QNetworkAccessManager network_;
  std::unique_ptr<Session> session_;
  std::uint64_t nextSessionID_ = 1;
};

}  // namespace Orvanta
