#pragma once
// The user's own WeatherKit key on Linux, where WeatherKit is reached over
// its REST service: the team, service and key identifiers and the private
// key (.p8, PEM) that signs each request token. Kept as one keyring item,
// never in a file and never logged.
//
// Owner: the caller. Thread: main thread (the keyring's). Failures: the
// keyring's own, or an item that does not hold this form (read as none).
#include <QString>

#include <QCoro/QCoroTask>

#include <expected>
#include <memory>
#include <optional>
#include <string_view>

#include "app/platform/keychain/KeychainStore.h"

namespace Orvanta {

struct WeatherKitCredentials {
  QString teamID;
  QString serviceID;
  QString keyID;
  QString privateKeyPEM;

  friend bool operator==(const WeatherKitCredentials&, const WeatherKitCredentials&) = default;
};

enum class WeatherKitCredentialsError { incomplete, notAPrivateKey };

// "Fill in the team ID, service ID, key ID and private key.", "The private
// key must be the .p8 file's text, from BEGIN PRIVATE KEY to END PRIVATE KEY."
std::string_view message(WeatherKitCredentialsError error);

// Trims the fields and checks that all are there and that the key is a PEM
// private key.
std::expected<WeatherKitCredentials, WeatherKitCredentialsError> validatedWeatherKitCredentials(
    WeatherKitCredentials credentials);

class WeatherKitCredentialStore {
 public:
  static KeychainItem item();

  explicit WeatherKitCredentialStore(std::shared_ptr<KeychainStore> keychain);

  QCoro::Task<std::expected<std::optional<WeatherKitCredentials>, KeychainError>> load();
  QCoro::Task<std::expected<void, KeychainError>> save(WeatherKitCredentials credentials);
  QCoro::Task<std::expected<void, KeychainError>> remove();

 private:
  std::shared_ptr<KeychainStore> keychain_;
};

}  // namespace Orvanta
