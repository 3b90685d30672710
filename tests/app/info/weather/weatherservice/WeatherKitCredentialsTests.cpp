// The WeatherKit key's form before it reaches the keyring, a store without a
// keyring, and a stored item that is not UTF-8 text.
#include <gtest/gtest.h>

#include <QCoro/QCoroTask>

#include "app/info/weather/WeatherKitCredentials.h"

using namespace Orvanta;

TEST(WeatherKitCredentials, AreTrimmedAndNeedEveryPartAndAPEMKey) {
  const QString pem = QStringLiteral("-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----");
  const auto valid = validatedWeatherKitCredentials({" TEAM ", "svc\n", "KEY", "\n" + pem + "\n"});
  ASSERT_TRUE(valid);
  EXPECT_EQ(*valid, (WeatherKitCredentials{"TEAM", "svc", "KEY", pem}));
  const std::pair<WeatherKitCredentials, WeatherKitCredentialsError> refused[] = {
      {{"", "svc", "KEY", pem}, WeatherKitCredentialsError::incomplete},
      {{"TEAM", "svc", " ", pem}, WeatherKitCredentialsError::incomplete},
      {{"TEAM", "svc", "KEY", ""}, WeatherKitCredentialsError::incomplete},
      {{"TEAM", "svc", "KEY", "AAAA"}, WeatherKitCredentialsError::notAPrivateKey},
      {{"TEAM", "svc", "KEY", "-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----"},
       WeatherKitCredentialsError::notAPrivateKey},
  };
  for (const auto& [credentials, error] : refused) {
    const auto result = validatedWeatherKitCredentials(credentials);
    ASSERT_FALSE(result) << credentials.privateKeyPEM.toStdString();
    EXPECT_EQ(result.error(), error);
  }
}

TEST(WeatherKitCredentials, WithoutAKeyringNothingIsSavedOrRead) {
  WeatherKitCredentialStore store(nullptr);
  EXPECT_EQ(QCoro::waitFor(store.save({"T", "S", "K", "P"})).error(), KeychainError::unavailable);
  EXPECT_EQ(QCoro::waitFor(store.load()).error(), KeychainError::unavailable);
}

namespace {

// A keyring that keeps each secret as bytes, as the Secret Service does; its
// text is read with replacement characters, as the keyring's library reads it.
class BytesKeyring final : public KeychainStore {
 public:
  QByteArray stored;
  QCoro::Task<std::expected<std::optional<QString>, KeychainError>> readSecretAsync(KeychainItem) override {
    co_return std::optional<QString>(QString::fromUtf8(stored));
  }
  QCoro::Task<std::expected<std::optional<std::string>, KeychainError>> readSecretBytesAsync(KeychainItem) override {
    co_return std::optional<std::string>(stored.toStdString());
  }
  QCoro::Task<std::expected<void, KeychainError>> saveSecretAsync(KeychainItem, QString secret) override {
    stored = secret.toUtf8();
    co_return std::expected<void, KeychainError>();
  }
  QCoro::Task<std::expected<void, KeychainError>> deleteSecretAsync(KeychainItem) override { co_return {}; }
};

}  // namespace

TEST(WeatherKitCredentials, AStoredItemThatIsNotTextIsAKeyringErrorNotADamagedKey) {
  auto keyring = std::make_shared<BytesKeyring>();
  WeatherKitCredentialStore store(keyring);
  const WeatherKitCredentials credentials{"TEAM", "svc", "KEY", "-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----"};
  ASSERT_TRUE(QCoro::waitFor(store.save(credentials)));
  const auto loaded = QCoro::waitFor(store.load());
  ASSERT_TRUE(loaded);
  EXPECT_EQ(*loaded, std::optional(credentials));
  const auto at = keyring->stored.indexOf("KEY");
  ASSERT_GE(at, 0);
  keyring->stored[at] = '\xff';
  const auto damaged = QCoro::waitFor(store.load());
  ASSERT_FALSE(damaged);
  EXPECT_EQ(damaged.error(), KeychainError::failed);
}
