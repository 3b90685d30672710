#include "app/assistant/hosted/TessarineBillingKeychainStore.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QStandardPaths>

#include <qcoro/qcorotimer.h>

#include <array>
#include <chrono>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <coroutine>
#include <deque>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <unistd.h>

#include "app/assistant/providers/WireDecoding.h"

namespace Orvanta {

namespace {

Q_LOGGING_CATEGORY(credentialLog, "orvanta.billing")

// Credential requests take turns: one holds the lock file while it awaits
// the keyring, and another started meanwhile on the same thread waits here
// for its turn instead of reaching that lock (which would block the thread
// for good) or reading the item before the first one has stored it.
class CredentialTurns {
 public:
  struct Acquire {
    CredentialTurns& turns;
    bool await_ready() {
      if (turns.busy_) return false;
      turns.busy_ = true;
      return true;
    }
    void await_suspend(std::coroutine_handle<> waiting) { turns.waiting_.push_back(waiting); }
    void await_resume() const noexcept {}
  };
  // Hands the turn on when it goes out of scope.
  struct Held {
    CredentialTurns* turns;
    ~Held() { turns->release(); }
  };

  static CredentialTurns& shared() {
    static CredentialTurns turns;
    return turns;
  }
  Acquire acquire() { return Acquire{*this}; }

 private:
  void release() {
    if (waiting_.empty()) {
      busy_ = false;
      return;
    }
    const std::coroutine_handle<> next = waiting_.front();
    waiting_.pop_front();
    // The turn stays taken; the next request resumes from the event loop,
    // not inside the one that finished.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [next]() { next.resume(); }, Qt::QueuedConnection);
  }

  bool busy_ = false;
  std::deque<std::coroutine_handle<>> waiting_;
};

// Holds an exclusive flock on the lock file, once taken, for its lifetime.
// Without a usable lock file the turns and the read-back remain.
class CrossProcessLock {
 public:
  explicit CrossProcessLock(const std::filesystem::path& path) {
    if (path.empty()) return;
    descriptor_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor_ < 0) {
      qCWarning(credentialLog) << "credential lock file unavailable:" << std::strerror(errno);
    }
  }
  // Never blocks: false while another process holds the lock (across its
  // own keyring await, which may take long), true once it is taken or when
  // it cannot be had at all.
  bool tryLock() {
    if (descriptor_ < 0) return true;
    while (::flock(descriptor_, LOCK_EX | LOCK_NB) != 0) {
      if (errno == EINTR) continue;
      if (errno == EWOULDBLOCK) return false;
      qCWarning(credentialLog) << "credential lock unavailable:" << std::strerror(errno);
      return true;
    }
    return true;
  }
  ~CrossProcessLock() {
    if (descriptor_ >= 0) ::close(descriptor_);  // closing releases the lock
  }
  CrossProcessLock(const CrossProcessLock&) = delete;
  CrossProcessLock& operator=(const CrossProcessLock&) = delete;

 private:
  int descriptor_ = -1;
};

constexpr int lockRetryMs = 25;

std::filesystem::path defaultLockFile() {
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (folder.isEmpty()) return {};
  return std::filesystem::path(folder.toStdString()) / "orvanta-billing-credential.lock";
}

bool isSecretCharacter(QChar c) {
  const char16_t u = c.unicode();
  return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_' || u == '-';
}

}  // namespace

AIJSONValue encodeJSON(const TessarineBillingDeviceIdentity& identity) {
  AIJSONValue json = AIJSONValue::object();
  json["installationID"] = utf8(identity.installationID.toString(QUuid::WithoutBraces).toUpper());
  json["deviceSecret"] = utf8(identity.deviceSecret);
  return json;
}

std::expected<TessarineBillingDeviceIdentity, KestrelwoodCore::DecodingError> decodeTessarineBillingDeviceIdentity(
    const AIJSONValue& value) {
  if (!value.is_object()) return std::unexpected(KestrelwoodCore::typeMismatch({}, "object"));
  auto id = wire::requiredString(value, "installationID");
  if (!id) return std::unexpected(id.error());
  const QString idText = qtext(*id);
  const QUuid uuid = QUuid::fromString(idText);
  if (idText.size() != 36 || uuid.isNull()) {
    return std::unexpected(KestrelwoodCore::dataCorrupted("installationID", "Attempted to decode UUID from invalid UUID string."));
  }
  auto secret = wire::requiredString(value, "deviceSecret");
  if (!secret) return std::unexpected(secret.error());
  return TessarineBillingDeviceIdentity{uuid, qtext(*secret)};
}

bool isWellFormedDeviceSecret(const QString& secret) {
  if (secret.size() != 43) return false;
  for (const QChar c : secret) {
    if (!isSecretCharacter(c)) return false;
  }
  return true;
}

TessarineBillingKeychainStore::TessarineBillingKeychainStore(TessarineBillingEnvironment environment,
                                                             std::shared_ptr<KeychainStore> keychain,
                                                             std::optional<std::filesystem::path> lockFile)
    : environment_(environment),
      keychain_(std::move(keychain)),
      lockFile_(lockFile ? std::move(*lockFile) : defaultLockFile()) {}

