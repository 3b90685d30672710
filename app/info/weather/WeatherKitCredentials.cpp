#include "app/info/weather/WeatherKitCredentials.h"

#include "core/JSONWriter.h"

namespace Orvanta {

namespace {

constexpr std::string_view privateKeyBegin = "-----BEGIN PRIVATE KEY-----";
constexpr std::string_view privateKeyEnd = "-----END PRIVATE KEY-----";

std::string credentialsJSON(const WeatherKitCredentials& credentials) {
  const nlohmann::ordered_json value{{"teamID", credentials.teamID.toStdString()},
                                     {"serviceID", credentials.serviceID.toStdString()},
                                     {"keyID", credentials.keyID.toStdString()},
                                     {"privateKey", credentials.privateKeyPEM.toStdString()}};
  return KestrelwoodCore::writeJSON(value).value_or("{}");
}

std::optional<WeatherKitCredentials> credentialsFromJSON(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  const auto value = KestrelwoodCore::parseJSON(std::string_view(bytes.constData(), bytes.size()));
  if (!value || !value->is_object()) return std::nullopt;
  WeatherKitCredentials credentials;
  const std::pair<const char*, QString*> fields[] = {{"teamID", &credentials.teamID},
                                                     {"serviceID", &credentials.serviceID},
                                                     {"keyID", &credentials.keyID},
                                                     {"privateKey", &credentials.privateKeyPEM}};
  for (const auto& [key, field] : fields) {
    const auto found = value->find(key);
    if (found == value->end() || !found->is_string()) return std::nullopt;
    *field = QString::fromStdString(found->get<std::string>());
  }
  return credentials;
}

}  // namespace

std::string_view message(WeatherKitCredentialsError error) {
  switch (error) {
    case WeatherKitCredentialsError::incomplete:
      return "Fill in the team ID, service ID, key ID and private key.";
    case WeatherKitCredentialsError::notAPrivateKey:
      return "The private key must be the .p8 file\u2019s text, from BEGIN PRIVATE KEY to END PRIVATE KEY.";
  }
  return {};
}

std::expected<WeatherKitCredentials, WeatherKitCredentialsError> validatedWeatherKitCredentials(
    WeatherKitCredentials credentials) {
  for (QString* field : {&credentials.teamID, &credentials.serviceID, &credentials.keyID, &credentials.privateKeyPEM}) {
    *field = field->trimmed();
    if (field->isEmpty()) return std::unexpected(WeatherKitCredentialsError::incomplete);
  }
  const QByteArray key = credentials.privateKeyPEM.toUtf8();
  if (!key.startsWith(QByteArray(privateKeyBegin.data(), privateKeyBegin.size())) ||
      !key.endsWith(QByteArray(privateKeyEnd.data(), privateKeyEnd.size()))) {
    return std::unexpected(WeatherKitCredentialsError::notAPrivateKey);
  }
  return credentials;
}

KeychainItem WeatherKitCredentialStore::item() {
  return {QStringLiteral("com.kestrelwood.Orvanta.weatherkit"), QStringLiteral("credentials")};
}

WeatherKitCredentialStore::WeatherKitCredentialStore(std::shared_ptr<KeychainStore> keychain)
    : keychain_(std::move(keychain)) {}

QCoro::Task<std::expected<std::optional<WeatherKitCredentials>, KeychainError>> WeatherKitCredentialStore::load() {
  if (!keychain_) co_return std::unexpected(KeychainError::unavailable);
  // Bytes that are not UTF-8 fail as the keyring's error, never read damaged.
  auto reading = keychain_->readSecretTextAsync(item());
  const auto secret = co_await reading;
  if (!secret) co_return std::unexpected(secret.error());
  if (!*secret) co_return std::optional<WeatherKitCredentials>();
  co_return credentialsFromJSON(**secret);
}

QCoro::Task<std::expected<void, KeychainError>> WeatherKitCredentialStore::save(WeatherKitCredentials credentials) {
  if (!keychain_) co_return std::unexpected(KeychainError::unavailable);
  const QString secret = QString::fromStdString(credentialsJSON(credentials));
  auto saving = keychain_->saveSecretAsync(item(), secret);
  co_return co_await saving;
}

QCoro::Task<std::expected<void, KeychainError>> WeatherKitCredentialStore::remove() {
  if (!keychain_) co_return std::unexpected(KeychainError::unavailable);
  auto removing = keychain_->deleteSecretAsync(item());
  co_return co_await removing;
}

}  // namespace Orvanta
