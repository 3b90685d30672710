// The aviationstack key against a private gnome-keyring: saved trimmed as
// one item, replaced in place by a second save, never in a file, and gone
// after a removal (removing again still succeeds).
#include <gtest/gtest.h>

#include <QCoro/QCoroTask>
#include <QDirIterator>

#include "app/info/flights/AviationstackAPIKeyStore.h"
#include "app/model/AppModel.h"
#include "app/support/PrivateKeyring.h"

using namespace Orvanta;

using AviationstackKeyKeyring = OrvantaTest::PrivateKeyringTest;

TEST_F(AviationstackKeyKeyring, SavesTrimmedReplacesAndRemoves) {
  ASSERT_TRUE(startKeyring());
  const AviationstackAPIKeyStore store(makeSecretServiceKeychainStore(), AppModel::aviationstackAPIKeyStore());
  const auto empty = QCoro::waitFor(store.apiKey());
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(*empty, std::nullopt);
  ASSERT_TRUE(QCoro::waitFor(store.setAPIKey(QStringLiteral(" first-secret-key\n"))));
  ASSERT_TRUE(QCoro::waitFor(store.setAPIKey(QStringLiteral("second-secret-key"))));
  const auto stored = QCoro::waitFor(store.apiKey());
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(*stored, QStringLiteral("second-secret-key"));
  for (QDirIterator it(home(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
    QFile file(it.next());
    if (file.open(QIODevice::ReadOnly)) EXPECT_FALSE(file.readAll().contains("secret-key")) << file.fileName().toStdString();
  }
  ASSERT_TRUE(QCoro::waitFor(store.deleteAPIKey()));
  ASSERT_TRUE(QCoro::waitFor(store.deleteAPIKey()));
  const auto removed = QCoro::waitFor(store.apiKey());
  ASSERT_TRUE(removed.has_value());
  EXPECT_EQ(*removed, std::nullopt);
}
