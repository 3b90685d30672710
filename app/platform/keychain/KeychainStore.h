#pragma once
// The platform's keyring: secrets kept by service and account. A secret is
// never written to a plain file and never logged; without a reachable
// keyring saving fails with `unavailable`.
//
// Owner: whoever makes the store (the application model shares one).
// Thread: the main thread, or any thread running a Qt event loop. Every
// keyring job runs on the process's own "keychain" thread; the request
// resumes its caller once the keyring has answered and leaves the caller's
// event loop alone meanwhile: nothing here waits in a local loop.
// Failures: KeychainError with a fixed English message.
#include <QString>

#include <qcoro/qcorotask.h>

#include <expected>
#include <memory>
#include <optional>
#include <string>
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
  virtual QCoro::Task<std::expected<std::optional<QString>, KeychainError>> readSecretAsync(KeychainItem item) = 0;
  // Adds the item or replaces its secret.
  virtual QCoro::Task<std::expected<void, KeychainError>> saveSecretAsync(KeychainItem item, QString secret) = 0;
  // Removing an item that does not exist succeeds.
  virtual QCoro::Task<std::expected<void, KeychainError>> deleteSecretAsync(KeychainItem item) = 0;
  // The stored secret's bytes as kept, for a caller that must tell text from
  // bytes that are not UTF-8 (readSecretAsync would decode those with
  // replacement characters). By default readSecretAsync's text, encoded.
  virtual QCoro::Task<std::expected<std::optional<std::string>, KeychainError>> readSecretBytesAsync(KeychainItem item);
  // The stored secret as text: bytes that are not UTF-8 fail as `failed`,
  // never decoded with replacement characters.
  QCoro::Task<std::expected<std::optional<QString>, KeychainError>> readSecretTextAsync(KeychainItem item);
  // Whether a secret can be read as text for the item; a failed read counts
  // as none.
  QCoro::Task<bool> containsSecretAsync(KeychainItem item);
};

// The Secret Service of the session bus (gnome-keyring, KWallet's provider
// of the same interface, ...), through qtkeychain.
std::shared_ptr<KeychainStore> makeSecretServiceKeychainStore();

}  // namespace Orvanta
