// The executable without a display: --version and --help answer, a start
// exits 1 with one line that says why, and neither aborts in Qt's platform
// plugin.
#include "TestPaths.h"
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace {

// Runs the built executable as a child process with no display to connect to and checks what it
// prints and how it exits. Each test calls runWithoutDisplay and reads the Outcome it returns. The
// defaults, exit code -1 and CrashExit, are what a test sees when the child did not finish, so
// such a run fails the exit code check instead of passing by accident.
struct Outcome {
  int exitCode = -1;
  QProcess::ExitStatus status = QProcess::CrashExit;
  QString output;
  QString errors;
};

Outcome runWithoutDisplay(const QStringList& arguments) {
  auto environment = QProcessEnvironment::systemEnvironment();
  // QT_QPA_PLATFORM goes as well: a value such as offscreen, inherited from the test run, would
  // let Qt start without a display.
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) environment.remove(name);
  QProcess process;
  process.setProcessEnvironment(environment);
  process.start(ORVANTA_APP_PATH, arguments);
  Outcome run;
  // False both when the program cannot be started and when it runs past 30 seconds; either way the
  // defaults are returned.
  if (!process.waitForFinished(30000)) return run;
  run.exitCode = process.exitCode();
  run.status = process.exitStatus();
  run.output = QString::fromLocal8Bit(process.readAllStandardOutput());
  run.errors = QString::fromLocal8Bit(process.readAllStandardError());
  return run;
}

TEST(CommandLine, VersionAndHelpNeedNoDisplay) {
  const Outcome version = runWithoutDisplay({"--version"});
  EXPECT_EQ(version.status, QProcess::NormalExit);
  EXPECT_EQ(version.exitCode, 0) << version.errors.toStdString();
  EXPECT_EQ(version.output.trimmed(), QStringLiteral("Orvanta " ORVANTA_VERSION_TEXT));

  const Outcome help = runWithoutDisplay({"--help"});
  EXPECT_EQ(help.exitCode, 0) << help.errors.toStdString();
  EXPECT_TRUE(help.output.contains("--version")) << help.output.toStdString();
}

TEST(CommandLine, AStartWithoutADisplayExitsWithOneClearLine) {
  const Outcome start = runWithoutDisplay({});
  EXPECT_EQ(start.status, QProcess::NormalExit) << start.errors.toStdString();
  EXPECT_EQ(start.exitCode, 1);
  const QStringList lines = start.errors.trimmed().split('\n');
  // Empty error output still splits into one empty string, so a silent exit gets past this count
  // and is caught by the DISPLAY check below.
  ASSERT_EQ(lines.size(), 1) << start.errors.toStdString();
  EXPECT_TRUE(lines.front().contains("DISPLAY")) << lines.front().toStdString();
}

}  // namespace
