#pragma once
// A private home and session bus for the test process, and on request a
// gnome-keyring-daemon on that bus, for tests of the Secret Service keyring.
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
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/support/PrivateBus.h"
#include "app/support/TestProcesses.h"

namespace OrvantaTest {

// The daemon takes its name before it has made the login keyring from the
// password on its input; the keyring is ready once the default alias names it.
inline bool waitForDefaultCollection(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    // A plain call: an interface object would introspect the service.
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

// Before the test body: HOME, XDG_RUNTIME_DIR (0700) and the XDG data, config
// and cache homes in a temporary folder, and a private bus made the session
// bus. No keyring runs until the test calls startKeyring(). Qt keeps its first
// session bus connection for the life of the process, so one test per
// executable.
class PrivateKeyringTest : public ::testing::Test {
 protected:
  ~PrivateKeyringTest() override {
    for (auto saved = savedEnvironment_.rbegin(); saved != savedEnvironment_.rend(); ++saved) {
      if (saved->second) {
        ::setenv(saved->first, saved->second->c_str(), 1);
      } else {
        ::unsetenv(saved->first);
      }
    }
  }

  void SetUp() override {
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty() || keyringDaemon().isEmpty()) {
      if (runsInCI()) FAIL() << "dbus-daemon and gnome-keyring-daemon are required under CI";
      GTEST_SKIP() << "dbus-daemon or gnome-keyring-daemon is not installed";
    }

    ASSERT_TRUE(root_.isValid());
    home_ = root_.filePath(QStringLiteral("home"));
    const QString runtime = root_.filePath(QStringLiteral("runtime"));
    ASSERT_TRUE(QDir().mkpath(home_) && QDir().mkpath(runtime));
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    for (const auto& [name, value] :
         {std::pair{"HOME", home_}, std::pair{"XDG_RUNTIME_DIR", runtime},
          std::pair{"XDG_DATA_HOME", home_ + QStringLiteral("/.local/share")},
          std::pair{"XDG_CONFIG_HOME", home_ + QStringLiteral("/.config")},
          std::pair{"XDG_CACHE_HOME", home_ + QStringLiteral("/.cache")}}) {
      setEnvironment(name, value);
    }

    const QString address = bus_.start();
    ASSERT_FALSE(address.isEmpty()) << bus_.failure();
    setEnvironment("DBUS_SESSION_BUS_ADDRESS", address);
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
  }

  // Starts the keyring on the session bus and waits for its login collection.
  ::testing::AssertionResult startKeyring() {
    keyring_.process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    keyring_.process.start(keyringDaemon(), {QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                                             QStringLiteral("--components=secrets")});
    if (!keyring_.process.waitForStarted(5000)) {
      return ::testing::AssertionFailure() << "gnome-keyring-daemon did not start";
    }
    // An empty password line: the daemon makes an unlocked login keyring with it.
    keyring_.process.write("\n");
    if (!keyring_.process.waitForBytesWritten(5000)) {
      return ::testing::AssertionFailure() << "the keyring did not read its password";
    }
    keyring_.process.closeWriteChannel();
    if (!waitForDefaultCollection(std::chrono::seconds(10))) {
      return ::testing::AssertionFailure() << "the keyring did not make its login collection";
    }
    return ::testing::AssertionSuccess();
  }

  const QString& home() const { return home_; }

 private:
  static QString keyringDaemon() { return QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon")); }

  void setEnvironment(const char* name, const QString& value) {
    const char* previous = std::getenv(name);
    savedEnvironment_.emplace_back(name, previous ? std::optional<std::string>(previous) : std::nullopt);
    ::setenv(name, value.toLocal8Bit().constData(), 1);
  }

  QTemporaryDir root_;
  QString home_;
  PrivateBus bus_;
  ChildProcess keyring_;
  std::vector<std::pair<const char*, std::optional<std::string>>> savedEnvironment_;
};

}  // namespace OrvantaTest
