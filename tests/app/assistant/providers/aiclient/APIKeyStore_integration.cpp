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

// A keyring that holds raw bytes, as the Secret Service does: a key that is not UTF-8 text is refused as
// an unreadable stored credential, never handed on with replacement characters; text is returned exactly.
class ByteKeychain final : public KeychainStore {
 public:
  QByteArray bytes;
  QCoro::Task<std::expected<std::optional<QString>, KeychainError>> readSecretAsync(KeychainItem) override {
    co_return std::optional<QString>(QString::fromUtf8(bytes));
  }
  QCoro::Task<std::expected<std::optional<std::string>, KeychainError>> readSecretBytesAsync(KeychainItem) override {
    co_return std::optional<std::string>(bytes.toStdString());
  }
  QCoro::Task<std::expected<void, KeychainError>> saveSecretAsync(KeychainItem, QString) override { co_return {}; }
  QCoro::Task<std::expected<void, KeychainError>> deleteSecretAsync(KeychainItem) override { co_return {}; }
};

TEST(AIAPIKeyStoreBytes, AKeyThatIsNotUTF8IsAnUnreadableStoredCredential) {
  auto keychain = std::make_shared<ByteKeychain>();
  const AIAPIKeyStore store(QStringLiteral("service"), keychain);
  for (const QByteArray& bad : {QByteArray("sk-\xff\xfe"), QByteArray("sk-\xc3"), QByteArray("\xed\xa0\x80")}) {
    keychain->bytes = bad;
    const auto key = answer(store.apiKeyAsync(AIProvider::openAI));
    ASSERT_FALSE(key) << bad.toHex().toStdString();
    EXPECT_TRUE(key.error().invalidStoredCredential);
    EXPECT_EQ(message(key.error()), "Orvanta's saved billing credential is invalid. Contact support before replacing it.");
  }
  keychain->bytes = QByteArray(" sk-\xc3\xa9 \n");
  EXPECT_EQ(answer(store.apiKeyAsync(AIProvider::openAI)).value_or(std::nullopt), QString::fromUtf8(" sk-\xc3\xa9 \n"));
}

}  // namespace
