// The X bearer token through Settings → X feed into gnome-keyring and back
// out to the client: saved trimmed, never in a plain file, removed again.
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "app/info/x-feed/XPostClient.h"
#include "app/info/x-feed/views/XFeedSettings.h"
#include "app/platform/settings/UserDefaults.h"
#include "app/model/AppModel.h"
#include "app/support/PrivateKeyring.h"

namespace Orvanta {
namespace {

using XFeedTokenKeyring = OrvantaTest::PrivateKeyringTest;

// Uses a real keyring service, with the settings widget writing and a separate client reading, so
// both sides must agree on the stored item. The keyring has to be running before the model is
// built on it.
TEST_F(XFeedTokenKeyring, SettingsSaveTheTrimmedTokenTheClientReadsAndRemoveIt) {
  ASSERT_TRUE(startKeyring());
  // The settings file lies under the test's home folder, so the file search further down covers it
  // too.
  auto defaults = UserDefaults::open(UserDefaults::standardSuiteName, (home() + QStringLiteral("/.config")).toStdString());
  ASSERT_TRUE(defaults.has_value());
  AppModelServices services;
  services.keychain = makeSecretServiceKeychainStore();
  AppModel model(**defaults, std::move(services));
  XFeedSettingsDraft draft;
  std::unique_ptr<QWidget> settings(xFeedSettings(model, draft, nullptr));
  auto* field = settings->findChild<QLineEdit*>(QStringLiteral("xAPITokenField"));
  auto* save = settings->findChild<QPushButton*>(QStringLiteral("xAPITokenSave"));
  auto* remove = settings->findChild<QPushButton*>(QStringLiteral("xAPITokenRemove"));
  auto* feedback = settings->findChild<QLabel*>(QStringLiteral("xTokenFeedback"));
  ASSERT_TRUE(field && save && remove && feedback);
  EXPECT_FALSE(save->isEnabled());
  // The blanks around the token are typed on purpose: the client must later read it back without
  // them.
  QTest::keyClicks(field, QStringLiteral("  AAAA-secret-bearer "));
  ASSERT_TRUE(save->isEnabled());
  save->click();
  // Saving finishes after click() returns, so the test waits for the model to report a token
  // before it looks at the feedback and the emptied field.
  ASSERT_TRUE(QTest::qWaitFor([&] { return model.hasXAPIToken(); }, 10000));
  EXPECT_EQ(feedback->text(), QStringLiteral("X API token saved securely in the desktop's keyring."));
  EXPECT_TRUE(field->text().isEmpty());

  // No network manager is passed, as the client is used here for reading its token alone. It
  // shares the model's keychain and token item, which is how it finds what the settings saved.
  XPostClient client(nullptr, ServiceHosts(), model.keychain(), AppModel::xAPITokenStore());
  auto reading = client.loadBearerToken();
  EXPECT_EQ(QCoro::waitFor(reading), QStringLiteral("AAAA-secret-bearer"));
  QStringList files;
  // The Hidden flag also makes the search enter hidden folders such as .config; without it the
  // settings file would be passed over. Files that can't be opened are skipped.
  for (QDirIterator it(home(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
    const QString path = it.next();
    QFile file(path);
    if (file.open(QIODevice::ReadOnly) && file.readAll().contains("AAAA-secret-bearer")) files.append(path);
  }
  EXPECT_TRUE(files.isEmpty()) << "the token reached a plain file: " << files.join(u' ').toStdString();

  remove->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model.hasXAPIToken(); }, 10000));
  EXPECT_EQ(feedback->text(), QStringLiteral("X API token removed."));
  // The same client reads a second time, so a token it had kept from the first reading would show
  // up here. A removed token comes back as no value, not as an empty string.
  auto again = client.loadBearerToken();
  EXPECT_EQ(QCoro::waitFor(again), std::nullopt);
}

}  // namespace
}  // namespace Orvanta
