#pragma once
// The device credential every hosted request carries, and its home in the
// keyring: one item per environment under the service
// "io.tessarine.billing.device", made on first use and never changed.
//
// Owner: the hosted client values (shared).
// Thread: the keyring's (KeychainStore.h): the main thread. Callers take
// turns: one credential request runs at a time in the process, the next
// awaits its turn without blocking the event loop.
// Failures: TessarineBillingClientError (keychain, randomGeneration,
// invalidStoredCredential). The secret is never logged.
#include <QString>
#include <QUuid>

#include <expected>
#include <filesystem>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/assistant/providers/AIJSONValue.h"
#include "app/assistant/hosted/TessarineBillingClient.h"
#include "app/assistant/hosted/TessarineBillingClientError.h"
#include "app/platform/keychain/KeychainStore.h"

namespace Orvanta {

struct TessarineBillingDeviceIdentity {
  QUuid installationID;
  QString deviceSecret;  // 43 characters of the URL-safe Base64 alphabet

  friend bool operator==(const TessarineBillingDeviceIdentity&, const TessarineBillingDeviceIdentity&) = default;
};

// {"installationID": upper-case UUID text, "deviceSecret": text}
AIJSONValue encodeJSON(const TessarineBillingDeviceIdentity& identity);
std::expected<TessarineBillingDeviceIdentity, KestrelwoodCore::DecodingError> decodeTessarineBillingDeviceIdentity(
    const AIJSONValue& value);

// Exactly 43 characters, each an ASCII letter, digit, "_" or "-".
bool isWellFormedDeviceSecret(const QString& secret);

class TessarineBillingCredentialStoring {
 public:
  virtual ~TessarineBillingCredentialStoring() = default;
  // The stored credential, made and stored first when there is none. Every
  // call reads the store again; nothing is cached.
  virtual QCoro::Task<std::expected<TessarineBillingDeviceIdentity, TessarineBillingClientError>>
  loadOrCreateDeviceIdentityAsync() = 0;
};

class TessarineBillingKeychainStore final : public TessarineBillingCredentialStoring {
 public:
  // `lockFile`: the file whose lock keeps other processes out while a
  // credential is made; by default one in the user's runtime folder.
  TessarineBillingKeychainStore(TessarineBillingEnvironment environment, std::shared_ptr<KeychainStore> keychain,
                                std::optional<std::filesystem::path> lockFile = std::nullopt);

  static QString service();
  // The environment's raw value and "-device-credential-v1".
  QString account() const;

  // 32 bytes of the system's random generator, URL-safe Base64 without "=".
  static std::expected<QString, TessarineBillingClientError> makeDeviceSecret();

  // In its turn (and under the lock file, for other processes): read; when
  // absent make, store, then read back and keep what is stored, since the
  // keyring replaces an item rather than reporting a duplicate. A malformed
  // item fails and stays stored.
  QCoro::Task<std::expected<TessarineBillingDeviceIdentity, TessarineBillingClientError>>
  loadOrCreateDeviceIdentityAsync() override;

 private:
  KeychainItem item() const;

  TessarineBillingEnvironment environment_;
  std::shared_ptr<KeychainStore> keychain_;
  std::filesystem::path lockFile_;
};

// The default store of a client: the environment's item in the desktop's
// keyring.
std::shared_ptr<TessarineBillingCredentialStoring> makeTessarineBillingKeychainStore(
    TessarineBillingEnvironment environment);

}  // namespace Orvanta
