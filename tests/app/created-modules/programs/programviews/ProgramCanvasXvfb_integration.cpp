// One canvas on a real X server: the Orbital Survey plays at 30 ticks a
// second for three seconds in a key window, and a screenshot of the screen
// is kept beside the test ("program-canvas-xvfb.png").
//
// The suite's application runs offscreen, so the test starts a private Xvfb
// and runs itself as a child on it (the child test skips everywhere else).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>

#include "app/created-modules/programs/ModuleProgramSamples.h"
#include "app/created-modules/programs/views/ModuleProgramView.h"
#include "app/support/TestProcesses.h"
#include "SceneTestDoubles.h"

using namespace Orvanta;

namespace {

const char* const childVariable = "ORVANTA_PROGRAM_CANVAS_SCREENSHOT";

}  // namespace

TEST(ProgramCanvasOnX, Child) {
  const QString screenshot = qEnvironmentVariable(childVariable);
  if (screenshot.isEmpty()) GTEST_SKIP() << "runs only as the child of PlaysAtThirtyHertz";
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));

  // The budgets read a clock that stands still: a loaded machine with a
  // software renderer must not pause the game.
  const auto clock = std::make_shared<const OrvantaTest::FrozenClock>();
  ModuleProgramRuntime runtime(*firstInteractiveProgram(orbitalSurveySample()), std::nullopt, clock);
  ModuleProgramViewOptions options;
  options.clock = clock;
  ModuleProgramView view(runtime.machine().program, &runtime, options);
  view.setWindowTitle(QStringLiteral("Orbital Survey"));
  view.resize(420, 520);
  view.show();
  view.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&view, 5000));
  view.togglePlay();
  ASSERT_TRUE(runtime.running());
  QTest::qWait(3000);
  EXPECT_TRUE(runtime.running());
  EXPECT_GE(runtime.tickCount(), 60) << "about 90 ticks in three seconds";
  EXPECT_LE(runtime.tickCount(), 100);
  EXPECT_NE(*runtime.machine().value("angle"), 0.9) << "the probe moved";
  ASSERT_TRUE(view.screen()->grabWindow(0).save(screenshot));
}

TEST(ProgramCanvasOnX, PlaysAtThirtyHertz) {
  if (!qEnvironmentVariable(childVariable).isEmpty()) GTEST_SKIP();
  if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) {
    if (OrvantaTest::runsInCI()) FAIL() << "Xvfb is missing";
    GTEST_SKIP() << "Xvfb is missing";
  }
  int display = 160;
  while (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(display)) ||
         QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(display)))
    ++display;
  OrvantaTest::ChildProcess server;
  server.process.start(QStringLiteral("Xvfb"), {QStringLiteral(":%1").arg(display), QStringLiteral("-screen"),
                                                QStringLiteral("0"), QStringLiteral("800x600x24"),
                                                QStringLiteral("-nolisten"), QStringLiteral("tcp")});
  ASSERT_TRUE(server.process.waitForStarted(5000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(display)); },
                              10000));

  const QString screenshot = QDir::current().absoluteFilePath(QStringLiteral("program-canvas-xvfb.png"));
  QFile::remove(screenshot);
  OrvantaTest::ChildProcess child;
  auto environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":%1").arg(display));
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  environment.insert(QString::fromLatin1(childVariable), screenshot);
  child.process.setProcessEnvironment(environment);
  child.process.setProcessChannelMode(QProcess::MergedChannels);
  child.process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=ProgramCanvasOnX.Child")});
  ASSERT_TRUE(child.process.waitForFinished(60000));
  const QString output = QString::fromUtf8(child.process.readAll());
  EXPECT_EQ(child.process.exitCode(), 0) << output.toStdString();
  EXPECT_FALSE(output.contains(QStringLiteral("[  SKIPPED ]"))) << output.toStdString();
  EXPECT_TRUE(QFile::exists(screenshot));
}
