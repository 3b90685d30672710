#include "app/platform/KeychainStore.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QDBusReply>

#include <qt6keychain/keychain.h>

#include <qcoro/qcorosignal.h>

#include <memory>

namespace Orvanta {

namespace {

Q_LOGGING_CATEGORY(keychainLog, "orvanta.keychain")

const QString secretServiceName = QStringLiteral("org.freedesktop.secrets");

// qtkeychain answers a missing Secret Service with a generic error, so the
// bus is asked first: an unreachable keyring gets its own clear message.
bool secretServiceReachable() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected() || bus.interface() == nullptr) return false;
  if (bus.interface()->isServiceRegistered(secretServiceName).value()) return true;
  const QDBusReply<QStringList> activatable =
      bus.interface()->call(QStringLiteral("ListActivatableNames"));
  return activatable.isValid() && activatable.value().contains(secretServiceName);
}

KeychainError keychainError(QKeychain::Error error) {
  switch (error) {
    case QKeychain::NoBackendAvailable: return KeychainError::unavailable;
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser: return KeychainError::accessDenied;
    default: return KeychainError::failed;
  }
}

// The job's settings: the plain-file fallback stays off, so a missing
// backend is an error, never a file.
void prepare(QKeychain::Job& job, const KeychainItem& item) {
  job.setAutoDelete(false);
  job.setInsecureFallback(false);
  job.setKey(item.account);
}

QKeychain::Error finished(const QKeychain::Job& job, const KeychainItem& item) {
  if (job.error() != QKeychain::NoError && job.error() != QKeychain::EntryNotFound) {
    // The keyring's own text names no secret.
    qCWarning(keychainLog) << "keyring request for" << item.service << "failed:" << job.errorString();
  }
  return job.error();
}

// Starts the job and resumes once it has finished; the event loop runs on
// meanwhile. The caller keeps the job until then.
QCoro::Task<QKeychain::Error> awaitJob(QKeychain::Job& job, KeychainItem item) {
  if (QCoreApplication::instance() == nullptr) co_return QKeychain::OtherError;
  prepare(job, item);
  // Connected before the start, so an answer given at once is not missed.
  auto done = qCoro(&job, &QKeychain::Job::finished);
  job.start();
  co_await std::move(done);
  co_return finished(job, item);
}

// Freed from the event loop, never inside its own signal.
template <typename Job>
std::unique_ptr<Job, void (*)(Job*)> makeJob(const QString& service) {
  return {new Job(service), [](Job* job) { job->deleteLater(); }};
}

class SecretServiceKeychainStore final : public KeychainStore {
 public:
  QCoro::Task<std::expected<std::optional<QString>, KeychainError>> readSecretAsync(KeychainItem item) override {
    if (!secretServiceReachable()) co_return std::unexpected(KeychainError::unavailable);
    auto job = makeJob<QKeychain::ReadPasswordJob>(item.service);
    auto waiting = awaitJob(*job, item);
    const auto error = co_await std::move(waiting);
    if (error == QKeychain::EntryNotFound) co_return std::optional<QString>();
    if (error != QKeychain::NoError) co_return std::unexpected(keychainError(error));
    co_return std::optional<QString>(job->textData());
  }

  QCoro::Task<std::expected<void, KeychainError>> saveSecretAsync(KeychainItem item, QString secret) override {
    if (!secretServiceReachable()) co_return std::unexpected(KeychainError::unavailable);
    auto job = makeJob<QKeychain::WritePasswordJob>(item.service);
    job->setTextData(secret);
    auto waiting = awaitJob(*job, item);
    const auto error = co_await std::move(waiting);
    if (error != QKeychain::NoError) co_return std::unexpected(keychainError(error));
    co_return std::expected<void, KeychainError>{};
  }

  QCoro::Task<std::expected<void, KeychainError>> deleteSecretAsync(KeychainItem item) override {
    if (!secretServiceReachable()) co_return std::unexpected(KeychainError::unavailable);
    auto job = makeJob<QKeychain::DeletePasswordJob>(item.service);
    auto waiting = awaitJob(*job, item);
    const auto error = co_await std::move(waiting);
    if (error != QKeychain::NoError && error != QKeychain::EntryNotFound) {
      co_return std::unexpected(keychainError(error));
    }
    co_return std::expected<void, KeychainError>{};
  }

  std::expected<std::optional<QString>, KeychainError> readSecret(const KeychainItem& item) override {
    if (!secretServiceReachable()) return std::unexpected(KeychainError::unavailable);
    QKeychain::ReadPasswordJob job(item.service);
    const auto error = run(job, item);
    if (error == QKeychain::EntryNotFound) return std::optional<QString>();
    if (error != QKeychain::NoError) return std::unexpected(keychainError(error));
    return std::optional<QString>(job.textData());
  }

  std::expected<void, KeychainError> saveSecret(const KeychainItem& item, const QString& secret) override {
    if (!secretServiceReachable()) return std::unexpected(KeychainError::unavailable);
    QKeychain::WritePasswordJob job(item.service);
    job.setTextData(secret);
    const auto error = run(job, item);
    if (error != QKeychain::NoError) return std::unexpected(keychainError(error));
    return {};
  }

  std::expected<void, KeychainError> deleteSecret(const KeychainItem& item) override {
    if (!secretServiceReachable()) return std::unexpected(KeychainError::unavailable);
    QKeychain::DeletePasswordJob job(item.service);
    const auto error = run(job, item);
    if (error != QKeychain::NoError && error != QKeychain::EntryNotFound) {
      return std::unexpected(keychainError(error));
    }
    return {};
  }

 private:
  // Runs the job to its end in a local event loop: only for the plain forms.
  static QKeychain::Error run(QKeychain::Job& job, const KeychainItem& item) {
    if (QCoreApplication::instance() == nullptr) return QKeychain::OtherError;
    prepare(job, item);
    bool done = false;
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&done, &loop] {
      done = true;
      loop.quit();
    });
    job.start();
    if (!done) loop.exec(QEventLoop::ExcludeUserInputEvents);
    return finished(job, item);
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

QCoro::Task<std::expected<std::optional<QString>, KeychainError>> KeychainStore::readSecretAsync(KeychainItem item) {
  co_return readSecret(item);
}

QCoro::Task<std::expected<void, KeychainError>> KeychainStore::saveSecretAsync(KeychainItem item, QString secret) {
  co_return saveSecret(item, secret);
}

QCoro::Task<std::expected<void, KeychainError>> KeychainStore::deleteSecretAsync(KeychainItem item) {
  co_return deleteSecret(item);
}

QCoro::Task<bool> KeychainStore::containsSecretAsync(KeychainItem item) {
  auto reading = readSecretAsync(std::move(item));
  const auto secret = co_await std::move(reading);
  co_return secret.has_value() && secret->has_value();
}

std::shared_ptr<KeychainStore> makeSecretServiceKeychainStore() {
  return std::make_shared<SecretServiceKeychainStore>();
}

}  // namespace Orvanta
