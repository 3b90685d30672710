#pragma once
// The platform's keyring: secrets kept by service and account. A secret is
// never written to a plain file and never logged; without a reachable
// keyring saving fails with `unavailable`.
//
// Owner: whoever makes the store (the application model shares one).
// Thread: the main thread, or any thread running a Qt event loop. The
// `...Async` forms resume once the keyring has answered and leave the event
// loop alone meanwhile; use them wherever the caller can await. The plain
// forms wait for the keyring in a local event loop, so events of that
// thread are delivered while they wait: they remain only for callers that
// cannot await yet.
// Failures: KeychainError with a fixed English message.
#include <QString>

#include <qcoro/qcorotask.h>

#include <expected>
#include <memory>
#include <optional>
#include <string_view>

namespace Orvanta {

enum class KeychainError {
  unavailable,   // no keyring service on the session bus
  accessDenied,  // locked, or the user refused
  failed,        // the keyring answered with another error
};

std::string_view message(KeychainError error);

// One secret: its service and its account within that service.
struct KeychainItem {
  QString service;
  QString account;
};

class KeychainStore {
 public:
  virtual ~KeychainStore() = default;

  // The stored secret; absent when no item exists.
  virtual std::expected<std::optional<QString>, KeychainError> readSecret(const KeychainItem& item) = 0;
  // Adds the item or replaces its secret.
  virtual std::expected<void, KeychainError> saveSecret(const KeychainItem& item, const QString& secret) = 0;
  // Removing an item that does not exist succeeds.
  virtual std::expected<void, KeychainError> deleteSecret(const KeychainItem& item) = 0;

  // The same three without a nested event loop. The defaults run the plain
  // forms (enough for a store that answers at once, as fakes do).
  virtual QCoro::Task<std::expected<std::optional<QString>, KeychainError>> readSecretAsync(KeychainItem item);
  virtual QCoro::Task<std::expected<void, KeychainError>> saveSecretAsync(KeychainItem item, QString secret);
  virtual QCoro::Task<std::expected<void, KeychainError>> deleteSecretAsync(KeychainItem item);
  // Whether a secret can be read for the item; a failed read counts as none.
  QCoro::Task<bool> containsSecretAsync(KeychainItem item);
};

// The Secret Service of the session bus (gnome-keyring, KWallet's provider
// of the same interface, ...), through qtkeychain.
std::shared_ptr<KeychainStore> makeSecretServiceKeychainStore();

}  // namespace Orvanta
