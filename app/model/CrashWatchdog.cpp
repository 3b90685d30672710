#include "app/model/CrashWatchdog.h"
#include "app/platform/runtime/InstalledFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "app/platform/runtime/SoftwareRasteriser.h"

namespace Orvanta {

namespace {

constexpr auto terminationWait = std::chrono::milliseconds(2000);
constexpr auto exitPollInterval = std::chrono::milliseconds(5);

// Waits up to `wait` for the child to end; true once it has been reaped.
bool waitForExit(pid_t pid, std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (true) {
    int status = 0;
    const pid_t result = ::waitpid(pid, &status, WNOHANG);
    if (result == pid || (result < 0 && errno != EINTR)) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(exitPollInterval);
  }
}

}  // namespace

std::string_view message(CrashWatchdogError error) {
  switch (error) {
    case CrashWatchdogError::executableNotLoadable: return "The watchdog program could not be found.";
    case CrashWatchdogError::launchFailed: return "The watchdog program could not be started.";
  }
  return "The watchdog program could not be started.";
}

CrashWatchdog::~CrashWatchdog() { terminate(); }

QStringList CrashWatchdog::standardCandidates() {
  const QString name = QString::fromUtf8(crashWatchdogProgramName.data(),
                                         static_cast<qsizetype>(crashWatchdogProgramName.size()));
  return installedFileCandidates(name);
}

std::expected<QString, CrashWatchdogError> CrashWatchdog::locate(const QStringList& candidates) {
  for (const auto& candidate : candidates) {
    const QFileInfo info(candidate);
    if (info.isFile() && info.isExecutable()) return info.absoluteFilePath();
  }
  return std::unexpected(CrashWatchdogError::executableNotLoadable);
}

std::expected<std::unique_ptr<CrashWatchdog>, CrashWatchdogError> CrashWatchdog::launch(
    const QStringList& candidates) {
  const auto program = locate(candidates);
  if (!program) return std::unexpected(program.error());
  // Spawned directly rather than through QProcess, whose destructor kills its
  // child: a watchdog left running must survive the model.
  const QByteArray path = QFile::encodeName(*program);
  const QByteArray pidArgument = QByteArray::number(QCoreApplication::applicationPid());
  char* argv[] = {const_cast<char*>(path.constData()), const_cast<char*>(pidArgument.constData()), nullptr};
  // It prints nothing and reads nothing.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0);
  }
  pid_t pid = 0;
  std::vector<char*> environment = Orvanta::childProcessEnvironmentPointers();
  const int spawned = ::posix_spawn(&pid, path.constData(), &actions, nullptr, argv, environment.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return std::unexpected(CrashWatchdogError::launchFailed);
  return std::unique_ptr<CrashWatchdog>(new CrashWatchdog(pid));
}

bool CrashWatchdog::isRunning() const {
  if (pid_ <= 0) return false;
  int status = 0;
  const pid_t result = ::waitpid(pid_, &status, WNOHANG);
  if (result == 0) return true;
  if (result < 0 && errno == EINTR) return true;
  pid_ = -1;
  return false;
}

qint64 CrashWatchdog::processId() const { return pid_ > 0 ? pid_ : 0; }

void CrashWatchdog::terminate() {
  if (!isRunning()) return;
  ::kill(pid_, SIGTERM);
  if (!waitForExit(pid_, terminationWait)) {
    ::kill(pid_, SIGKILL);
    waitForExit(pid_, terminationWait);
  }
  pid_ = -1;
}

void CrashWatchdog::leaveRunning() { pid_ = -1; }

}  // namespace Orvanta
