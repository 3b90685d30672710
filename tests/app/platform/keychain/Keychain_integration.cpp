// The Secret Service keyring against a real gnome-keyring-daemon on a
// private session bus, with a private home: first without a keyring service
// (saving fails and no file appears), then with one (store, read back,
// replace, delete).
#include <QDir>
#include <QDirIterator>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include "app/platform/keychain/KeychainStore.h"
#include "app/support/PrivateKeyring.h"

namespace {

using namespace Orvanta;
using namespace OrvantaTest;

// The keyring's answer, with the event loop running until it comes.
template <typename T>
T answer(QCoro::Task<T>&& task) {
  return QCoro::waitFor(std::move(task));
}

QStringList filesUnder(const QString& folder) {
  QStringList files;
  QDirIterator entries(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (entries.hasNext()) files.append(entries.next());
  return files;
}

using SecretServiceKeychain = PrivateKeyringTest;

TEST_F(SecretServiceKeychain, StoresReadsAndDeletesOnlyThroughTheKeyring) {
  auto keychain = makeSecretServiceKeychainStore();
  const KeychainItem item{QStringLiteral("com.kestrelwood.Tessarine.test"), QStringLiteral("openAI")};

  const auto refused = answer(keychain->saveSecretAsync(item, QStringLiteral("sk-first")));
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), KeychainError::unavailable);
  const auto unread = answer(keychain->readSecretAsync(item));
  ASSERT_FALSE(unread.has_value());
  EXPECT_EQ(unread.error(), KeychainError::unavailable);
  EXPECT_TRUE(filesUnder(home()).isEmpty())
      << "nothing falls back to a file: " << filesUnder(home()).join(u' ').toStdString();

  ASSERT_TRUE(startKeyring());

  auto absent = keychain->containsSecretAsync(item);
  EXPECT_FALSE(QCoro::waitFor(std::move(absent)));
  ASSERT_TRUE(answer(keychain->saveSecretAsync(item, QStringLiteral("sk-first"))).has_value());
  EXPECT_EQ(answer(keychain->readSecretAsync(item)).value_or(std::nullopt), QStringLiteral("sk-first"));
  ASSERT_TRUE(answer(keychain->saveSecretAsync(item, QStringLiteral("sk-second"))).has_value());
  EXPECT_EQ(answer(keychain->readSecretAsync(item)).value_or(std::nullopt), QStringLiteral("sk-second"));
  const KeychainItem other{item.service, QStringLiteral("anthropic")};
  EXPECT_EQ(answer(keychain->readSecretAsync(other)).value_or(QStringLiteral("error")), std::nullopt);

  auto present = keychain->containsSecretAsync(item);
  EXPECT_TRUE(QCoro::waitFor(std::move(present)));
  ASSERT_TRUE(answer(keychain->deleteSecretAsync(item)).has_value());
  auto gone = keychain->containsSecretAsync(item);
  EXPECT_FALSE(QCoro::waitFor(std::move(gone)));
  EXPECT_TRUE(answer(keychain->deleteSecretAsync(item)).has_value()) << "deleting a missing item succeeds";

  // The awaited forms never run a loop of their own: each call returns
  // suspended, and the keyring's answer resumes it from the event loop. (One
  // test per process: the session bus connection is the process's.)
  const KeychainItem awaited{item.service, QStringLiteral("xAI")};
  auto saving = keychain->saveSecretAsync(awaited, QStringLiteral("sk-awaited"));
  EXPECT_FALSE(saving.isReady()) << "the keyring was waited for inside the call";
  ASSERT_TRUE(QCoro::waitFor(std::move(saving)).has_value());
  auto reading = keychain->readSecretAsync(awaited);
  EXPECT_FALSE(reading.isReady());
  EXPECT_EQ(QCoro::waitFor(std::move(reading)).value_or(std::nullopt), QStringLiteral("sk-awaited"));
  auto deleting = keychain->deleteSecretAsync(awaited);
  ASSERT_TRUE(QCoro::waitFor(std::move(deleting)).has_value());
  auto missing = keychain->readSecretAsync(awaited);
  EXPECT_EQ(QCoro::waitFor(std::move(missing)).value_or(QStringLiteral("error")), std::nullopt);
}

}  // namespace
