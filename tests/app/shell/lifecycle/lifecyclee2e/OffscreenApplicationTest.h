#pragma once
// The opening of the suites that start the real program offscreen: private
// XDG folders (set in this process too, so that paths computed here are the
// program's), a private session bus, and copies of Orvanta started on them.
#include "TestPaths.h"
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "app/platform/desktop/SingleInstance.h"
#include "app/platform/settings/UserDefaults.h"
#include "app/support/EventWait.h"
#include "app/support/PrivateBus.h"
#include "app/support/ProgramQuit.h"
#include "app/support/TestProcesses.h"

namespace OrvantaTest {

class OffscreenApplicationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty()) {
      if (runsInCI()) FAIL() << "dbus-daemon is missing: scripts/setup installs it";
      GTEST_SKIP() << "dbus-daemon is not installed";
    }
    ASSERT_TRUE(home_.isValid());
    // Short: socket paths under it must fit a Unix socket address.
    char pattern[] = "/tmp/oeXXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    runtime_ = pattern;
    const QString address = bus_.start();
    ASSERT_FALSE(address.isEmpty()) << bus_.failure();
    busConnection_ = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, busName()));
    ASSERT_TRUE(busConnection_->isConnected());
    setVariable("XDG_CONFIG_HOME", home_.filePath("config").toStdString());
    setVariable("XDG_DATA_HOME", home_.filePath("data").toStdString());
    setVariable("XDG_RUNTIME_DIR", runtime_.string());
    setVariable("DBUS_SESSION_BUS_ADDRESS", address.toStdString());
    setVariable("QT_QPA_PLATFORM", "offscreen");
  }

  void TearDown() override {
    copies_.clear();
    busConnection_.reset();
    QDBusConnection::disconnectFromBus(busName());
    for (const auto& [name, value] : previous_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
    if (!runtime_.empty()) std::filesystem::remove_all(runtime_);
  }

  std::filesystem::path configHome() const { return home_.filePath("config").toStdString(); }
  std::filesystem::path settingsFile() const {
    return configHome() / (Orvanta::UserDefaults::standardSuiteName.toStdString() + ".json");
  }

  // The settings the program starts with: no alert over the desktop, no
  // watchdog, then `configure`'s own.
  void storeSettings(const std::function<void(Orvanta::UserDefaults&)>& configure = {}) {
    auto defaults = Orvanta::UserDefaults::open(Orvanta::UserDefaults::standardSuiteName, configHome());
    ASSERT_TRUE(defaults.has_value());
    (*defaults)->set("tessarineHasShownShowDesktopShortcutRecommendation", true);
    (*defaults)->set("closedLidByDefault", false);
    if (configure) configure(**defaults);
    ASSERT_TRUE((*defaults)->synchronize().has_value());
  }

  // A new copy of the program, started; it is stopped when the test ends.
  QProcess& start() {
    auto copy = std::make_unique<ChildProcess>();
    copy->process.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    copy->process.start(QStringLiteral(ORVANTA_APP_PATH), {});
    EXPECT_TRUE(copy->process.waitForStarted(10000)) << "Orvanta did not start";
    copies_.push_back(std::move(copy));
    return copies_.back()->process;
  }

  // A mock notification server (python-dbusmock's template) on the copies'
  // bus; false when it could not start.
  bool startNotificationServer() {
    return bus_.startMock({QStringLiteral("--template"), QStringLiteral("notification_daemon")});
  }
  const QDBusConnection& bus() const { return *busConnection_; }

  bool ownsTheBusName() const {
    return busConnection_->interface()->isServiceRegistered(QString::fromLatin1(Orvanta::singleInstanceServiceName));
  }

  // Polls `done` for at most `timeout`. Events run meanwhile, so the
  // copies' output is read and their pipes never fill.
  static bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    return static_cast<bool>(OrvantaTest::waitUntil(done, timeout));
  }

  // Asks the state: waitForFinished answers false for a copy already reaped.
  static bool hasEnded(const QProcess& copy) { return copy.state() == QProcess::NotRunning; }

  static void kill9(QProcess& copy) {
    ::kill(static_cast<pid_t>(copy.processId()), SIGKILL);
    EXPECT_TRUE(waitFor([&] { return hasEnded(copy); }, std::chrono::seconds(10)));
  }

  // SIGTERM, as a session's end sends it: exit 0 with nothing from the sanitizers.
  static void quitCleanly(QProcess& copy) {
    ASSERT_TRUE(quitsOnSIGTERM(copy, [&] { return QString::fromLocal8Bit(copy.readAllStandardError()); }));
    const QString errors = QString::fromLocal8Bit(copy.readAllStandardError());
    EXPECT_FALSE(errors.contains("Sanitizer")) << errors.toStdString();
    EXPECT_FALSE(errors.contains("runtime error")) << errors.toStdString();
  }

 private:
  static QString busName() { return QStringLiteral("orvanta.test.offscreen-application"); }

  void setVariable(const std::string& name, const std::string& value) {
    if (!previous_.contains(name)) {
      const char* old = std::getenv(name.c_str());
      previous_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    ::setenv(name.c_str(), value.c_str(), 1);
  }

  QTemporaryDir home_;
  std::filesystem::path runtime_;
  PrivateBus bus_;
  std::unique_ptr<QDBusConnection> busConnection_;
  std::map<std::string, std::optional<std::string>> previous_;
  std::vector<std::unique_ptr<ChildProcess>> copies_;
};

}  // namespace OrvantaTest
