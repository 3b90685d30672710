// One world on a real X server: a built-in driver and a player race for
// at least 60 ticks at 30 a second in a key window; a screenshot of the
// screen is kept beside the test ("world-canvas-xvfb.png").
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTest>

#include "app/created-modules/programs/programviews/SceneTestDoubles.h"
#include "app/created-modules/worlds/views/ModuleWorldView.h"
#include "app/support/XvfbChildRun.h"

using namespace Orvanta;

namespace {

const char* const childVariable = "ORVANTA_WORLD_CANVAS_SCREENSHOT";

}  // namespace

TEST(WorldCanvasOnX, Child) {
  const QString screenshot = qEnvironmentVariable(childVariable);
  if (screenshot.isEmpty()) GTEST_SKIP() << "runs only as the child of RunsAtThirtyHertz";
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));

  ModuleWorld world = *decodeModuleWorld(*worldSampleRecipe().components.front().world);
  world.vehicles[1].controller = "ai";
  // A clock that stands still: a software renderer must not pause the world.
  const auto clock = std::make_shared<const OrvantaTest::FrozenClock>();
  ModuleWorldSession session(world, 7319, clock);
  ModuleWorldViewOptions options;
  options.clock = clock;
  options.accent = QColor(64, 200, 160);
  ModuleWorldView view(&session, options);
  view.setWindowTitle(QStringLiteral("Terrain rivals"));
  view.resize(560, 580);
  view.show();
  view.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&view, 5000));
  view.togglePlay();
  ASSERT_TRUE(session.running());
  OrvantaTest::expectTicksAtThirtyHertz([&] { return static_cast<long long>(session.ticks()); });
  EXPECT_TRUE(session.running());
  EXPECT_GT(session.engine().bodies[1].z, 10) << "the driver moved on";
  ASSERT_TRUE(view.screen()->grabWindow(0).save(screenshot));
}

TEST(WorldCanvasOnX, RunsAtThirtyHertz) {
  if (!qEnvironmentVariable(childVariable).isEmpty()) GTEST_SKIP();
  OrvantaTest::runChildOnXvfb(childVariable, QStringLiteral("WorldCanvasOnX.Child"),
                              QStringLiteral("world-canvas-xvfb.png"));
}
