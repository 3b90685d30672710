#pragma once
// The user's aviationstack key in the keyring, one item under the model's
// service and account, saved trimmed; never written elsewhere or logged,
// and read afresh for every lookup.
//
// Owner: whoever asks (a small value over the shared keyring). Thread: the
// main thread. Failures: "Keyring error: …" with the keyring's fixed text,
// or missingAPIKey for a blank key on save.
#include <QString>

#include <QCoro/QCoroTask>

#include <expected>
#include <memory>
#include <optional>

#include "app/info/flights/FlightTrackerClient.h"
#include "app/platform/keychain/KeychainStore.h"

namespace Orvanta {

struct FlightTrackerKeychainError {
  KeychainError error;
  friend bool operator==(const FlightTrackerKeychainError&, const FlightTrackerKeychainError&) = default;
};

QString localizedDescription(const FlightTrackerKeychainError& error);

using FlightKeyFailure = std::variant<FlightTrackerKeychainError, FlightTrackerServiceError>;
QString localizedDescription(const FlightKeyFailure& failure);

class AviationstackAPIKeyStore {
 public:
  AviationstackAPIKeyStore(std::shared_ptr<KeychainStore> keychain, KeychainItem item);

  // The stored key as stored; none without an item. An item that is not
  // UTF-8 text fails as the keyring's `failed`.
  QCoro::Task<std::expected<std::optional<QString>, FlightTrackerKeychainError>> apiKey() const;
  // Refuses a blank key before the keyring is touched.
  QCoro::Task<std::expected<void, FlightKeyFailure>> setAPIKey(QString key) const;
  // Removing a missing item succeeds.
  QCoro::Task<std::expected<void, FlightTrackerKeychainError>> deleteAPIKey() const;

 private:
  std::shared_ptr<KeychainStore> keychain_;
  KeychainItem item_;
};

}  // namespace Orvanta
