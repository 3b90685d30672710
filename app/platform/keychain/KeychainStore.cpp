// gio before Qt: its headers name a member "signals", which Qt defines away.
#include <gio/gio.h>

#include "app/platform/keychain/KeychainStore.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QLoggingCategory>
#include <QDBusReply>
#include <QStringDecoder>

#include <qt6keychain/keychain.h>


#include <QFuture>
#include <QPromise>
#include <QThread>
#include <QThreadPool>

#include <qcoro/qcorodbuspendingcall.h>
#include <qcoro/qcorofuture.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <utility>

#include "app/platform/runtime/RuntimeLibrary.h"

namespace Orvanta {

namespace {

Q_LOGGING_CATEGORY(keychainLog, "orvanta.keychain")

const QString secretServiceName = QStringLiteral("org.freedesktop.secrets");

// qtkeychain answers a missing Secret Service with a generic error, so the
// bus is asked first: an unreachable keyring gets its own clear message.
// Both questions are awaited, never waited for.
QCoro::Task<bool> secretServiceReachable() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) co_return false;
  const QString busService = QStringLiteral("org.freedesktop.DBus");
  const QString busPath = QStringLiteral("/org/freedesktop/DBus");
  auto owned = bus.asyncCall(QDBusMessage::createMethodCall(busService, busPath, busService,
                                                            QStringLiteral("NameHasOwner"))
                                 << secretServiceName);
  const QDBusReply<bool> hasOwner = co_await std::move(owned);
  if (hasOwner.isValid() && hasOwner.value()) co_return true;
  auto listing = bus.asyncCall(
      QDBusMessage::createMethodCall(busService, busPath, busService, QStringLiteral("ListActivatableNames")));
  const QDBusReply<QStringList> activatable = co_await std::move(listing);
  co_return activatable.isValid() && activatable.value().contains(secretServiceName);
}

KeychainError keychainError(QKeychain::Error error) {
  switch (error) {
    case QKeychain::NoBackendAvailable: return KeychainError::unavailable;
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser: return KeychainError::accessDenied;
    default: return KeychainError::failed;
  }
}

enum class JobKind { read, write, remove };

#define ORVANTA_KEYCHAIN_GIO_FUNCTIONS(X) \
  X(g_bus_get_sync)                      \
  X(g_dbus_connection_set_exit_on_close)

ORVANTA_RUNTIME_FUNCTIONS(KeychainGioFunctions, loadedKeychainGio, "libgio-2.0.so.0", ORVANTA_KEYCHAIN_GIO_FUNCTIONS)

// The Secret Service library talks over GLib's shared session connection,
// which by default raises SIGTERM in the process when the bus closes, from
// the thread whose loop sees it. The application decides itself what a lost
// bus means. Called on the keychain thread after a job, when the library
// (and with it gio) is loaded and the connection made.
void keepRunningWhenTheBusCloses() {
  const KeychainGioFunctions* functions = loadedKeychainGio();
  if (functions == nullptr) return;
  GDBusConnection* bus = functions->g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (bus == nullptr) return;
  functions->g_dbus_connection_set_exit_on_close(bus, FALSE);
  g_object_unref(bus);
}

// What a finished job leaves for its caller.
struct JobAnswer {
  QKeychain::Error error = QKeychain::OtherError;
  QString errorString;
  QString secret;
  QByteArray bytes;  // the read item as stored
};

// The caller's side of one job. Every path answers exactly once: a job
// dropped unstarted or unfinished (the thread stopped) answers OtherError,
// so no caller awaits a future without a result.
class PendingAnswer {
 public:
  PendingAnswer() { promise_.start(); }
  ~PendingAnswer() { answer(JobAnswer{}); }
  PendingAnswer(const PendingAnswer&) = delete;
  PendingAnswer& operator=(const PendingAnswer&) = delete;

  QFuture<JobAnswer> future() { return promise_.future(); }
  void answer(JobAnswer answer) {
    if (answered_.exchange(true)) return;
    promise_.addResult(std::move(answer));
    promise_.finish();
  }

 private:
  QPromise<JobAnswer> promise_;
  std::atomic<bool> answered_{false};
};

