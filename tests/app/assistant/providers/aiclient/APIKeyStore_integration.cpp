// The provider key store against a real gnome-keyring-daemon on a private
// session bus with a private home: keys are stored trimmed, one item per
// provider, replaced in place, refused unchanged, deleted independently.
#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include "app/assistant/providers/AIAPIKeyStore.h"
#include "app/support/PrivateKeyring.h"

namespace {

using namespace Orvanta;
using namespace OrvantaTest;

// The keyring's answer, with the event loop running until it comes.
template <typename T>
T answer(QCoro::Task<T>&& task) {
  return QCoro::waitFor(std::move(task));
}

using AIAPIKeyStoreKeyring = PrivateKeyringTest;

TEST_F(AIAPIKeyStoreKeyring, KeepsOneTrimmedKeyPerProvider) {
  ASSERT_TRUE(startKeyring());

  const AIAPIKeyStore store(QStringLiteral("com.kestrelwood.Orvanta.lifetime-ai-api-key.test"),
                            makeSecretServiceKeychainStore());
  EXPECT_EQ(answer(store.apiKeyAsync(AIProvider::openAI)).value_or(QStringLiteral("error")), std::nullopt);
  ASSERT_TRUE(answer(store.setAPIKeyAsync("  abc\n", AIProvider::openAI)).has_value());
  EXPECT_EQ(answer(store.apiKeyAsync(AIProvider::openAI)).value_or(std::nullopt), "abc");
  EXPECT_EQ(answer(store.setAPIKeyAsync("ab\ncd", AIProvider::openAI)).error(), AIKeyError(AIChatError::missingAPIKey));
  EXPECT_EQ(answer(store.apiKeyAsync(AIProvider::openAI)).value_or(std::nullopt), "abc");
  ASSERT_TRUE(answer(store.setAPIKeyAsync(QString(4096, u'k'), AIProvider::openAI)).has_value());
  EXPECT_EQ(answer(store.apiKeyAsync(AIProvider::openAI)).value_or(std::nullopt), QString(4096, u'k'));
  ASSERT_TRUE(answer(store.setAPIKeyAsync("sk-xai", AIProvider::xAI)).has_value());
  ASSERT_TRUE(answer(store.deleteAPIKeyAsync(AIProvider::openAI)).has_value());
  EXPECT_EQ(answer(store.apiKeyAsync(AIProvider::openAI)).value_or(QStringLiteral("error")), std::nullopt);
  EXPECT_EQ(answer(store.apiKeyAsync(AIProvider::xAI)).value_or(std::nullopt), "sk-xai");
  EXPECT_TRUE(answer(store.deleteAPIKeyAsync(AIProvider::anthropic)).has_value());
  QStringList files;
  for (QDirIterator it(home(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
    const QString path = it.next();
    QFile file(path);
    if (file.open(QIODevice::ReadOnly) && file.readAll().contains("sk-xai")) files.append(path);
  }
  EXPECT_TRUE(files.isEmpty()) << "a key reached a plain file: " << files.join(u' ').toStdString();
}

}  // namespace
