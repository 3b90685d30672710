/*
 * Runs a bus daemon from a temporary directory and points a Python dbusmock process at it. start()
 * must succeed before startMock(), which hands the stored address to the mock through its
 * environment. The calling process's own environment stays unchanged, so callers reach the bus
 * through the returned address.
 */
#pragma once
// A private dbus-daemon for one test, and a dbusmock server on it.
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "app/support/TestProcesses.h"

namespace OrvantaTest {

inline const QString debianPython = QStringLiteral("/usr/bin/python3");

inline bool privateBusToolsInstalled() {
  if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty() || !QFile::exists(debianPython)) {
    return false;
  }
  QProcess probe;
  probe.start(debianPython, {QStringLiteral("-c"), QStringLiteral("import dbusmock")});
  // A missing module gives a nonzero exit code; a crash or a run beyond 10 seconds also counts as
  // not installed.
  return probe.waitForFinished(10000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
}

class PrivateBus {
 public:
  // The bus's address; empty when it did not start.
  QString start() {
    if (!root_.isValid()) return {};
    const QString config = root_.filePath(QStringLiteral("bus.conf"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)) return {};
    file.write(privateSessionBusConfig(root_.filePath(QStringLiteral("bus"))));
    // Closing flushes the configuration before the daemon reads it.
    file.close();
    daemon_.process.start(QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")),
                          {QStringLiteral("--nofork"), QStringLiteral("--config-file=") + config,
                           QStringLiteral("--print-address=1")});
    // The daemon prints its address on standard output, so readable output is the sign that there
    // is an address to read.
    if (!daemon_.process.waitForStarted(5000) || !daemon_.process.waitForReadyRead(5000)) return {};
    address_ = QString::fromUtf8(daemon_.process.readLine().trimmed());
    return address_;
  }

  // dbusmock on this bus, given as both buses so that system-bus templates land here.
  bool startMock(const QStringList& arguments) {
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address_);
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), address_);
    mock_.process.setProcessEnvironment(environment);
    mock_.process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    mock_.process.start(debianPython, QStringList{QStringLiteral("-m"), QStringLiteral("dbusmock")} + arguments);
    // True means only that the process started; the mock may not have claimed its bus name yet.
    return mock_.process.waitForStarted(5000);
  }

 private:
  // Members are destroyed in reverse order: the mock, then the daemon, and the directory last.
  QTemporaryDir root_;
  QString address_;
  ChildProcess daemon_;
  ChildProcess mock_;
};

}  // namespace OrvantaTest
