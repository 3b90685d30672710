#pragma once
// The watchdog helper process: KestrelwoodWatchdog, started as this
// process's child with its id, waits for the application to exit and then
// gives the closed-lid setting back, so a crash cannot leave it disabled.
//
// Owner: the application model, one at a time; destroying the object
// terminates the process unless leaveRunning() let it go first.
// Thread: main thread.
// Failures: launch() returns a CrashWatchdogError; a watchdog that dies on
// its own is only noticed through isRunning().
#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <expected>
#include <memory>
#include <string_view>

namespace Orvanta {

inline constexpr std::string_view crashWatchdogProgramName = "KestrelwoodWatchdog";

enum class CrashWatchdogError { executableNotLoadable, launchFailed };

std::string_view message(CrashWatchdogError error);

class CrashWatchdog {
 public:
  ~CrashWatchdog();
  CrashWatchdog(const CrashWatchdog&) = delete;
  CrashWatchdog& operator=(const CrashWatchdog&) = delete;

  // Beside the running executable, then in the install's libexec folder
  // (bin/../libexec/orvanta).
  static QStringList standardCandidates();
  // The first candidate that is an executable regular file.
  static std::expected<QString, CrashWatchdogError> locate(const QStringList& candidates);
  // Starts the first executable candidate with this process's id as its
  // only argument.
  static std::expected<std::unique_ptr<CrashWatchdog>, CrashWatchdogError> launch(const QStringList& candidates);

  // Collects the exit status of a child that has ended.
  bool isRunning() const;
  qint64 processId() const;
  // Returns at once; a thread of its own sends SIGTERM, waits briefly, kills
  // a process that does not go and reaps it. The process's exit waits for
  // those threads.
  void terminate();
  // Forgets the process without signalling it: it outlives this object and
  // restores the closed-lid setting once the application has exited.
  void leaveRunning();

 private:
  explicit CrashWatchdog(pid_t pid) : pid_(pid) {}

  // Our child until reaped, so the id cannot name another process.
  mutable pid_t pid_;
};

}  // namespace Orvanta
