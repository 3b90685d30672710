// The Secret Service keyring against a real gnome-keyring-daemon on a
// private session bus, with a private home: first without a keyring service
// (saving fails and no file appears), then with one (store, read back,
// replace, delete).
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include "app/support/TestProcesses.h"

#include <chrono>
#include <cstdlib>

#include "app/platform/KeychainStore.h"

namespace {

using namespace Orvanta;
using namespace OrvantaTest;

// Lists files at every depth, hidden ones too. QDir::Hidden also lets the walk enter dot folders
// such as .config and .local; without it a secret written there would go unnoticed.
QStringList filesUnder(const QString& folder) {
  QStringList files;
  QDirIterator entries(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (entries.hasNext()) files.append(entries.next());
  return files;
}

// The daemon takes its name before it has made the login keyring from the
// password on its input; the keyring is ready once the default alias names it.
bool waitForDefaultCollection(std::chrono::milliseconds timeout) {
  // The steady clock keeps the limit right when the wall clock is changed. The deadline is checked
  // before each attempt, not during the blocking call.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    // A plain call: an interface object would introspect the service.
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("ReadAlias"));
    call << QStringLiteral("default");
    const QDBusReply<QDBusObjectPath> alias = QDBusConnection::sessionBus().call(call);
    // An invalid reply means the call failed, as it does while nobody owns the name; the path "/"
    // means the service runs but no collection has the alias yet. Both lead to another try after
    // 50 ms.
    if (alias.isValid() && alias.value().path() != u"/") return true;
    QThread::msleep(50);
  }
  return false;
}

TEST(SecretServiceKeychain, StoresReadsAndDeletesOnlyThroughTheKeyring) {
  const QString dbusDaemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
  const QString keyringDaemon = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
  if (dbusDaemon.isEmpty() || keyringDaemon.isEmpty()) {
    // FAIL() returns from the test, so the skip below is reached only outside CI.
    if (runsInCI()) FAIL() << "dbus-daemon and gnome-keyring-daemon are required under CI";
    GTEST_SKIP() << "dbus-daemon or gnome-keyring-daemon is not installed";
  }

  // Declared before both child processes, so it is destroyed after them: the home, the runtime
  // folder and the bus socket stay in place as long as those objects live.
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  const QString home = root.filePath(QStringLiteral("home"));
  const QString runtime = root.filePath(QStringLiteral("runtime"));
  ASSERT_TRUE(QDir().mkpath(home) && QDir().mkpath(runtime));
  // The XDG rules want the runtime folder open to its owner alone, which is mode 0700.
  QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  for (const auto& [name, value] :
       {std::pair{"HOME", home}, std::pair{"XDG_RUNTIME_DIR", runtime},
        std::pair{"XDG_DATA_HOME", home + QStringLiteral("/.local/share")},
        std::pair{"XDG_CONFIG_HOME", home + QStringLiteral("/.config")},
        std::pair{"XDG_CACHE_HOME", home + QStringLiteral("/.cache")}}) {
    ::setenv(name, value.toLocal8Bit().constData(), 1);
  }

  // A bus without service files, so nothing is started behind the test.
  const QString busPath = root.filePath(QStringLiteral("bus"));
  const QString config = root.filePath(QStringLiteral("bus.conf"));
  {
    // The inner scope closes the file, which flushes it, before dbus-daemon reads it.
    QFile file(config);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(privateSessionBusConfig(busPath));
  }
  ChildProcess bus;
  // With --nofork the started process is the bus itself, so this object keeps hold of it. The 1
  // sends the address to standard output, where it is read below.
  bus.process.start(dbusDaemon, {QStringLiteral("--nofork"), QStringLiteral("--config-file=") + config,
                                 QStringLiteral("--print-address=1")});
  ASSERT_TRUE(bus.process.waitForStarted(5000));
  ASSERT_TRUE(bus.process.waitForReadyRead(5000)) << "the bus printed no address";
  const QByteArray address = bus.process.readLine().trimmed();
  ::setenv("DBUS_SESSION_BUS_ADDRESS", address.constData(), 1);
  // Qt connects to the session bus on the first sessionBus() call and keeps that connection, so
  // the address has to be in the environment before this line.
  ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());

  // The same store is used before and after the keyring starts, so it has to find a service that
  // appears later.
  auto keychain = makeSecretServiceKeychainStore();
  const KeychainItem item{QStringLiteral("com.kestrelwood.Tessarine.test"), QStringLiteral("openAI")};

  const auto refused = keychain->saveSecret(item, QStringLiteral("sk-first"));
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), KeychainError::unavailable);
  // A missing service must read as an error; an empty success would look like an item that was
  // never saved.
  const auto unread = keychain->readSecret(item);
  ASSERT_FALSE(unread.has_value());
  EXPECT_EQ(unread.error(), KeychainError::unavailable);
  // Only the home is searched: the bus configuration lies beside it in the root and does not
  // count.
  EXPECT_TRUE(filesUnder(home).isEmpty()) << "nothing falls back to a file: " << filesUnder(home).join(u' ').toStdString();

  ChildProcess keyring;
  keyring.process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  keyring.process.start(keyringDaemon, {QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                                        QStringLiteral("--components=secrets")});
  ASSERT_TRUE(keyring.process.waitForStarted(5000));
  // An empty password line: the daemon makes an unlocked login keyring with it.
  keyring.process.write("\n");
  ASSERT_TRUE(keyring.process.waitForBytesWritten(5000));
  // Closing the channel gives the daemon the end of its input, so it does not wait for more of the
  // password.
  keyring.process.closeWriteChannel();
  ASSERT_TRUE(waitForDefaultCollection(std::chrono::seconds(10))) << "the keyring did not make its login collection";

  EXPECT_FALSE(keychain->containsSecret(item));
  ASSERT_TRUE(keychain->saveSecret(item, QStringLiteral("sk-first")).has_value());
  // A failed read becomes nullopt here, which differs from the expected text and so fails the
  // check.
  EXPECT_EQ(keychain->readSecret(item).value_or(std::nullopt), QStringLiteral("sk-first"));
  ASSERT_TRUE(keychain->saveSecret(item, QStringLiteral("sk-second")).has_value());
  EXPECT_EQ(keychain->readSecret(item).value_or(std::nullopt), QStringLiteral("sk-second"));
  // Here the fallback is a text: a failed read gives "error" and fails, and only a successful read
  // that found nothing equals nullopt. The other account name also shows that items of one service
  // are kept apart.
  EXPECT_EQ(keychain->readSecret({item.service, QStringLiteral("anthropic")}).value_or(QStringLiteral("error")),
            std::nullopt);

  ASSERT_TRUE(keychain->deleteSecret(item).has_value());
  EXPECT_FALSE(keychain->containsSecret(item));
  EXPECT_TRUE(keychain->deleteSecret(item).has_value()) << "deleting a missing item succeeds";
}

}  // namespace
