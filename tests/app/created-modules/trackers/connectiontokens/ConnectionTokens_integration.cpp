// Connection tokens in a real keyring (gnome-keyring on a private bus): the
// account of a component's exact connection, saving, reading, the rule of a
// token's characters, deleting, and removing one module's tokens through its
// index while another module's stay, also when the index names an account
// whose token never got written.
#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include "app/created-modules/trackers/ModuleConnectionTokens.h"
#include "app/support/PrivateKeyring.h"
#include "app/support/QtPrinters.h"

namespace OrvantaTest {
namespace {

using namespace Orvanta;

template <typename T>
T finishTokenTask(QCoro::Task<T>&& task) {
  return QCoro::waitFor(std::move(task));
}

// The stored token, or "<failed>" when the keyring could not be read.
std::optional<QString> storedToken(ModuleConnectionTokens& tokens, const QString& account) {
  const auto loaded = finishTokenTask(tokens.load(account));
  return loaded ? *loaded : std::optional<QString>(QStringLiteral("<failed>"));
}

ModuleRecipe::Component connected(const QString& id, const QString& body = {}) {
  ModuleRecipe::Component component(u"remoteValue", 100);
  component.id = id;
  component.connection = ModuleRecipe::Connection{QStringLiteral("https://api.example.com/v1/status"),
                                                  QStringLiteral("/value"), body, true};
  return component;
}

class ConnectionTokens : public PrivateKeyringTest {};

TEST_F(ConnectionTokens, StoreReadDeleteAndRemoveAModulesTokens) {
  ASSERT_TRUE(startKeyring());
  const auto keychain = makeSecretServiceKeychainStore();
  ModuleConnectionTokens tokens(keychain);
  const QUuid moduleA = QUuid::fromString(QStringLiteral("0f8e3c2a-1b4d-4e6f-8a9b-0c1d2e3f4a5b"));
  const QUuid moduleB = QUuid::createUuid();

  const auto account = *ModuleConnectionTokens::account(moduleA, connected(QStringLiteral("status")));
  EXPECT_TRUE(account.startsWith(QStringLiteral("0F8E3C2A-1B4D-4E6F-8A9B-0C1D2E3F4A5B:status:"))) << account.toStdString();
  EXPECT_EQ(account.section(u':', 2).size(), 64);
  // Only the exact connection finds its token.
  const auto edited = *ModuleConnectionTokens::account(moduleA, connected(QStringLiteral("status"), "{}"));
  EXPECT_NE(edited, account);

  EXPECT_EQ(storedToken(tokens, account), std::optional<QString>());
  const QString longest(ModuleConnectionTokens::tokenByteLimit, u'k');
  ASSERT_TRUE(finishTokenTask(tokens.store(longest, account)));
  EXPECT_EQ(storedToken(tokens, account), std::optional<QString>(longest));
  EXPECT_EQ(storedToken(tokens, edited), std::optional<QString>());

  const QString refused = QStringLiteral("Enter a token without spaces or control characters.");
  for (const QString& bad : {QStringLiteral("abc "), QStringLiteral("t\u00f6ken"), QStringLiteral("a\tb"),
                             QString(ModuleConnectionTokens::tokenByteLimit + 1, u'k')}) {
    const auto result = finishTokenTask(tokens.store(bad, account));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, refused);
  }
  EXPECT_EQ(storedToken(tokens, account), std::optional<QString>(longest)) << "a refusal changes nothing";

  // Deleting succeeds whether or not anything was stored.
  ASSERT_TRUE(finishTokenTask(tokens.store(QString(), account)));
  EXPECT_EQ(storedToken(tokens, account), std::optional<QString>());
  ASSERT_TRUE(finishTokenTask(tokens.store(QString(), account)));

  // Two modules with tokens; A's index also names an account whose token a
  // crash kept from being written, and (damaged) one of B's.
  const auto a1 = *ModuleConnectionTokens::account(moduleA, connected(QStringLiteral("one")));
  const auto a2 = *ModuleConnectionTokens::account(moduleA, connected(QStringLiteral("two")));
  const auto b1 = *ModuleConnectionTokens::account(moduleB, connected(QStringLiteral("one")));
  ASSERT_TRUE(finishTokenTask(tokens.store(QStringLiteral("tokenA1"), a1)));
  ASSERT_TRUE(finishTokenTask(tokens.store(QStringLiteral("tokenA2"), a2)));
  ASSERT_TRUE(finishTokenTask(tokens.store(QStringLiteral("tokenB1"), b1)));
  const QString indexA = moduleA.toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(":index");
  const KeychainItem indexItem{QString::fromLatin1(ModuleConnectionTokens::service), indexA};
  const auto index = finishTokenTask(keychain->readSecretAsync(indexItem));
  ASSERT_TRUE(index && *index);
  const QString unwritten = a1.section(u':', 0, 0) + QStringLiteral(":three:") + QString(64, u'0');
  const QString damaged = QString(**index).chopped(1) + QStringLiteral(",\"%1\",\"%2\"]").arg(unwritten, b1);
  ASSERT_TRUE(finishTokenTask(keychain->saveSecretAsync(indexItem, damaged)));

  finishTokenTask(tokens.removeAll(moduleA));
  EXPECT_EQ(storedToken(tokens, a1), std::optional<QString>());
  EXPECT_EQ(storedToken(tokens, a2), std::optional<QString>());
  EXPECT_EQ(storedToken(tokens, b1), std::optional<QString>(QStringLiteral("tokenB1")));
  const auto cleared = finishTokenTask(keychain->readSecretAsync(indexItem));
  ASSERT_TRUE(cleared);
  EXPECT_FALSE(*cleared) << "the index goes after its tokens";
}

}  // namespace
}  // namespace OrvantaTest
