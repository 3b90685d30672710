// The WeatherKit key's form before it reaches the keyring, and a store
// without a keyring.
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
