#include "app/platform/KeychainStore.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QDBusReply>

#include <qt6keychain/keychain.h>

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

class SecretServiceKeychainStore final : public KeychainStore {
 public:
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
  // Runs the job to its end in a local event loop. The plain-file fallback
  // stays off, so a missing backend is an error, never a file.
  static QKeychain::Error run(QKeychain::Job& job, const KeychainItem& item) {
    if (QCoreApplication::instance() == nullptr) return QKeychain::OtherError;
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    job.setKey(item.account);
    bool finished = false;
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&finished, &loop] {
      finished = true;
      loop.quit();
    });
    job.start();
    if (!finished) loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (job.error() != QKeychain::NoError && job.error() != QKeychain::EntryNotFound) {
      // The keyring's own text names no secret.
      qCWarning(keychainLog) << "keyring request for" << item.service << "failed:" << job.errorString();
    }
    return job.error();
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

bool KeychainStore::containsSecret(const KeychainItem& item) {
  const auto secret = readSecret(item);
  return secret.has_value() && secret->has_value();
}

std::shared_ptr<KeychainStore> makeSecretServiceKeychainStore() {
  return std::make_shared<SecretServiceKeychainStore>();
}

}  // namespace Orvanta
