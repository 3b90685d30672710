#include "app/model/CrashWatchdog.h"
#include "app/platform/runtime/InstalledFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "app/platform/runtime/SoftwareRasteriser.h"

namespace Orvanta {

namespace {

constexpr int terminationWaitMs = 2000;

// Waits up to `waitMs` for the child to end, without reaping it; true once it has.
bool waitForExit(int pidfd, pid_t pid, int waitMs) {
  if (pidfd >= 0) {
    pollfd entry{pidfd, POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (true) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      const int ready = ::poll(&entry, 1, static_cast<int>(std::max<std::int64_t>(left.count(), 0)));
      if (ready > 0) return true;
      if (ready == 0 || errno != EINTR) return false;
    }
  }
  // Without a pidfd (an old kernel), the zombie shows in waitid's report.
  siginfo_t info{};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  do {
    info.si_pid = 0;
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 && errno != EINTR) return true;
    if (info.si_pid == pid) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

// SIGTERM, a grace, SIGKILL, and the reaping; runs on a stopping thread.
// The child stays unreaped until the end, so its id names no other process.
void stopChild(pid_t pid) {
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  ::kill(pid, SIGTERM);
  if (!waitForExit(pidfd, pid, terminationWaitMs)) {
    ::kill(pid, SIGKILL);
    waitForExit(pidfd, pid, terminationWaitMs);
  }
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) < 0 && errno == EINTR) {
  }
  if (pidfd >= 0) ::close(pidfd);
}

// The children being stopped, each on a thread of its own, so the GUI thread
// never waits out a grace. The process's exit joins them: a quit ends within
// one grace and a kill, with every child reaped.
class ChildStops {
 public:
  static ChildStops& shared() {
    static ChildStops stops;
    return stops;
  }

  void stop(pid_t pid) {
    const std::lock_guard lock(mutex_);
    std::erase_if(running_, [](const std::unique_ptr<Stop>& stop) { return stop->done.load(); });
    auto entry = std::make_unique<Stop>();
    try {
      entry->thread = std::jthread([pid, done = &entry->done] {
        stopChild(pid);
        done->store(true);
      });
    } catch (const std::system_error&) {
      // No thread to spare: the child is killed at once and reaped when it can be.
      ::kill(pid, SIGKILL);
      int status = 0;
      ::waitpid(pid, &status, WNOHANG);
      return;
    }
    running_.push_back(std::move(entry));
  }

 private:
  struct Stop {
    std::atomic<bool> done{false};
    std::jthread thread;
  };
  std::mutex mutex_;
  std::vector<std::unique_ptr<Stop>> running_;
};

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
  ChildStops::shared().stop(pid_);
  pid_ = -1;
}

void CrashWatchdog::leaveRunning() { pid_ = -1; }

}  // namespace Orvanta
