/*
 * Runs one update at a time as a chain of callbacks: beginCheck() requests the feed, feedArrived()
 * compares versions, and the client's two answers lead through startDownload(), downloadEnded()
 * and prepareDownloaded() to install(). What the steps share lives in a Session, whose existence
 * also marks the updater as busy. Network handlers and client answers carry the session's id and
 * do nothing once that session is over. Failures go through fail(), and every session that ends
 * while the updater lives does so in finish(), which frees the updater for the next check. start()
 * must succeed before a check can begin.
 */
#include "app/shell/updates/SoftwareUpdater.h"

#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>
#include <QLoggingCategory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <system_error>
#include <utility>

#include "app/platform/http/HTTPExchange.h"
#include "app/platform/desktop/SingleInstance.h"
#include "app/shell/updates/UpdateArchive.h"
#include "app/shell/updates/UpdateSignature.h"
#include "core/JSONWriter.h"
#include "core/AtomicFile.h"

namespace Orvanta {

Q_LOGGING_CATEGORY(updaterLog, "orvanta.updates")

namespace {

constexpr qint64 maximumFeedBytes = 64 * 1024;
// 2 GiB. It bounds the length a feed may announce and also the download itself when the feed
// announces none.
constexpr std::uint64_t maximumArchiveBytes = 2ull << 30;
// Qt applies a transfer timeout to a stretch without progress, not to the whole transfer, so a
// slow feed that keeps arriving is not cut off.
constexpr int feedTimeoutMs = 30'000;
constexpr int downloadStallTimeoutMs = 60'000;

QString text(const char* message) { return QCoreApplication::translate("SoftwareUpdater", message); }

SoftwareUpdaterError feedError() { return {feedErrorCode, text("The update feed could not be read.")}; }

std::atomic<bool>& loopbackAllowed() {
  static std::atomic<bool> allowed{false};
  return allowed;
}

// Judges the host as written and makes no name lookup.
bool isLoopbackHost(const QString& host) {
  const QString name = host.toLower();
  if (name == u"localhost" || name.endsWith(u".localhost")) return true;
  const QHostAddress address(host);
  return !address.isNull() && address.isLoopback();
}

// https on a host that is not this machine (unless a test allows it).
bool isHTTPS(const QUrl& url) {
  if (!url.isValid() || url.scheme() != u"https" || url.host().isEmpty()) return false;
  return loopbackAllowed() || !isLoopbackHost(url.host());
}

// Dotted whole numbers ("1.4", "2.0.10"); none for anything else.
std::optional<std::vector<std::uint32_t>> versionParts(const QString& version) {
  const QStringList parts = version.split(u'.');
  if (parts.isEmpty() || parts.size() > 4) return std::nullopt;
  std::vector<std::uint32_t> numbers;
  for (const QString& part : parts) {
    // Nine digits at most keeps a part within 32 bits: 999999999 fits, so toUInt() below cannot
    // overflow. An empty part, as in "1..2" or "1.", is refused as well.
    if (part.isEmpty() || part.size() > 9) return std::nullopt;
    for (QChar c : part) {
      if (c < u'0' || c > u'9') return std::nullopt;
    }
    numbers.push_back(part.toUInt());
  }
  while (numbers.size() > 1 && numbers.back() == 0) numbers.pop_back();
  // Trailing zeros have been dropped, except for a lone one: "1.4.0" and "1.4" both give {1, 4},
  // and "0.0" gives {0}. Otherwise the comparison in isNewer() would rank 1.4.0 above 1.4, because
  // a longer vector wins when the shorter is its prefix.
  return numbers;
}

// Strict about what it uses: a known key with the wrong type rejects the whole feed, while unknown
// keys are ignored. Text that does not parse becomes a null value and fails the object test.
std::optional<SoftwareUpdateItem> parseFeed(const QByteArray& data) {
  const auto json =
      KestrelwoodCore::parseJSON(std::string_view(data.constData(), static_cast<std::size_t>(data.size())))
          .value_or(nlohmann::json());
  if (!json.is_object()) return std::nullopt;
  SoftwareUpdateItem item;
  const auto version = json.find("version");
  if (version == json.end() || !version->is_string()) return std::nullopt;
  item.displayVersion = QString::fromStdString(version->get<std::string>());
  if (!versionParts(item.displayVersion)) return std::nullopt;
  if (const auto archive = json.find("archive"); archive != json.end()) {
    if (!archive->is_string()) return std::nullopt;
    const QUrl url(QString::fromStdString(archive->get<std::string>()), QUrl::StrictMode);
    // The archive is code: it comes over https like the feed.
    if (!isHTTPS(url)) return std::nullopt;
    // A signature is required as soon as there is an archive. Without an archive it is not read,
    // and the item stays information-only.
    const auto signature = json.find("signature");
    if (signature == json.end() || !signature->is_string()) return std::nullopt;
    item.archiveURL = url;
    item.signature = QByteArray::fromStdString(signature->get<std::string>());
  }
  if (const auto length = json.find("length"); length != json.end()) {
    // Negative and fractional numbers are refused here. An explicit 0 passes and means the same as
    // no length at all.
    if (!length->is_number_unsigned()) return std::nullopt;
    item.length = length->get<std::uint64_t>();
    if (item.length > maximumArchiveBytes) return std::nullopt;
  }
  if (const auto link = json.find("informationURL"); link != json.end()) {
    if (!link->is_string()) return std::nullopt;
    const QUrl url(QString::fromStdString(link->get<std::string>()), QUrl::StrictMode);
    // Plain http is accepted because this is only a link to information. An address with another
    // scheme is dropped without rejecting the feed.
    if (url.isValid() && (url.scheme() == u"https" || url.scheme() == u"http")) item.informationURL = url;
  }
  return item;
}

// Compares number by number, so 1.10 is newer than 1.9 and 1.4.1 newer than 1.4; equal versions
// are not newer. A current version that cannot be parsed counts as 0, so any readable version
// other than zero is then offered.
bool isNewer(const QString& offered, const QString& current) {
  const auto a = versionParts(offered);
  if (!a) return false;
  const auto b = versionParts(current).value_or(std::vector<std::uint32_t>{0});
  return *a > b;
}

// Swaps the two folders in one step; where the file system cannot, moves the
// installed one aside first and puts it back when the second move fails.
std::error_code exchangeFolders(const std::filesystem::path& staged, const std::filesystem::path& installed,
                                const std::filesystem::path& asideName) {
  // Both folders must exist for an exchange. Afterwards the old version lies at the staged path,
  // and at no moment is the install path empty.
  if (::renameat2(AT_FDCWD, staged.c_str(), AT_FDCWD, installed.c_str(), RENAME_EXCHANGE) == 0) return {};
  const int exchangeError = errno;
  // Only these errors say that the exchange itself is unsupported. Others, such as a denied
  // permission, would hit plain renames too, so they are reported with nothing moved.
  if (exchangeError != EINVAL && exchangeError != ENOSYS && exchangeError != ENOTSUP) {
    return {exchangeError, std::generic_category()};
  }
  if (::rename(installed.c_str(), asideName.c_str()) != 0) return {errno, std::generic_category()};
  if (::rename(staged.c_str(), installed.c_str()) != 0) {
    // Saved before moving the old folder back, since that call may overwrite errno.
    const int moveError = errno;
    ::rename(asideName.c_str(), installed.c_str());
    return {moveError, std::generic_category()};
  }
  // The new version is already in place, so a failure here does not undo the installation. It only
  // leaves the old folder under its aside name, which install() puts inside the staging folder,
  // where removeStaged() deletes it too.
  std::error_code ignored;
  std::filesystem::rename(asideName, staged, ignored);
  return {};
}

bool defaultRelaunch(const std::filesystem::path& executable) {
  // The new process waits for this one's instance lock: it reads the settings
  // only after this process has written them for the last time.
  if (!startRelaunchedInstance(QString::fromStdString(executable.string()))) return false;
  // Queued, not called directly, so that install() and its callers return before the application
  // quits.
  QTimer::singleShot(0, qApp, &QCoreApplication::quit);
  return true;
}

}  // namespace

void allowLoopbackUpdateHostsForTesting(bool allowed) { loopbackAllowed() = allowed; }

// State of one check, from the feed request to finish(). Only one exists at a time.
struct SoftwareUpdater::Session {
  std::uint64_t id = 0;
  CheckKind kind = CheckKind::user;
  SoftwareUpdateItem item;
  // Set only while a request is under way. The feed and the archive use it in turn.
  QPointer<QNetworkReply> reply;
  std::filesystem::path stagingFolder;
  std::unique_ptr<QFile> download;
  // The Content-Length of the archive's response; 0 while unknown. The length from the feed is
  // kept separately in the item, and the download must match both when both are known.
  std::uint64_t expectedBytes = 0;
  std::uint64_t receivedBytes = 0;
  // Tells downloadEnded() that the transfer was aborted for its size, so that it can give that
  // reason.
  bool overLength = false;
  // The folder to swap in: the unpacked root or the single folder inside it. Set once the
  // application has been found there.
  std::filesystem::path stagedRoot;
};

SoftwareUpdater::SoftwareUpdater(SoftwareUpdaterConfiguration configuration, SoftwareUpdaterClient& client,
                                 QObject* parent)
    : QObject(parent),
      relaunch(defaultRelaunch),
      configuration_(std::move(configuration)),
      client_(client),
      automaticallyChecks_(configuration_.automaticallyChecks) {
  // Only the interval is set here; start() or the setter runs the timer. The first automatic check
  // therefore comes one full interval after that, not at once.
  automaticChecks_.setInterval(configuration_.automaticCheckInterval);
  connect(&automaticChecks_, &QTimer::timeout, this, &SoftwareUpdater::checkForUpdatesInBackground);
  // Redirects are followed, but never from https down to http.
  network_.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

SoftwareUpdater::~SoftwareUpdater() {
  if (session_ && session_->reply) {
    // Aborting a reply can emit finished at once. The handlers are cut off first so that none runs
    // on an object being destroyed.
    QObject::disconnect(session_->reply, nullptr, this, nullptr);
    abortIfRunning(*session_->reply);
  }
  removeStaged();
}

std::expected<void, SoftwareUpdaterError> SoftwareUpdater::start() {
  // A repeated call succeeds without new checks. A failed one has changed nothing, so start() may
  // be tried again.
  if (started_) return {};
  if (!isHTTPS(configuration_.feedURL)) {
    return std::unexpected(SoftwareUpdaterError{configurationErrorCode, text("The update feed must use https on a public host.")});
  }
  const auto key = updateSigningPublicKey(configuration_.publicKey);
  if (!key) {
    return std::unexpected(SoftwareUpdaterError{
        configurationErrorCode, text("The update-signing key is not a valid Ed25519 public key.")});
  }
  std::error_code error;
  // The link itself is examined, not its target. An install folder that is a symbolic link is
  // refused, since the later rename would move the link and not the folder.
  if (!std::filesystem::is_directory(std::filesystem::symlink_status(configuration_.installFolder, error))) {
    return std::unexpected(
        SoftwareUpdaterError{configurationErrorCode, text("The application's install folder could not be found.")});
  }
  publicKey_ = *key;
  started_ = true;
  if (automaticallyChecks_) automaticChecks_.start();
  Q_EMIT canCheckForUpdatesChanged();
  return {};
}

bool SoftwareUpdater::canCheckForUpdates() const { return started_ && !session_; }

void SoftwareUpdater::setAutomaticallyChecksForUpdates(bool value) {
  if (value == automaticallyChecks_) return;
  automaticallyChecks_ = value;
  // Before start() the value is only remembered, and start() reads it.
  if (value && started_) {
    automaticChecks_.start();
  } else {
    automaticChecks_.stop();
  }
  Q_EMIT automaticallyChecksForUpdatesChanged();
}

void SoftwareUpdater::checkForUpdates() { beginCheck(CheckKind::user); }

void SoftwareUpdater::checkForUpdatesInBackground() { beginCheck(CheckKind::background); }

// A call while a session exists is dropped, not queued, even when the user asks during a
// background check.
void SoftwareUpdater::beginCheck(CheckKind kind) {
  if (!canCheckForUpdates()) return;
  session_ = std::make_unique<Session>();
  // Ids are not reused, so an answer kept from an earlier session cannot match a later one.
  session_->id = nextSessionID_++;
  session_->kind = kind;
  Q_EMIT canCheckForUpdatesChanged();
  if (kind == CheckKind::user) client_.userCheckStarted();
  QNetworkRequest request(configuration_.feedURL);
  request.setTransferTimeout(feedTimeoutMs);
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  QNetworkReply* reply = network_.get(request);
  session_->reply = reply;
  const std::uint64_t id = session_->id;
  // Stops an oversized feed while it is still arriving. The abort leads to finished, and
  // feedArrived() then handles it as a failure.
  connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
    if (received > maximumFeedBytes) reply->abort();
  });
  connect(reply, &QNetworkReply::finished, this, [this, reply, id] {
    // Done before the id test, so the reply is released even when its session is already over.
    reply->deleteLater();
    if (session_ && session_->id == id) feedArrived(reply);
  });
}

