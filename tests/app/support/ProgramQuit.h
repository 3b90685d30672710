#pragma once
// The end of a program a test started, waited for against a deadline. One
// still running at the deadline has its threads' stacks taken (gdb, attached
// to it) before it is killed, and the failure names where each of its
// threads stood, beside the program's standard error; the whole stacks stay
// in a file under ORVANTA_TEST_HANG_DIR (scripts/test names it at its end),
// else under <build>/test-artifacts.
#include "TestPaths.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <functional>
#include <string>

namespace OrvantaTest {

// As long as a busy machine's quit takes; only a quit that hangs waits it out.
inline constexpr std::chrono::milliseconds quitDeadline{20'000};

// `process` until it has ended, at most `timeout`; its output is read meanwhile.
inline bool waitForEnd(QProcess& process, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // waitForFinished answers false for a process already reaped: ask its state.
  while (process.state() != QProcess::NotRunning) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    process.waitForFinished(static_cast<int>(std::min<long long>(left.count(), 500)));
  }
  return true;
}

// Where the running process `pid` stands: its kernel state, then a line per
// thread that runs the project's code (scripts/hang-summary's form); the whole
// stacks are kept in a file named in the text.
inline QString whereProcessStands(qint64 pid) {
  QString text;
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (status.open(QIODevice::ReadOnly)) {
    for (const QByteArray& line : status.readAll().split('\n')) {
      if (line.startsWith("State:")) text += QString::fromLatin1(line.simplified()) + u'\n';
    }
  }
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  QString name = test ? QStringLiteral("%1.%2").arg(test->test_suite_name(), test->name()) : QStringLiteral("tests");
  name.replace(u'/', u'_');
  QTemporaryDir scratch;
  const QString file = scratch.filePath(QStringLiteral("%1-quit-%2.txt").arg(name).arg(pid));
  QProcess gdb;
  gdb.setStandardOutputFile(file);
  gdb.setStandardErrorFile(file, QIODevice::Append);
  gdb.start(QStringLiteral("gdb"), {"-q", "-nx", "-batch", "-p", QString::number(pid), "-ex", "set pagination off",
                                    "-ex", "thread apply all bt 40"});
  if (!gdb.waitForStarted(10'000)) return text + QStringLiteral("(no stacks: gdb did not start)\n");
  // A gdb that cannot attach or stands still must not hold the test.
  if (!waitForEnd(gdb, std::chrono::seconds(60))) {
    gdb.kill();
    waitForEnd(gdb, std::chrono::seconds(5));
    text += QStringLiteral("(gdb did not finish within 60 s)\n");
  }
  QProcess summary;
  summary.setProcessChannelMode(QProcess::MergedChannels);
  summary.start(QStringLiteral(ORVANTA_SOURCE_DIR "/scripts/hang-summary"), {scratch.path()});
  if (waitForEnd(summary, std::chrono::seconds(30))) text += QString::fromLocal8Bit(summary.readAll());
  const QString hangs = qEnvironmentVariable("ORVANTA_TEST_HANG_DIR");
  const QString kept = hangs.isEmpty() ? QStringLiteral(ORVANTA_BINARY_DIR "/test-artifacts") : hangs;
  QDir().mkpath(kept);
  const QString keptFile = kept + u'/' + QFileInfo(file).fileName();
  QFile::remove(keptFile);
  if (QFile::copy(file, keptFile)) text += QStringLiteral("its threads' whole stacks: %1\n").arg(keptFile);
  return text;
}

inline std::string programErrorText(const std::function<QString()>& errors) {
  return errors ? errors().toStdString() : std::string("(in this test's own standard error)\n");
}

// Waits up to `deadline` for `program` to end. One that does not end has its
// threads' stacks taken, then is killed; the failure carries where it stood
// and `errors()`, what it wrote to its standard error (none: it went to the
// test's own).
[[nodiscard]] inline testing::AssertionResult endsWithin(QProcess& program, const std::function<QString()>& errors,
                                                         std::chrono::milliseconds deadline = quitDeadline) {
  if (waitForEnd(program, deadline)) return testing::AssertionSuccess();
  const qint64 pid = program.processId();
  const QString where = whereProcessStands(pid);
  program.kill();
  waitForEnd(program, std::chrono::seconds(10));
  return testing::AssertionFailure() << "the program (pid " << pid << ") still ran " << deadline.count()
                                     << " ms after it was asked to quit; where it stood:\n"
                                     << where.toStdString() << "its standard error:\n"
                                     << programErrorText(errors);
}

// SIGTERM, as a session's end sends it: `program` ends within `deadline`
// with status 0; any other end fails with its standard error.
[[nodiscard]] inline testing::AssertionResult quitsOnSIGTERM(QProcess& program, const std::function<QString()>& errors,
                                                             std::chrono::milliseconds deadline = quitDeadline) {
  ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
  if (auto ended = endsWithin(program, errors, deadline); !ended) {
    return testing::AssertionFailure() << "Orvanta did not quit on SIGTERM: " << ended.message();
  }
  if (program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0) return testing::AssertionSuccess();
  const std::string how = program.exitStatus() == QProcess::CrashExit
                              ? std::string("by a crash")
                              : "with status " + std::to_string(program.exitCode());
  return testing::AssertionFailure() << "the program ended on SIGTERM " << how << "; its standard error:\n"
                                     << programErrorText(errors);
}

}  // namespace OrvantaTest
