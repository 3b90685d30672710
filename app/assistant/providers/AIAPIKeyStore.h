#pragma once
// The keyring items of the personal provider keys: one item per provider
// under one service, the provider's raw value as account.
//
// Owner: the application model (a value; copies share the keyring).
// Thread: as the keyring's (KeychainStore.h): the main thread.
// Failures: AIChatError::missingAPIKey for a key that cannot be stored,
// AIAPIKeyStoreError for the keyring's own failures. Keys are never logged.
#include <QString>

#include <qcoro/qcorotask.h>

#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <variant>

#include "app/assistant/providers/AIChatError.h"
#include "app/assistant/providers/AIProvider.h"
#include "app/platform/keychain/KeychainStore.h"

namespace Orvanta {

// A keyring failure while handling a provider key: "Keyring error: " and the
// keyring's message. `invalidStoredCredential`: the stored key is not UTF-8
// text, which reads as the hosted client's unreadable stored credential.
struct AIAPIKeyStoreError {
  KeychainError keychain;
  bool invalidStoredCredential = false;
  friend bool operator==(const AIAPIKeyStoreError&, const AIAPIKeyStoreError&) = default;
};

QString message(const AIAPIKeyStoreError& error);

// What saving a key, or building a connection with one, may fail with.
using AIKeyError = std::variant<AIChatError, AIAPIKeyStoreError>;

QString message(const AIKeyError& error);

inline constexpr std::size_t maximumAPIKeyBytes = 4096;

// The key as it is stored: trimmed of whitespace and newlines; refused with
// missingAPIKey when it is then empty, longer than 4096 UTF-8 bytes, or holds
// a line feed or carriage return.
std::expected<QString, AIChatError> validatedAPIKey(const QString& key);

class AIAPIKeyStore {
 public:
  // The application's one service for provider keys.
  static QString defaultService();

  AIAPIKeyStore(QString service, std::shared_ptr<KeychainStore> keychain);

  const QString& service() const { return service_; }

  // The stored key, exactly as stored; absent when none is stored. The
  // three await the keyring; they keep what they need in their own frame:
  // the store may be gone when the keyring answers.
  QCoro::Task<std::expected<std::optional<QString>, AIAPIKeyStoreError>> apiKeyAsync(AIProvider provider) const;
  // Validates the key (validatedAPIKey), then adds or replaces the item.
  QCoro::Task<std::expected<void, AIKeyError>> setAPIKeyAsync(QString key, AIProvider provider) const;
  // Removing a key that is not stored succeeds.
  QCoro::Task<std::expected<void, AIAPIKeyStoreError>> deleteAPIKeyAsync(AIProvider provider) const;

 private:
  KeychainItem item(AIProvider provider) const;

  QString service_;
  std::shared_ptr<KeychainStore> keychain_;
};

}  // namespace Orvanta