void SoftwareUpdater::feedArrived(QNetworkReply* reply) {
  // The reply has finished and its handler has scheduled its deletion, so finish() must not find
  // it and abort it.
  session_->reply = nullptr;
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  const QByteArray body = reply->readAll();
  if (reply->error() != QNetworkReply::NoError || status != 200 || body.size() > maximumFeedBytes) {
    // Qt numbers its errors in ranges: values up to UnknownNetworkError concern the connection
    // itself, while proxy, content and server errors lie above. Cancellation falls in the lower
    // range too and is excluded by name.
    qCInfo(updaterLog) << "feed request failed:" << reply->errorString();
    // No server answered (offline, refused, timed out): that is the reason to
    // give, in the words a web request's failure uses everywhere.
    const bool unanswered = status == 0 && reply->error() != QNetworkReply::OperationCanceledError &&
                            reply->error() > QNetworkReply::NoError &&
                            reply->error() <= QNetworkReply::UnknownNetworkError;
    fail(unanswered ? SoftwareUpdaterError{feedErrorCode,
                                           text(message(networkFailureKind(reply->error())).data())}
                    : feedError(),
         session_->kind == CheckKind::user);
    return;
  }
  const auto item = parseFeed(body);
  if (!item) {
    fail(feedError(), session_->kind == CheckKind::user);
    return;
  }
  if (!isNewer(item->displayVersion, configuration_.currentVersion)) {
    // Being up to date is reported as an error value with its own code. checkFinished() receives
    // it for background checks too, while noUpdateFound() is kept for the user's.
    const SoftwareUpdaterError none{
        noUpdateFoundErrorCode,
        text("You’re up to date: version %1 is the newest available.").arg(configuration_.currentVersion)};
    if (session_->kind == CheckKind::user) client_.noUpdateFound(none);
    finish(none);
    return;
  }
  session_->item = *item;
  client_.validUpdateFound(*item);
  // The client may answer inside this call, which can start the download or end the session.
  // Nothing may use the session after it.
  client_.updateFound(*item, SoftwareUpdateStage::notDownloaded, replyFor(&SoftwareUpdater::answerFound));
}