QString TessarineBillingKeychainStore::service() { return QStringLiteral("io.tessarine.billing.device"); }

QString TessarineBillingKeychainStore::account() const {
  return rawValueString(environment_) + QStringLiteral("-device-credential-v1");
}

KeychainItem TessarineBillingKeychainStore::item() const { return {service(), account()}; }

std::expected<QString, TessarineBillingClientError> TessarineBillingKeychainStore::makeDeviceSecret() {
  std::array<char, 32> bytes{};
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t got = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(TessarineBillingClientError::randomGeneration(errno));
    }
    filled += static_cast<std::size_t>(got);
  }
  const QByteArray encoded = QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()))
                                 .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
  return QString::fromLatin1(encoded);
}

namespace {

// What a keyring read of the credential item gives.
std::expected<std::optional<TessarineBillingDeviceIdentity>, TessarineBillingClientError> storedIdentity(
    const std::expected<std::optional<QString>, KeychainError>& stored) {
  using Kind = TessarineBillingClientError::Kind;
  if (!stored) return std::unexpected(TessarineBillingClientError::keychain(stored.error()));
  if (!*stored) return std::optional<TessarineBillingDeviceIdentity>{};
  const QByteArray data = (*stored)->toUtf8();
  auto json = decodeAIJSONValue(std::string_view(data.constData(), static_cast<std::size_t>(data.size())));
  if (!json) return std::unexpected(TessarineBillingClientError::of(Kind::invalidStoredCredential));
  auto identity = decodeTessarineBillingDeviceIdentity(*json);
  if (!identity || !isWellFormedDeviceSecret(identity->deviceSecret)) {
    return std::unexpected(TessarineBillingClientError::of(Kind::invalidStoredCredential));
  }
  return std::optional<TessarineBillingDeviceIdentity>(std::move(*identity));
}

// A new credential, as the item's text.
std::expected<QString, TessarineBillingClientError> newIdentityText() {
  auto secret = TessarineBillingKeychainStore::makeDeviceSecret();
  if (!secret) return std::unexpected(secret.error());
  const TessarineBillingDeviceIdentity made{QUuid::createUuid(), std::move(*secret)};
  auto bytes = encodeWireJSON(encodeJSON(made));
  // Strings only: the writer cannot fail here.
  if (!bytes) return std::unexpected(TessarineBillingClientError::keychain(KeychainError::failed));
  return QString::fromUtf8(*bytes);
}

// A writer outside this process may have stored its own in the meantime:
// whatever the keyring holds after storing is the installation's identity.
std::expected<TessarineBillingDeviceIdentity, TessarineBillingClientError> identityAfterStoring(
    const std::expected<std::optional<QString>, KeychainError>& reread) {
  auto readBack = storedIdentity(reread);
  if (!readBack) return std::unexpected(readBack.error());
  if (!*readBack) return std::unexpected(TessarineBillingClientError::keychain(KeychainError::failed));
  return std::move(**readBack);
}

}  // namespace

QCoro::Task<std::expected<TessarineBillingDeviceIdentity, TessarineBillingClientError>>
TessarineBillingKeychainStore::loadOrCreateDeviceIdentityAsync() {
  if (!keychain_) co_return std::unexpected(TessarineBillingClientError::keychain(KeychainError::unavailable));
  const std::shared_ptr<KeychainStore> keychain = keychain_;
  const KeychainItem stored = item();
  const std::filesystem::path lockFile = lockFile_;
  CredentialTurns& turns = CredentialTurns::shared();
  auto turn = turns.acquire();
  co_await turn;
  const CredentialTurns::Held held{&turns};
  CrossProcessLock otherProcesses(lockFile);
  // Asked again from the event loop while another process holds it.
  while (!otherProcesses.tryLock()) {
    co_await QCoro::sleepFor(std::chrono::milliseconds(lockRetryMs));
  }

  auto reading = keychain->readSecretAsync(stored);
  const auto first = co_await std::move(reading);
  auto found = storedIdentity(first);
  if (!found) co_return std::unexpected(found.error());
  if (*found) co_return std::move(**found);

  auto text = newIdentityText();
  if (!text) co_return std::unexpected(text.error());
  auto saving = keychain->saveSecretAsync(stored, *text);
  const auto saved = co_await std::move(saving);
  if (!saved) co_return std::unexpected(TessarineBillingClientError::keychain(saved.error()));
  auto readingBack = keychain->readSecretAsync(stored);
  const auto reread = co_await std::move(readingBack);
  co_return identityAfterStoring(reread);
}

std::shared_ptr<TessarineBillingCredentialStoring> makeTessarineBillingKeychainStore(
    TessarineBillingEnvironment environment) {
  return std::make_shared<TessarineBillingKeychainStore>(environment, makeSecretServiceKeychainStore());
}

}  // namespace Orvanta
