// The provider key store against a real gnome-keyring-daemon on a private
// session bus with a private home: keys are stored trimmed, one item per
// provider, replaced in place, refused unchanged, deleted independently.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "app/ai/AIAPIKeyStore.h"
#include "app/support/TestProcesses.h"

namespace {

using namespace Orvanta;
using namespace OrvantaTest;

// A polling helper and one test that builds its surroundings in order: temporary directories,
// environment variables, a bus daemon, then a keyring daemon on that bus. Each stage feeds the
// next, and the store is first used once keyringReady has seen a default collection. The helper
// calls ReadAlias every 50 ms until its deadline, taking both a failed call and the path "/" (no
// such collection) as not ready yet. The store checks then run as one sequence, each relying on
// what earlier ones left in the keyring.
bool keyringReady(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.secrets", "/org/freedesktop/secrets",
                                                       "org.freedesktop.Secret.Service", "ReadAlias");
    call << QStringLiteral("default");
    const QDBusReply<QDBusObjectPath> alias = QDBusConnection::sessionBus().call(call);
    if (alias.isValid() && alias.value().path() != u"/") return true;
    QThread::msleep(50);
  }
  return false;
}

TEST(AIAPIKeyStoreKeyring, KeepsOneTrimmedKeyPerProvider) {
  const QString dbusDaemon = QStandardPaths::findExecutable("dbus-daemon");
  const QString keyringDaemon = QStandardPaths::findExecutable("gnome-keyring-daemon");
  if (dbusDaemon.isEmpty() || keyringDaemon.isEmpty()) {
    // FAIL returns from the test, so the skip below is reached only outside CI.
    if (runsInCI()) FAIL() << "dbus-daemon and gnome-keyring-daemon are required under CI";
    GTEST_SKIP() << "dbus-daemon or gnome-keyring-daemon is not installed";
  }
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  const QString home = root.filePath("home");
  const QString runtime = root.filePath("runtime");
  ASSERT_TRUE(QDir().mkpath(home) && QDir().mkpath(runtime));
  QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  // Set before either daemon starts, because child processes inherit the environment; this keeps
  // the keyring's files under the temporary root.
  for (const auto& [name, value] : {std::pair{"HOME", home}, std::pair{"XDG_RUNTIME_DIR", runtime},
                                    std::pair{"XDG_DATA_HOME", home + "/.local/share"},
                                    std::pair{"XDG_CONFIG_HOME", home + "/.config"}}) {
    ::setenv(name, value.toLocal8Bit().constData(), 1);
  }
  const QString config = root.filePath("bus.conf");
  {
    // The inner scope closes the file, flushing it before dbus-daemon reads it.
    QFile file(config);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(privateSessionBusConfig(root.filePath("bus")));
  }
  ChildProcess bus;
  bus.process.start(dbusDaemon, {"--nofork", "--config-file=" + config, "--print-address=1"});
  ASSERT_TRUE(bus.process.waitForStarted(5000));
  ASSERT_TRUE(bus.process.waitForReadyRead(5000));
  ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.process.readLine().trimmed().constData(), 1);
  // Qt opens the session bus on first use and keeps that connection, so the address must already
  // be in the environment here.
  ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
  ChildProcess keyring;
  keyring.process.start(keyringDaemon, {"--foreground", "--unlock", "--components=secrets"});
  ASSERT_TRUE(keyring.process.waitForStarted(5000));
  // The daemon reads the unlock password from standard input up to its end, so the write channel
  // has to be closed afterwards.
  keyring.process.write("\n");
  ASSERT_TRUE(keyring.process.waitForBytesWritten(5000));
  keyring.process.closeWriteChannel();
  ASSERT_TRUE(keyringReady(std::chrono::seconds(10)));

  const AIAPIKeyStore store(QStringLiteral("com.kestrelwood.Orvanta.lifetime-ai-api-key.test"),
                            makeSecretServiceKeychainStore());
  // The fallback "error" differs from nullopt, so a failed read cannot pass for a successful read
  // that found no key.
  EXPECT_EQ(store.apiKey(AIProvider::openAI).value_or(QStringLiteral("error")), std::nullopt);
  ASSERT_TRUE(store.setAPIKey("  abc\n", AIProvider::openAI).has_value());
  EXPECT_EQ(store.apiKey(AIProvider::openAI).value_or(std::nullopt), "abc");
  // Trimming removes only outer whitespace; a line break inside the key remains and gets it
  // refused. The next read shows "abc" still in place.
  EXPECT_EQ(store.setAPIKey("ab\ncd", AIProvider::openAI).error(), AIKeyError(AIChatError::missingAPIKey));
  EXPECT_EQ(store.apiKey(AIProvider::openAI).value_or(std::nullopt), "abc");
  ASSERT_TRUE(store.setAPIKey(QString(4096, u'k'), AIProvider::openAI).has_value());
  EXPECT_EQ(store.apiKey(AIProvider::openAI).value_or(std::nullopt), QString(4096, u'k'));
  ASSERT_TRUE(store.setAPIKey("sk-xai", AIProvider::xAI).has_value());
  ASSERT_TRUE(store.deleteAPIKey(AIProvider::openAI).has_value());
  EXPECT_EQ(store.apiKey(AIProvider::openAI).value_or(QStringLiteral("error")), std::nullopt);
  EXPECT_EQ(store.apiKey(AIProvider::xAI).value_or(std::nullopt), "sk-xai");
  // Deleting a key that was never stored counts as success.
  EXPECT_TRUE(store.deleteAPIKey(AIProvider::anthropic).has_value());
  QStringList files;
  // Hidden is needed to descend into directories such as .local. The xAI key is still stored at
  // this point, so a plain-text copy would be found.
  for (QDirIterator it(home, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
    const QString path = it.next();
    QFile file(path);
    if (file.open(QIODevice::ReadOnly) && file.readAll().contains("sk-xai")) files.append(path);
  }
  EXPECT_TRUE(files.isEmpty()) << "a key reached a plain file: " << files.join(u' ').toStdString();
}

}  // namespace
