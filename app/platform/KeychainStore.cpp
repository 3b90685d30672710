/*
 * Reads, saves and deletes keyring secrets as coroutines that run qtkeychain jobs. An operation
 * first asks the session bus whether the Secret Service can be reached and ends with `unavailable`
 * if it cannot. It then makes a job for the item's service and hands it to awaitJob, which sets
 * the account, starts the job and resumes when it has finished. The operation keeps owning the
 * job, so a secret can still be read from it afterwards, and turns its error into a KeychainError.
 */
#include "app/platform/KeychainStore.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QLoggingCategory>
#include <QDBusReply>

#include <qt6keychain/keychain.h>

#include <qcoro/qcorodbuspendingcall.h>
#include <qcoro/qcorosignal.h>

#include <memory>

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
  // A running service settles it. A failed reply or a name without an owner goes on to the second
  // question, because a keyring that is not running yet still counts as reachable if the bus can
  // start it on demand.
  if (hasOwner.isValid() && hasOwner.value()) co_return true;
  auto listing = bus.asyncCall(
      QDBusMessage::createMethodCall(busService, busPath, busService, QStringLiteral("ListActivatableNames")));
  const QDBusReply<QStringList> activatable = co_await std::move(listing);
  co_return activatable.isValid() && activatable.value().contains(secretServiceName);
}

// EntryNotFound has no case of its own and would come out as `failed`, so read and delete handle
// it before they call this.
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
  // The job is still asked for its error and text after it has finished, and makeJob's deleter
  // frees it; deleting itself as well would leave that pointer dangling.
  job.setAutoDelete(false);
  job.setInsecureFallback(false);
  job.setKey(item.account);
}

// A missing entry is an ordinary answer and is not logged. The log line carries the service but
// not the account.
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
  // Without an application object there is no event loop to rely on for the answer, so the job is
  // not started and callers report `failed`.
  if (QCoreApplication::instance() == nullptr) co_return QKeychain::OtherError;
  prepare(job, item);
  // Connected before the start, so an answer given at once is not missed.
  auto done = qCoro(&job, &QKeychain::Job::finished);
  job.start();
  co_await std::move(done);
  // `item` is this coroutine's own copy, so it is still valid after the suspension.
  co_return finished(job, item);
}

// Freed from the event loop, never inside its own signal.
template <typename Job>
std::unique_ptr<Job, void (*)(Job*)> makeJob(const QString& service) {
  return {new Job(service), [](Job* job) { job->deleteLater(); }};
}

// Holds no state: reachability is asked anew for each operation, so a keyring started after one
// failure is found by the next call.
class SecretServiceKeychainStore final : public KeychainStore {
 public:
  QCoro::Task<std::expected<std::optional<QString>, KeychainError>> readSecretAsync(KeychainItem item) override {
    auto reaching = secretServiceReachable();
    if (!co_await std::move(reaching)) co_return std::unexpected(KeychainError::unavailable);
    auto job = makeJob<QKeychain::ReadPasswordJob>(item.service);
    auto waiting = awaitJob(*job, item);
    const auto error = co_await std::move(waiting);
    // A missing item is a success holding an empty optional, which keeps it distinct from a
    // keyring error.
    if (error == QKeychain::EntryNotFound) co_return std::optional<QString>();
    if (error != QKeychain::NoError) co_return std::unexpected(keychainError(error));
    co_return std::optional<QString>(job->textData());
  }

  QCoro::Task<std::expected<void, KeychainError>> saveSecretAsync(KeychainItem item, QString secret) override {
    auto reaching = secretServiceReachable();
    if (!co_await std::move(reaching)) co_return std::unexpected(KeychainError::unavailable);
    auto job = makeJob<QKeychain::WritePasswordJob>(item.service);
    // Set before awaitJob, which starts the job.
    job->setTextData(secret);
    auto waiting = awaitJob(*job, item);
    const auto error = co_await std::move(waiting);
    if (error != QKeychain::NoError) co_return std::unexpected(keychainError(error));
    co_return std::expected<void, KeychainError>{};
  }

  QCoro::Task<std::expected<void, KeychainError>> deleteSecretAsync(KeychainItem item) override {
    auto reaching = secretServiceReachable();
    if (!co_await std::move(reaching)) co_return std::unexpected(KeychainError::unavailable);
    auto job = makeJob<QKeychain::DeletePasswordJob>(item.service);
    auto waiting = awaitJob(*job, item);
    const auto error = co_await std::move(waiting);
    // Deleting the same item twice therefore succeeds both times.
    if (error != QKeychain::NoError && error != QKeychain::EntryNotFound) {
      co_return std::unexpected(keychainError(error));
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
  // Reached only by a value outside the enumeration.
  return {};
}

QCoro::Task<bool> KeychainStore::containsSecretAsync(KeychainItem item) {
  auto reading = readSecretAsync(std::move(item));
  const auto secret = co_await std::move(reading);
  // The outer check is that the read succeeded, the inner that an item exists. A denied read and a
  // missing item both give false, while a stored empty secret gives true.
  co_return secret.has_value() && secret->has_value();
}

std::shared_ptr<KeychainStore> makeSecretServiceKeychainStore() {
  return std::make_shared<SecretServiceKeychainStore>();
}

}  // namespace Orvanta