// Builds the one-shot answer given to the client. It may be kept for as long as the client likes:
// a second call, a destroyed updater and a finished session each make it do nothing.
SoftwareUpdateReply SoftwareUpdater::replyFor(void (SoftwareUpdater::*answer)(std::uint64_t, SoftwareUpdateChoice)) {
  QPointer<SoftwareUpdater> self(this);
  const std::uint64_t id = session_->id;
  // Shared, because copies of a std::function would otherwise each have a flag of their own. It is
  // set before the handler runs, so a nested call is ignored too.
  auto used = std::make_shared<bool>(false);
  return [self, id, used, answer](SoftwareUpdateChoice choice) {
    if (*used || !self) return;
    *used = true;
    (self.data()->*answer)(id, choice);
  };
}

void SoftwareUpdater::answerFound(std::uint64_t sessionID, SoftwareUpdateChoice choice) {
  if (!session_ || session_->id != sessionID) return;
  // An information-only item has no archive to fetch, so either answer closes the session.
  if (choice == SoftwareUpdateChoice::dismiss || session_->item.isInformationOnly()) {
    client_.installationDismissed();
    finish(std::nullopt);
    return;
  }
  startDownload();
}

void SoftwareUpdater::startDownload() {
  const auto& install = configuration_.installFolder;
  // Beside the install folder, so that the final rename stays on one file system.
  const QString pattern = QString::fromStdString(
      (install.parent_path() / ("." + install.filename().string() + "-update-XXXXXX")).string());
  // For /opt/Orvanta the template is /opt/.Orvanta-update-XXXXXX, and Qt replaces the X's to get a
  // unique name.
  QTemporaryDir staging(pattern);
  if (!staging.isValid()) {
    const SoftwareUpdaterError error{downloadErrorCode, text("There is no room beside the install folder.")};
    client_.downloadFailed(session_->item, error);
    fail(error, true);
    return;
  }
  // The folder must outlive this function. From here on removeStaged() is responsible for deleting
  // it.
  staging.setAutoRemove(false);
  session_->stagingFolder = staging.path().toStdString();
  session_->download = std::make_unique<QFile>(QString::fromStdString((session_->stagingFolder / "archive").string()));
  // NewOnly makes the open fail if the file already exists, so nothing is overwritten.
  if (!session_->download->open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
    const SoftwareUpdaterError error{downloadErrorCode, session_->download->errorString()};
    client_.downloadFailed(session_->item, error);
    fail(error, true);
    return;
  }
  client_.downloadWillStart(session_->item);
  client_.downloadStarted();
  // Client code has just run, so the session is tested again before use. The same test follows
  // other client calls below.
  if (!session_) return;
  QNetworkRequest request(*session_->item.archiveURL);
  request.setTransferTimeout(downloadStallTimeoutMs);
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  QNetworkReply* reply = network_.get(request);
  session_->reply = reply;
  const std::uint64_t id = session_->id;
  connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply, id] {
    if (!session_ || session_->id != id) return;
    const qlonglong length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    // The first positive length is kept and reported once. A missing header reads as 0 and leaves
    // the length unknown.
    if (length > 0 && session_->expectedBytes == 0) {
      session_->expectedBytes = static_cast<std::uint64_t>(length);
      client_.downloadLengthKnown(session_->expectedBytes);
    }
  });
  connect(reply, &QNetworkReply::readyRead, this, [this, id] {
    if (session_ && session_->id == id) downloadReadable();
  });
  connect(reply, &QNetworkReply::finished, this, [this, reply, id] {
    reply->deleteLater();
    if (session_ && session_->id == id) downloadEnded();
  });
}

