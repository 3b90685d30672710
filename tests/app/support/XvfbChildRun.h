#pragma once
// Runs one test of this executable again as a child on a private Xvfb
// (800 x 600), the child told where to keep its screenshot through
// `variable`; the suite's own application stays offscreen.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include "app/support/PrivateBus.h"
#include "app/support/TestProcesses.h"

#include <functional>

namespace OrvantaTest {

// Fails under CI without Xvfb, skips elsewhere.
inline void runChildOnXvfb(const char* variable, const QString& filter, const QString& screenshotName) {
  if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) {
    if (runsInCI()) FAIL() << "Xvfb is missing";
    GTEST_SKIP() << "Xvfb is missing";
  }
  int display = 160;
  while (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(display)) ||
         QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(display)))
    ++display;
  ChildProcess server;
  server.process.start(QStringLiteral("Xvfb"), {QStringLiteral(":%1").arg(display), QStringLiteral("-screen"),
                                                QStringLiteral("0"), QStringLiteral("800x600x24"),
                                                QStringLiteral("-nolisten"), QStringLiteral("tcp")});
  ASSERT_TRUE(server.process.waitForStarted(5000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(display)); },
                              10000));

  const QString screenshot = QDir::current().absoluteFilePath(screenshotName);
  QFile::remove(screenshot);
  PrivateBus sessionBus;
  ChildProcess child;
  auto environment = QProcessEnvironment::systemEnvironment();
  PrivateBus::giveSessionBus(environment, sessionBus);
  environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":%1").arg(display));
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  environment.insert(QString::fromLatin1(variable), screenshot);
  child.process.setProcessEnvironment(environment);
  child.process.setProcessChannelMode(QProcess::MergedChannels);
  child.process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + filter});
  ASSERT_TRUE(child.process.waitForFinished(60000));
  const QString output = QString::fromUtf8(child.process.readAll());
  EXPECT_EQ(child.process.exitCode(), 0) << output.toStdString();
  EXPECT_FALSE(output.contains(QStringLiteral("[  SKIPPED ]"))) << output.toStdString();
  EXPECT_TRUE(QFile::exists(screenshot));
}

// A loop started just before: it reaches 60 ticks (a loaded machine may take
// longer than two seconds, never less) and never runs faster than 30 a second.
inline void expectTicksAtThirtyHertz(const std::function<long long()>& ticks) {
  QElapsedTimer elapsed;
  elapsed.start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return ticks() >= 60; }, 30000)) << ticks() << " ticks";
  EXPECT_LE(ticks(), 30 * elapsed.elapsed() / 1000 + 10) << "after " << elapsed.elapsed() << " ms";
}

}  // namespace OrvantaTest