// qtkeychain opens the Secret Service library and looks up its symbols as a
// job starts, each under the dynamic loader's lock, which another thread's
// library load (the OpenGL driver's) holds for seconds; and its job queue
// belongs to the thread that started the first job. So every job of the
// process is made, started and freed on this one thread, itself made and
// started on a pool worker; callers only await the answer.
class KeychainThread {
 public:
  // Null once the application has gone.
  static KeychainThread* shared() {
    KeychainThread& keychain = instance();
    std::lock_guard guard(keychain.lock_);
    return keychain.jobs_ != nullptr ? &keychain : nullptr;
  }

  void run(JobKind kind, KeychainItem item, QString secret, std::shared_ptr<PendingAnswer> pending) {
    std::lock_guard guard(lock_);
    if (jobs_ == nullptr) return;
    QMetaObject::invokeMethod(
        jobs_,
        [jobs = jobs_, kind, item = std::move(item), secret = std::move(secret), pending = std::move(pending)] {
          start(jobs, kind, item, secret, pending);
        },
        Qt::QueuedConnection);
  }

 private:
  KeychainThread() {
    thread_.setObjectName(QStringLiteral("keychain"));
    jobs_ = new QObject;
    jobs_->moveToThread(&thread_);
    thread_.start();
    qAddPostRoutine([] { instance().stop(); });
  }

  // Kept for the process: qtkeychain's queue stays on the first thread.
  static KeychainThread& instance() {
    static KeychainThread* const made = new KeychainThread;
    return *made;
  }

  // At the application's end: a running job is dropped and answers failure.
  void stop() {
    QObject* jobs = nullptr;
    {
      std::lock_guard guard(lock_);
      std::swap(jobs, jobs_);
    }
    thread_.quit();
    thread_.wait();
    delete jobs;
  }

  static QKeychain::Job* make(JobKind kind, const QString& service, QObject* parent) {
    switch (kind) {
      case JobKind::read: return new QKeychain::ReadPasswordJob(service, parent);
      case JobKind::write: return new QKeychain::WritePasswordJob(service, parent);
      case JobKind::remove: return new QKeychain::DeletePasswordJob(service, parent);
    }
    return nullptr;
  }

  // On the keychain thread. The plain-file fallback stays off, so a missing
  // backend is an error, never a file.
  static void start(QObject* jobs, JobKind kind, const KeychainItem& item, const QString& secret,
                    const std::shared_ptr<PendingAnswer>& pending) {
    QKeychain::Job* job = make(kind, item.service, jobs);
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(item.account);
    if (kind == JobKind::write) static_cast<QKeychain::WritePasswordJob*>(job)->setTextData(secret);
    QObject::connect(job, &QKeychain::Job::finished, jobs, [job, kind, service = item.service, pending] {
      JobAnswer answer{job->error(), job->errorString(), {}};
      if (kind == JobKind::read) {
        answer.secret = static_cast<QKeychain::ReadPasswordJob*>(job)->textData();
        answer.bytes = static_cast<QKeychain::ReadPasswordJob*>(job)->binaryData();
      }
      if (answer.error != QKeychain::NoError && answer.error != QKeychain::EntryNotFound) {
        // The keyring's own text names no secret.
        qCWarning(keychainLog) << "keyring request for" << service << "failed:" << answer.errorString;
      }
      keepRunningWhenTheBusCloses();
      pending->answer(std::move(answer));
      // Freed from the event loop, never inside its own signal.
      job->deleteLater();
    });
    job->start();
  }

  std::mutex lock_;
  QThread thread_;
  QObject* jobs_ = nullptr;  // on thread_; parent of the running jobs
};

// Resumes the caller on its own thread once the keychain thread's job has
// finished; the caller's event loop runs on meanwhile.
QCoro::Task<JobAnswer> runJob(JobKind kind, KeychainItem item, QString secret = {}) {
  if (QCoreApplication::instance() == nullptr) co_return JobAnswer{};
  auto pending = std::make_shared<PendingAnswer>();
  QFuture<JobAnswer> answered = pending->future();
  // The thread is made on a worker: making one waits on the loader's locks
  // too.
  QThreadPool::globalInstance()->start(
      [kind, item = std::move(item), secret = std::move(secret), pending = std::move(pending)]() mutable {
        if (KeychainThread* keychain = KeychainThread::shared()) {
          keychain->run(kind, std::move(item), std::move(secret), std::move(pending));
        }
      });
  co_return co_await answered;
}