void SoftwareUpdater::downloadReadable() {
  QNetworkReply* reply = session_->reply;
  if (!reply) return;
  const QByteArray chunk = reply->readAll();
  if (chunk.isEmpty()) return;
  // The feed's length is the limit when given. With a length of 1000 and 900 bytes received, a
  // chunk of 200 makes 1100 and stops the download before that chunk is written.
  const std::uint64_t limit = session_->item.length > 0 ? session_->item.length : maximumArchiveBytes;
  if (session_->receivedBytes + static_cast<std::uint64_t>(chunk.size()) > limit) {
    // Set before the abort, because abort() can run downloadEnded() before it returns. That may
    // also end the session, so nothing is touched afterwards.
    session_->overLength = true;
    reply->abort();
    return;
  }
  // A short write, for example on a full disk, ends the download, since the file would no longer
  // match what was received.
  if (session_->download->write(chunk) != chunk.size()) {
    reply->abort();
    return;
  }
  session_->receivedBytes += static_cast<std::uint64_t>(chunk.size());
  client_.downloadReceived(static_cast<std::uint64_t>(chunk.size()));
}

void SoftwareUpdater::downloadEnded() {
  QNetworkReply* reply = session_->reply;
  // Takes in the bytes still buffered in the reply. It must come before the pointer is cleared, as
  // downloadReadable() reads through it.
  if (reply) downloadReadable();
  session_->reply = nullptr;
  const int status = reply ? reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : 0;
  // Buffered data may fail to reach the disk only now, so the result is kept and counts as a
  // download failure.
  const bool flushed = session_->download->flush();
  session_->download->close();
  const std::uint64_t received = session_->receivedBytes;
  // Each known length must match exactly. With a header of 5000, 4999 bytes fail; with neither
  // length known, anything but an empty file passes.
  const bool complete = (session_->expectedBytes == 0 || received == session_->expectedBytes) &&
                        (session_->item.length == 0 || received == session_->item.length) && received > 0;
  if (!reply || reply->error() != QNetworkReply::NoError || status != 200 || !flushed || session_->overLength ||
      !complete) {
    const SoftwareUpdaterError error{downloadErrorCode,
                                     session_->overLength || !complete
                                         ? text("The download was incomplete or larger than announced.")
                                         : text("The update could not be downloaded.")};
    client_.downloadFailed(session_->item, error);
    if (session_) fail(error, true);
    return;
  }
  client_.downloadFinished(session_->item);
  if (session_) prepareDownloaded();
}

