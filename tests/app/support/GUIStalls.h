#pragma once
// The end-to-end suites fail on a stall of the GUI thread over half a second
// once the first column shows, naming each (its own time: a loaded machine's
// wait for a processor inside it is not the program's): in a desktop run inside the test
// program (LongStallCheck, made when its first column is up), and in
// Orvanta started as a program, whose monitor logs in "orvanta.stall"
// (ProgramErrors, which keeps the program's standard error in a file).
#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <utility>
#include <vector>

#include "app/platform/stall/StallMonitor.h"

namespace OrvantaTest {

inline constexpr std::chrono::milliseconds longStall{500};

// Once a desktop column of this process shows.
inline bool firstColumnShown(int timeoutMs = 30'000) {
  return QTest::qWaitFor(
      [] {
        for (const QWidget* window : QApplication::topLevelWidgets()) {
          if (window->isVisible() && window->windowTitle().startsWith(u"Orvanta Desktop Dashboard")) return true;
        }
        return false;
      },
      timeoutMs);
}

// Watches this process's GUI thread from its making to its end, and fails
// the test there for every stall over `longStall`.
class LongStallCheck {
 public:
  LongStallCheck()
      : monitor_(
            [this](const Orvanta::GUIStall& stall) {
              const std::lock_guard lock(mutex_);
              if (stall.ended && stall.ownTime() > longStall) stalls_.push_back(stall);
            },
            longStall) {}
  ~LongStallCheck() {
    const std::lock_guard lock(mutex_);
    for (const auto& stall : stalls_) ADD_FAILURE() << "GUI thread stall: " << Orvanta::stallLogLine(stall).toStdString();
  }
  LongStallCheck(const LongStallCheck&) = delete;
  LongStallCheck& operator=(const LongStallCheck&) = delete;

 private:
  std::mutex mutex_;
  std::vector<Orvanta::GUIStall> stalls_;
  Orvanta::StallMonitor monitor_;
};

// The standard error of a program the test starts, kept in a file from its
// start on: a pipe nobody reads while a test sleeps could fill and stop the
// program. Its stall reports count from markFirstColumn() on, in each run of
// the program that the test starts.
class ProgramErrors {
 public:
  // Before `program` starts; a run before it keeps its part of the file.
  void attach(QProcess& program) {
    if (mark_ >= 0) watched_.push_back({mark_, text().size()});
    mark_ = -1;
    program.setStandardErrorFile(path(), QIODevice::Append);
  }
  QString text() const {
    QFile file(path());
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
  }
  void markFirstColumn() {
    if (mark_ < 0) mark_ = text().size();
  }
  // Fails the test for every stall over `longStall` reported after a first
  // column; none before it counts.
  void expectNoLongStalls() const {
    static const QRegularExpression report(
        QStringLiteral("orvanta\\.stall: .* for (\\d+) ms.*?(?:; (\\d+) ms of it waiting for a processor)?$"));
    const QString all = text();
    auto watched = watched_;
    if (mark_ >= 0) watched.push_back({mark_, all.size()});
    for (const auto& [from, to] : watched) {
      const QStringList lines = all.mid(from, to - from).split(u'\n');
      for (qsizetype at = 0; at < lines.size(); ++at) {
        const auto match = report.match(lines[at]);
        if (!match.hasMatch() || match.captured(1).toLongLong() - match.captured(2).toLongLong() <= longStall.count())
          continue;
        // The report with its stack, the indented lines under it.
        QString stall = lines[at];
        while (at + 1 < lines.size() && lines[at + 1].startsWith(QStringLiteral("    "))) stall += u'\n' + lines[++at];
        ADD_FAILURE() << "GUI thread stall: " << stall.toStdString();
      }
    }
  }
  // What the program wrote, to the test's own standard error.
  void forward() const { std::fputs(text().toLocal8Bit().constData(), stderr); }

 private:
  QString path() const { return folder_.filePath(QStringLiteral("errors.log")); }

  QTemporaryDir folder_;
  qsizetype mark_ = -1;
  std::vector<std::pair<qsizetype, qsizetype>> watched_;  // earlier runs' spans after their first column
};

}  // namespace OrvantaTest
