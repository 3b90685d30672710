// The device credential in a real keyring (gnome-keyring-daemon on a private
// session bus): two hosted requests starting together load it on pool
// threads and end with one identity, which a later request reads back.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <chrono>
#include <cstdlib>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include "app/ai/TessarineHostedTransport.h"
#include "app/support/TestProcesses.h"

namespace {

using namespace Orvanta;
using namespace OrvantaTest;

// Asks the Secret Service every 50 ms which collection the alias "default" names. An error reply,
// as before the service is on the bus, and the path "/", which stands for no collection, both mean
// not yet. The deadline is checked only between calls, and false means it passed without an
// answer.
bool waitForDefaultCollection(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("ReadAlias"));
    call << QStringLiteral("default");
    const QDBusReply<QDBusObjectPath> alias = QDBusConnection::sessionBus().call(call);
    if (alias.isValid() && alias.value().path() != u"/") return true;
    QThread::msleep(50);
  }
  return false;
}

TEST(HostedCredentialKeyring, ConcurrentFirstUsesStoreOneIdentity) {
  const QString dbusDaemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
  const QString keyringDaemon = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
  if (dbusDaemon.isEmpty() || keyringDaemon.isEmpty()) {
    // FAIL returns from the test, so the skip below is reached only outside CI.
    if (runsInCI()) FAIL() << "dbus-daemon and gnome-keyring-daemon are required under CI";
    GTEST_SKIP() << "dbus-daemon or gnome-keyring-daemon is not installed";
  }
  // Declared before the two child processes, so it is destroyed after them and the directory
  // outlives both holders.
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  const QString home = root.filePath(QStringLiteral("home"));
  const QString runtime = root.filePath(QStringLiteral("runtime"));
  ASSERT_TRUE(QDir().mkpath(home) && QDir().mkpath(runtime));
  QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  // Set before either daemon starts, because a child process inherits the environment as it is at
  // its launch.
  for (const auto& [name, value] :
       {std::pair{"HOME", home}, std::pair{"XDG_RUNTIME_DIR", runtime},
        std::pair{"XDG_DATA_HOME", home + QStringLiteral("/.local/share")},
        std::pair{"XDG_CONFIG_HOME", home + QStringLiteral("/.config")},
        std::pair{"XDG_CACHE_HOME", home + QStringLiteral("/.cache")}}) {
    ::setenv(name, value.toLocal8Bit().constData(), 1);
  }
  const QString busPath = root.filePath(QStringLiteral("bus"));
  const QString config = root.filePath(QStringLiteral("bus.conf"));
  {
    // The inner scope closes and so flushes the file before the bus daemon reads it.
    QFile file(config);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(privateSessionBusConfig(busPath));
  }
  ChildProcess bus;
  // --nofork keeps the daemon as the direct child, and --print-address=1 writes the address to
  // standard output, where readLine picks it up.
  bus.process.start(dbusDaemon, {QStringLiteral("--nofork"), QStringLiteral("--config-file=") + config,
                                 QStringLiteral("--print-address=1")});
  ASSERT_TRUE(bus.process.waitForStarted(5000));
  ASSERT_TRUE(bus.process.waitForReadyRead(5000)) << "the bus printed no address";
  const QByteArray address = bus.process.readLine().trimmed();
  ::setenv("DBUS_SESSION_BUS_ADDRESS", address.constData(), 1);
  // Qt connects to the session bus on first use and keeps that connection, so the address has to
  // be in the environment before this call.
  ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());

  ChildProcess keyring;
  keyring.process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  keyring.process.start(keyringDaemon, {QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                                        QStringLiteral("--components=secrets")});
  ASSERT_TRUE(keyring.process.waitForStarted(5000));
  // With --unlock the daemon reads the login password from standard input up to its end, so the
  // channel must be closed after this write.
  keyring.process.write("\n");
  ASSERT_TRUE(keyring.process.waitForBytesWritten(5000));
  keyring.process.closeWriteChannel();
  ASSERT_TRUE(waitForDefaultCollection(std::chrono::seconds(10))) << "the keyring did not make its login collection";

  // Nothing is sent here: the address only has to be usable.
  const TessarineBillingConfiguration configuration(TessarineBillingEnvironment::sandbox, QUrl("https://127.0.0.1:9"));
  // Builds a new client and store for each request, so no client object is shared and the
  // identities cannot agree through one.
  const auto client = [&] {
    return TessarineBillingClient(configuration, makeTessarineBillingKeychainStore(configuration.environment), nullptr);
  };
  // Both tasks are started before either is waited for; waiting in between would turn the race
  // into two requests in sequence.
  auto first = hostedDeviceIdentity(client());
  auto second = hostedDeviceIdentity(client());
  const auto a = QCoro::waitFor(std::move(first));
  const auto b = QCoro::waitFor(std::move(second));
  ASSERT_TRUE(a) << message(a.error()).toStdString();
  ASSERT_TRUE(b) << message(b.error()).toStdString();
  EXPECT_EQ(*a, *b);
  EXPECT_TRUE(isWellFormedDeviceSecret(a->deviceSecret));

  // Reads the entry through a separate store, not through a client. The outer check covers a
  // failed read, the inner one an absent entry.
  const auto stored = makeSecretServiceKeychainStore()->readSecret(
      {QStringLiteral("io.tessarine.billing.device"), QStringLiteral("sandbox-device-credential-v1")});
  ASSERT_TRUE(stored && *stored);
  const auto json = nlohmann::ordered_json::parse((*stored)->toStdString());
  // QUuid prints in lower case, while the stored ID is in upper case without braces.
  EXPECT_EQ(QString::fromStdString(json.at("installationID").get<std::string>()),
            a->installationID.toString(QUuid::WithoutBraces).toUpper());
  const auto later = QCoro::waitFor(hostedDeviceIdentity(client()));
  ASSERT_TRUE(later);
  EXPECT_EQ(*later, *a);
}

}  // namespace