class SecretServiceKeychainStore final : public KeychainStore {
 public:
  QCoro::Task<std::expected<std::optional<QString>, KeychainError>> readSecretAsync(KeychainItem item) override {
    auto reaching = secretServiceReachable();
    if (!co_await std::move(reaching)) co_return std::unexpected(KeychainError::unavailable);
    auto running = runJob(JobKind::read, std::move(item));
    const JobAnswer answer = co_await std::move(running);
    if (answer.error == QKeychain::EntryNotFound) co_return std::optional<QString>();
    if (answer.error != QKeychain::NoError) co_return std::unexpected(keychainError(answer.error));
    co_return std::optional<QString>(answer.secret);
  }

  QCoro::Task<std::expected<std::optional<std::string>, KeychainError>> readSecretBytesAsync(
      KeychainItem item) override {
    auto reaching = secretServiceReachable();
    if (!co_await std::move(reaching)) co_return std::unexpected(KeychainError::unavailable);
    auto running = runJob(JobKind::read, std::move(item));
    const JobAnswer answer = co_await std::move(running);
    if (answer.error == QKeychain::EntryNotFound) co_return std::optional<std::string>();
    if (answer.error != QKeychain::NoError) co_return std::unexpected(keychainError(answer.error));
    co_return std::optional<std::string>(answer.bytes.toStdString());
  }

  QCoro::Task<std::expected<void, KeychainError>> saveSecretAsync(KeychainItem item, QString secret) override {
    auto reaching = secretServiceReachable();
    if (!co_await std::move(reaching)) co_return std::unexpected(KeychainError::unavailable);
    auto running = runJob(JobKind::write, std::move(item), std::move(secret));
    const JobAnswer answer = co_await std::move(running);
    if (answer.error != QKeychain::NoError) co_return std::unexpected(keychainError(answer.error));
    co_return std::expected<void, KeychainError>{};
  }

  QCoro::Task<std::expected<void, KeychainError>> deleteSecretAsync(KeychainItem item) override {
    auto reaching = secretServiceReachable();
    if (!co_await std::move(reaching)) co_return std::unexpected(KeychainError::unavailable);
    auto running = runJob(JobKind::remove, std::move(item));
    const JobAnswer answer = co_await std::move(running);
    if (answer.error != QKeychain::NoError && answer.error != QKeychain::EntryNotFound) {
      co_return std::unexpected(keychainError(answer.error));
    }
    co_return std::expected<void, KeychainError>{};
  }
};

}  // namespace

std::string_view message(KeychainError error) {
  switch (error) {
    case KeychainError::unavailable:
      return "No keyring is available. Start the desktop's keyring service (Secret Service) and try again.";
    case KeychainError::accessDenied: return "Access to the keyring was denied.";
    case KeychainError::failed: return "The keyring could not complete the request.";
  }
  return {};
}

QCoro::Task<std::expected<std::optional<std::string>, KeychainError>> KeychainStore::readSecretBytesAsync(
    KeychainItem item) {
  auto reading = readSecretAsync(std::move(item));
  auto secret = co_await std::move(reading);
  if (!secret) co_return std::unexpected(secret.error());
  if (!*secret) co_return std::optional<std::string>();
  co_return std::optional<std::string>((*secret)->toStdString());
}

QCoro::Task<std::expected<std::optional<QString>, KeychainError>> KeychainStore::readSecretTextAsync(
    KeychainItem item) {
  auto reading = readSecretBytesAsync(std::move(item));
  auto bytes = co_await std::move(reading);
  if (!bytes) co_return std::unexpected(bytes.error());
  if (!*bytes) co_return std::optional<QString>();
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = decoder.decode(QByteArrayView(**bytes));
  if (decoder.hasError()) co_return std::unexpected(KeychainError::failed);
  co_return std::optional<QString>(std::move(text));
}

QCoro::Task<bool> KeychainStore::containsSecretAsync(KeychainItem item) {
  auto reading = readSecretTextAsync(std::move(item));
  const auto secret = co_await std::move(reading);
  co_return secret.has_value() && secret->has_value();
}

std::shared_ptr<KeychainStore> makeSecretServiceKeychainStore() {
  return std::make_shared<SecretServiceKeychainStore>();
}

}  // namespace Orvanta
