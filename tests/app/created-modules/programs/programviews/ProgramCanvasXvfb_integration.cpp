// One canvas on a real X server: the Orbital Survey plays at 30 ticks a
// second for at least 60 ticks in a key window, and a screenshot of the screen
// is kept beside the test ("program-canvas-xvfb.png").
//
// The suite's application runs offscreen, so the test starts a private Xvfb
// and runs itself as a child on it (the child test skips everywhere else).
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTest>

#include "app/created-modules/programs/ModuleProgramSamples.h"
#include "app/created-modules/programs/views/ModuleProgramView.h"
#include "app/support/XvfbChildRun.h"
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
  OrvantaTest::expectTicksAtThirtyHertz([&] { return static_cast<long long>(runtime.tickCount()); });
  EXPECT_TRUE(runtime.running());
  EXPECT_NE(*runtime.machine().value("angle"), 0.9) << "the probe moved";
  ASSERT_TRUE(view.screen()->grabWindow(0).save(screenshot));
}

TEST(ProgramCanvasOnX, PlaysAtThirtyHertz) {
  if (!qEnvironmentVariable(childVariable).isEmpty()) GTEST_SKIP();
  OrvantaTest::runChildOnXvfb(childVariable, QStringLiteral("ProgramCanvasOnX.Child"),
                              QStringLiteral("program-canvas-xvfb.png"));
}
