#pragma once
// Helpers for tests that start their own services (a private bus, a keyring,
// a mock server).
#include <QProcess>
#include <QString>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

namespace OrvantaTest {

// Under CI a missing service fails the test; elsewhere it may skip.
inline bool runsInCI() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string_view(ci) == "true";
}

// A second run of a test executable is told to go on by a line on its
// standard input: true once one has come (read up to its end) within
// `timeoutMs`.
inline bool lineOnStandardInput(int timeoutMs) {
  pollfd input{STDIN_FILENO, POLLIN, 0};
  if (::poll(&input, 1, timeoutMs) <= 0) return false;
  char byte = 0;
  while (::read(STDIN_FILENO, &byte, 1) == 1 && byte != '\n') {
  }
  return true;
}

// Stops its process when the test ends, by its own pid. Nothing it writes
// while it is stopped reaches the test any more: the buffers its connections
// fill may already be gone.
//
// A test that crashes runs no destructor: its children are then ended with
// it, or they would hold CTest's output pipe open until its timeout and the
// crash would read as a hang. The signal comes when the thread that started
// the child ends, so only children started on the main thread get it.
struct ChildProcess {
  ChildProcess() {
    if (::gettid() != ::getpid()) return;
    const pid_t parent = ::getpid();
    process.setChildProcessModifier([parent] {
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      // Under Yama's ptrace scope only an ancestor may attach: this lets the
      // test's gdb take the stacks of a child that does not end.
      ::prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
      if (::getppid() != parent) ::_exit(1);
    });
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  QProcess process;
  ~ChildProcess() {
    process.disconnect();
    if (process.state() == QProcess::NotRunning) return;
    process.terminate();
    if (!process.waitForFinished(3000)) {
      process.kill();
      process.waitForFinished(3000);
    }
  }
};

// A session bus configuration listening on `socketPath`, with no service
// files, so nothing is started behind a test; or, with
// `installedServices`, the system's own session services, as on a desktop.
inline QByteArray privateSessionBusConfig(const QString& socketPath, bool installedServices = false) {
  return QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                        "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                        "<busconfig><type>session</type><listen>unix:path=%1</listen>%2"
                        "<auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\"/>"
                        "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n")
      .arg(socketPath, installedServices ? QStringLiteral("<standard_session_servicedirs/>") : QString())
      .toUtf8();
}

}  // namespace OrvantaTest
