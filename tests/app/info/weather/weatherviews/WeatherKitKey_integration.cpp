// The WeatherKit group against a private gnome-keyring: Save keeps the four
// values as one keyring item (never in a file) once the key signs a token, a
// new group shows them back without the private key, and Remove deletes the
// item.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "app/info/weather/WeatherKitCredentials.h"
#include "app/info/weather/views/WeatherSettings.h"
#include "app/platform/settings/UserDefaults.h"
#include "app/model/AppModel.h"
#include "app/support/PrivateKeyring.h"

using namespace Orvanta;

namespace {

// A P-256 key made for this test only; its middle line is what no file may hold.
constexpr auto testKeyMiddle = "Zbkr09kam0GNrkata+YnxhODlaWhRANCAASxs1Si6XXY+hOEbngwATbg76fsYQXL";
constexpr auto testKey =
    "-----BEGIN PRIVATE KEY-----\n"
    "MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQg5XmQUm7hLmNpzadi\n"
    "Zbkr09kam0GNrkata+YnxhODlaWhRANCAASxs1Si6XXY+hOEbngwATbg76fsYQXL\n"
    "/i1FFw2bOaCtJXOkFjZObKG+85m+2l/DMF6qPOp89dDmsWzf6aDuBZX0\n"
    "-----END PRIVATE KEY-----";

using WeatherKitKeyKeyring = OrvantaTest::PrivateKeyringTest;

template <typename Widget>
Widget* part(QWidget& group, const char* name) {
  auto* widget = group.findChild<Widget*>(QString::fromLatin1(name));
  EXPECT_NE(widget, nullptr) << name;
  return widget;
}

TEST_F(WeatherKitKeyKeyring, SaveStoresOneItemAndRemoveDeletesIt) {
  ASSERT_TRUE(startKeyring());
  QTemporaryDir settings;
  auto defaults = UserDefaults::open(UserDefaults::standardSuiteName, settings.path().toStdString());
  ASSERT_TRUE(defaults.has_value());
  AppModelServices services;
  services.keychain = makeSecretServiceKeychainStore();
  auto keychain = services.keychain;
  AppModel model(**defaults, std::move(services));

  {
    std::unique_ptr<QWidget> group(weatherKitKeySettings(model, nullptr));
    auto* status = part<QLabel>(*group, "weatherKitKeyStatus");
    ASSERT_TRUE(QTest::qWaitFor([&] { return status->text() == "No WeatherKit key is saved."; }, 10000))
        << status->text().toStdString();
    part<QLineEdit>(*group, "weatherKitTeamID")->setText(QStringLiteral("TEAM123456"));
    part<QLineEdit>(*group, "weatherKitServiceID")->setText(QStringLiteral("com.example.weather"));
    part<QLineEdit>(*group, "weatherKitKeyID")->setText(QStringLiteral("KEY1234567"));
    // An incomplete group is refused before the keyring.
    part<QPushButton>(*group, "saveWeatherKitKey")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return status->text().startsWith("Fill in"); }, 10000));
    // The key pasted without its line breaks: OpenSSL cannot read it, so it is not saved.
    part<QPlainTextEdit>(*group, "weatherKitPrivateKey")->setPlainText(QString::fromLatin1(testKey).replace(u'\n', u' '));
    part<QPushButton>(*group, "saveWeatherKitKey")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return status->text().startsWith("The WeatherKit private key could not be used."); }, 10000))
        << status->text().toStdString();
    const auto refused = QCoro::waitFor(WeatherKitCredentialStore(keychain).load());
    ASSERT_TRUE(refused.has_value());
    EXPECT_FALSE(*refused);
    part<QPlainTextEdit>(*group, "weatherKitPrivateKey")->setPlainText(QString::fromLatin1(testKey));
    part<QPushButton>(*group, "saveWeatherKitKey")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return status->text() == "Your WeatherKit key is saved."; }, 10000))
        << status->text().toStdString();
  }
  const auto stored = QCoro::waitFor(WeatherKitCredentialStore(keychain).load());
  ASSERT_TRUE(stored && *stored);
  EXPECT_EQ(**stored, (WeatherKitCredentials{"TEAM123456", "com.example.weather", "KEY1234567", testKey}));
  for (QDirIterator it(home(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
    QFile file(it.next());
    if (file.open(QIODevice::ReadOnly)) {
      EXPECT_FALSE(file.readAll().contains(testKeyMiddle)) << file.fileName().toStdString();
    }
  }

  std::unique_ptr<QWidget> group(weatherKitKeySettings(model, nullptr));
  auto* team = part<QLineEdit>(*group, "weatherKitTeamID");
  ASSERT_TRUE(QTest::qWaitFor([&] { return team->text() == "TEAM123456"; }, 10000));
  EXPECT_TRUE(part<QPlainTextEdit>(*group, "weatherKitPrivateKey")->toPlainText().isEmpty());
  part<QPushButton>(*group, "removeWeatherKitKey")->click();
  auto* status = part<QLabel>(*group, "weatherKitKeyStatus");
  ASSERT_TRUE(QTest::qWaitFor([&] { return status->text() == "No WeatherKit key is saved."; }, 10000));
  EXPECT_TRUE(team->text().isEmpty());
  const auto removed = QCoro::waitFor(WeatherKitCredentialStore(keychain).load());
  ASSERT_TRUE(removed.has_value());
  EXPECT_FALSE(removed->has_value());
}

}  // namespace
