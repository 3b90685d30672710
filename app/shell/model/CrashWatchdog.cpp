#include "app/shell/model/CrashWatchdog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace Orvanta {

namespace {

constexpr int terminationWaitMs = 2000;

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
  const QDir executableFolder(QCoreApplication::applicationDirPath());
  return {executableFolder.filePath(name),
          QDir::cleanPath(executableFolder.filePath(QStringLiteral("../libexec/orvanta/") + name))};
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
  std::unique_ptr<CrashWatchdog> watchdog(new CrashWatchdog);
  watchdog->process_.setProgram(*program);
  watchdog->process_.setArguments({QString::number(QCoreApplication::applicationPid())});
  // It prints nothing and reads nothing; no pipes to keep.
  watchdog->process_.setStandardInputFile(QProcess::nullDevice());
  watchdog->process_.setStandardOutputFile(QProcess::nullDevice());
  watchdog->process_.setStandardErrorFile(QProcess::nullDevice());
  watchdog->process_.start(QIODevice::NotOpen);
  if (!watchdog->process_.waitForStarted()) return std::unexpected(CrashWatchdogError::launchFailed);
  return watchdog;
}

bool CrashWatchdog::isRunning() const { return process_.state() != QProcess::NotRunning; }

qint64 CrashWatchdog::processId() const { return process_.processId(); }

void CrashWatchdog::terminate() {
  if (!isRunning()) return;
  process_.terminate();
  if (!process_.waitForFinished(terminationWaitMs)) {
    process_.kill();
    process_.waitForFinished(terminationWaitMs);
  }
}

}  // namespace Orvanta