void SoftwareUpdater::prepareDownloaded() {
  client_.extractionStarted();
  if (!session_) return;
  // Nothing is unpacked before the signature holds.
  {
    // Mapped, so that a large archive need not be copied into memory. A failed open or map leaves
    // a null pointer and counts as an invalid signature. The block's end closes the file and drops
    // the mapping before unpacking starts.
    QFile archive(session_->download->fileName());
    const bool opened = archive.open(QIODevice::ReadOnly);
    uchar* bytes = opened ? archive.map(0, archive.size()) : nullptr;
    const bool valid = bytes && updateSignatureIsValid(publicKey_, session_->item.signature,
                                                       reinterpret_cast<const char*>(bytes), archive.size());
    if (!valid) {
      fail({signatureErrorCode, text("The update is not signed with the update-signing key.")}, true);
      return;
    }
  }
  const auto root = session_->stagingFolder / "root";
  std::error_code error;
  // Creates a fresh folder for the owner alone. One that already exists is an error, so the
  // archive is not unpacked over other files.
  if (::mkdir(root.c_str(), 0700) != 0) error = std::error_code(errno, std::generic_category());
  if (error) {
    fail({unpackErrorCode, text("The update could not be unpacked.")}, true);
    return;
  }
  if (auto unpacked = unpackUpdateArchive(session_->download->fileName().toStdString(), root); !unpacked) {
    fail({unpackErrorCode, unpacked.error()}, true);
    return;
  }
  // The archive is no longer needed. A failure is ignored, since removeStaged() later deletes the
  // whole folder.
  std::filesystem::remove(session_->download->fileName().toStdString(), error);
  // An archive may hold the install folder itself or its contents.
  std::filesystem::path staged = root;
  // With the default executable, an archive holding bin/Orvanta uses the root itself. One holding
  // Orvanta/bin/Orvanta has a single entry, root/Orvanta, and that becomes the staged folder. Any
  // other layout keeps the root and fails the test below.
  if (!std::filesystem::exists(std::filesystem::symlink_status(root / configuration_.executable, error))) {
    std::vector<std::filesystem::path> entries;
    for (const auto& entry : std::filesystem::directory_iterator(root, error)) entries.push_back(entry.path());
    if (entries.size() == 1 && std::filesystem::is_directory(std::filesystem::symlink_status(entries[0], error))) {
      staged = entries[0];
    }
  }
  const auto executable = std::filesystem::symlink_status(staged / configuration_.executable, error);
  // The executable must be a regular file, not a symbolic link, and its owner must be allowed to
  // run it. Otherwise the swap would replace a working application with one that cannot start.
  if (!std::filesystem::is_regular_file(executable) ||
      (executable.permissions() & std::filesystem::perms::owner_exec) == std::filesystem::perms::none) {
    fail({unpackErrorCode, text("The update does not hold the application.")}, true);
    return;
  }
  session_->stagedRoot = staged;
  client_.readyToInstall(replyFor(&SoftwareUpdater::answerReady));
}

