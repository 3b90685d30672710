/*
 * Turns one keyring item into an API key store with coroutines to read, save and delete the key.
 * Each operation checks that a keyring is present before it awaits the store, and wraps the
 * store's error as FlightTrackerKeychainError. Saving can also fail on the key itself, so it
 * returns the wider FlightKeyFailure; the text functions here turn either error type into
 * translated words.
 */
#include "app/info/flights/AviationstackAPIKeyStore.h"

#include <QCoreApplication>

namespace Orvanta {

QString localizedDescription(const FlightTrackerKeychainError& error) {
  // translate() needs a null-terminated string, which the std::string copy guarantees.
  const std::string text(message(error.error));
  return QCoreApplication::translate("Orvanta::FlightTracker", "Keyring error: %1")
      .arg(QCoreApplication::translate("Orvanta", text.c_str()));
}

QString localizedDescription(const FlightKeyFailure& failure) {
  // Overload resolution on the held type picks the text; service errors use the overload from
  // FlightTrackerClient.h.
  return std::visit([](const auto& error) { return localizedDescription(error); }, failure);
}

AviationstackAPIKeyStore::AviationstackAPIKeyStore(std::shared_ptr<KeychainStore> keychain, KeychainItem item)
    : keychain_(std::move(keychain)), item_(std::move(item)) {}

QCoro::Task<std::expected<std::optional<QString>, FlightTrackerKeychainError>> AviationstackAPIKeyStore::apiKey()
    const {
  if (!keychain_) co_return std::unexpected(FlightTrackerKeychainError{KeychainError::unavailable});
  // The local copy lives in the coroutine frame and keeps the keyring alive during the wait, even
  // if this object is destroyed; nothing after the co_await touches a member.
  std::shared_ptr<KeychainStore> keychain = keychain_;
  // An item that is not UTF-8 text fails as the keyring's error.
  auto reading = keychain->readSecretTextAsync(item_);
  auto key = co_await reading;
  if (!key) co_return std::unexpected(FlightTrackerKeychainError{key.error()});
  co_return std::optional<QString>(*key);
}

QCoro::Task<std::expected<void, FlightKeyFailure>> AviationstackAPIKeyStore::setAPIKey(QString key) const {
  // A key of spaces trims to empty and fails as missingAPIKey, even when there is no keyring.
  const QString trimmed = key.trimmed();
  if (trimmed.isEmpty()) {
    co_return std::unexpected(
        FlightKeyFailure(FlightTrackerServiceError::of(FlightTrackerServiceError::Kind::missingAPIKey)));
  }
  if (!keychain_) co_return std::unexpected(FlightKeyFailure(FlightTrackerKeychainError{KeychainError::unavailable}));
  std::shared_ptr<KeychainStore> keychain = keychain_;
  auto saving = keychain->saveSecretAsync(item_, trimmed);
  const auto saved = co_await saving;
  if (!saved) co_return std::unexpected(FlightKeyFailure(FlightTrackerKeychainError{saved.error()}));
  co_return std::expected<void, FlightKeyFailure>();
}

QCoro::Task<std::expected<void, FlightTrackerKeychainError>> AviationstackAPIKeyStore::deleteAPIKey() const {
  if (!keychain_) co_return std::unexpected(FlightTrackerKeychainError{KeychainError::unavailable});
  std::shared_ptr<KeychainStore> keychain = keychain_;
  auto deleting = keychain->deleteSecretAsync(item_);
  const auto deleted = co_await deleting;
  if (!deleted) co_return std::unexpected(FlightTrackerKeychainError{deleted.error()});
  co_return std::expected<void, FlightTrackerKeychainError>();
}

}  // namespace Orvanta
