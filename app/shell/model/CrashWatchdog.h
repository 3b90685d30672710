#pragma once
// The watchdog helper process: KestrelwoodWatchdog, started with this
// process's id, waits for the application to exit and then gives the
// closed-lid setting back, so a crash cannot leave it disabled.
//
// Owner: the application model, one at a time; destroying the object
// terminates the process.
// Thread: main thread (QProcess).
// Failures: launch() returns a CrashWatchdogError; a watchdog that dies on
// its own is only noticed through isRunning().
#include <QProcess>
#include <QString>
#include <QStringList>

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

  bool isRunning() const;
  qint64 processId() const;
  // Sends SIGTERM and waits briefly; kills a process that does not go.
  void terminate();

 private:
  CrashWatchdog() = default;
  QProcess process_;
};

}  // namespace Orvanta