void SoftwareUpdater::answerReady(std::uint64_t sessionID, SoftwareUpdateChoice choice) {
  if (!session_ || session_->id != sessionID) return;
  if (choice == SoftwareUpdateChoice::dismiss) {
    removeStaged();
    client_.installationDismissed();
    finish(std::nullopt);
    return;
  }
  install();
}

void SoftwareUpdater::install() {
  client_.installing();
  if (!session_) return;
  const auto& installed = configuration_.installFolder;
  // The aside name lies in the staging folder, which is beside the install folder, so the
  // fallback's renames stay on one file system and the cleanup covers it.
  if (const auto error = exchangeFolders(session_->stagedRoot, installed, session_->stagingFolder / "previous")) {
    fail({installErrorCode, text("The update could not be installed: %1").arg(QString::fromStdString(error.message()))},
         true);
    return;
  }
  // The previous version now sits where the new one was staged.
  removeStaged();
  const auto executable = installed / configuration_.executable;
  // Comes before the relaunch, since the default one queues this process's exit: the client hears
  // of the end first. A relaunch that fails is only logged, because the new version is already
  // installed.
  finish(std::nullopt);
  if (relaunch && !relaunch(executable)) qCWarning(updaterLog) << "the updated application did not start";
}

// Deletes the staged files before the client hears of the error. With tellClient false only
// updaterError() is skipped; checkFinished() still receives the error.
void SoftwareUpdater::fail(const SoftwareUpdaterError& error, bool tellClient) {
  qCInfo(updaterLog) << "update stopped:" << error.message;
  removeStaged();
  if (tellClient) client_.updaterError(error);
  finish(error);
}

void SoftwareUpdater::finish(const std::optional<SoftwareUpdaterError>& error) {
  // A second call does nothing, so checkFinished() is sent once for each session.
  if (!session_) return;
  // The reply is taken out of the session and disconnected before the abort, whose finished signal
  // would otherwise lead back into the handlers.
  if (QPointer<QNetworkReply> reply = std::exchange(session_->reply, nullptr)) {
    QObject::disconnect(reply, nullptr, this, nullptr);
    abortIfRunning(*reply);
    reply->deleteLater();
  }
  removeStaged();
  // Reset before the signal and the client call, so that either may start a new check from there.
  session_.reset();
  Q_EMIT canCheckForUpdatesChanged();
  client_.checkFinished(error);
}

// May be called repeatedly: the cleared path turns later calls into no-ops. After a successful
// swap, what it deletes is the previous version. A deletion error is ignored and can leave the
// folder behind.
void SoftwareUpdater::removeStaged() {
  if (!session_ || session_->stagingFolder.empty()) return;
  if (session_->download) session_->download->close();
  std::error_code error;
  std::filesystem::remove_all(session_->stagingFolder, error);
  session_->stagingFolder.clear();
  session_->stagedRoot.clear();
}

}  // namespace Orvanta
