#pragma once
// A private dbus-daemon for one test, and a dbusmock server on it.
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdlib>

#include "app/support/TestProcesses.h"

namespace OrvantaTest {

inline const QString debianPython = QStringLiteral("/usr/bin/python3");

// In a test or its SetUp: fails under CI and skips elsewhere when the
// private bus's tools are missing.
#define ORVANTA_REQUIRE_PRIVATE_BUS_TOOLS()                                                         \
  if (!::OrvantaTest::privateBusToolsInstalled()) {                                                   \
    if (::OrvantaTest::runsInCI()) FAIL() << "dbus-daemon and python3-dbusmock are required under CI"; \
    GTEST_SKIP() << "dbus-daemon or python3-dbusmock is not installed";                              \
  }

inline bool privateBusToolsInstalled() {
  if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty() || !QFile::exists(debianPython)) {
    return false;
  }
  QProcess probe;
  probe.start(debianPython, {QStringLiteral("-c"), QStringLiteral("import dbusmock")});
  return probe.waitForFinished(10000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
}

class PrivateBus {
 public:
  // The bus's address; empty when it did not start, and failure() says why.
  // The bus has no service files, so nothing is started behind the test,
  // unless it stands in for a desktop's session bus (`installedServices`).
  QString start(bool installedServices = false) {
    if (!root_.isValid()) return fail("the private bus has no folder");
    const QString config = root_.filePath(QStringLiteral("bus.conf"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)) return fail("the bus configuration could not be written");
    file.write(privateSessionBusConfig(root_.filePath(QStringLiteral("bus")), installedServices));
    file.close();
    daemon_.process.start(QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")),
                          {QStringLiteral("--nofork"), QStringLiteral("--config-file=") + config,
                           QStringLiteral("--print-address=1")});
    if (!daemon_.process.waitForStarted(5000)) return fail("dbus-daemon did not start");
    if (!daemon_.process.waitForReadyRead(5000)) return fail("the bus printed no address");
    address_ = QString::fromUtf8(daemon_.process.readLine().trimmed());
    return address_;
  }

  const char* failure() const { return failure_; }
  const QString& address() const { return address_; }

  // A program on an X display with no session bus has libdbus start one
  // itself, forking from its bus thread; under the sanitizers that child can
  // hang in the allocator before its exec, and the program never answers.
  // So a test gives such a program a session bus of its own, with the
  // system's session services as a desktop has.
  static void giveSessionBus(QProcessEnvironment& environment, PrivateBus& bus) {
    if (environment.contains(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"))) return;
    if (bus.address().isEmpty() && bus.start(true).isEmpty()) return;
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
  }

  // Makes this bus the process's session bus, for code that connects on its own.
  void makeSessionBus() const { ::setenv("DBUS_SESSION_BUS_ADDRESS", address_.toUtf8().constData(), 1); }

  // A client of this bus that owns `name` and never reads a message: each
  // call to it waits for the caller's timeout. True once it owns the name.
  bool startSilentService(const QString& name) {
    silent_.process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    silent_.process.start(debianPython,
                          {QStringLiteral("-c"), QStringLiteral("import dbus, sys, time\n"
                                                                "bus = dbus.bus.BusConnection(sys.argv[1])\n"
                                                                "bus.request_name(sys.argv[2])\n"
                                                                "print('owned', flush=True)\n"
                                                                "time.sleep(3600)\n"),
                           address_, name});
    return silent_.process.waitForStarted(5000) && silent_.process.waitForReadyRead(10000) &&
           silent_.process.readLine().trimmed() == "owned";
  }

  // dbusmock on this bus, given as both buses so that system-bus templates land here.
  bool startMock(const QStringList& arguments) {
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address_);
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), address_);
    mock_.process.setProcessEnvironment(environment);
    mock_.process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    mock_.process.start(debianPython, QStringList{QStringLiteral("-m"), QStringLiteral("dbusmock")} + arguments);
    return mock_.process.waitForStarted(5000);
  }

 private:
  QString fail(const char* why) {
    failure_ = why;
    return {};
  }

  QTemporaryDir root_;
  QString address_;
  const char* failure_ = "";
  ChildProcess daemon_;
  ChildProcess mock_;
  ChildProcess silent_;
};

}  // namespace OrvantaTest
