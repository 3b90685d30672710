#pragma once
// Click tracks made by sox at test time: a 15 ms noise burst on every beat,
// the kind of sharp mid-band hit the tempo and snare searches look for.
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "tests/app/support/TestProcesses.h"

namespace OrvantaTest {

inline constexpr double clickLength = 0.015;

class ClickTracks {
 public:
  bool available() const { return !sox_.isEmpty() && folder_.isValid(); }

  // A WAV of `beats` clicks at `bpm`; its path, or empty (a failure is noted).
  QString make(const QString& name, double bpm, int beats, int rate) const {
    const QString path = folder_.filePath(name);
    const double gap = 60.0 / bpm - clickLength;
    QProcess sox;
    sox.start(sox_, {QStringLiteral("-n"), QStringLiteral("-r"), QString::number(rate), QStringLiteral("-c"),
                     QStringLiteral("1"), QStringLiteral("-b"), QStringLiteral("16"), path, QStringLiteral("synth"),
                     QString::number(clickLength), QStringLiteral("whitenoise"), QStringLiteral("vol"),
                     QStringLiteral("0.7"), QStringLiteral("pad"), QStringLiteral("0"), QString::number(gap, 'f', 6),
                     QStringLiteral("repeat"), QString::number(beats - 1)});
    if (!sox.waitForFinished(30'000) || sox.exitCode() != 0) {
      ADD_FAILURE() << "sox failed: " << sox.readAllStandardError().toStdString();
      return {};
    }
    return path;
  }

 private:
  QString sox_ = QStandardPaths::findExecutable(QStringLiteral("sox"));
  QTemporaryDir folder_;
};

}  // namespace OrvantaTest

#define ORVANTA_REQUIRE_SOX(tracks)                                           \
  do {                                                                        \
    if (!(tracks).available()) {                                              \
      if (::OrvantaTest::runsInCI()) FAIL() << "sox is needed under CI";      \
      GTEST_SKIP() << "sox is not installed";                                 \
    }                                                                         \
  } while (false)
