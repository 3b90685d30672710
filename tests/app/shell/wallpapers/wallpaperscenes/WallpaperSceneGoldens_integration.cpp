// Each of the nine wallpaper scenes as the layer's own canvas shows it on
// Mesa's software driver, at one fixed time, against its golden image
// (drawn by Qt's OpenGL paint engine through multisampling; the terrain now
// draws from its own buffers, the soft scenes smaller and stretched, hence
// the tolerance). A layer made inactive, as a covered screen's is, draws no
// further frame. The checks run in a second run of this executable on the
// two-screen dummy X server, since the offscreen platform has no OpenGL.
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include "TestPaths.h"
#include "app/shell/wallpapers/views/AnimatedWallpaperLayer.h"
#include "app/support/DummyScreenChildRun.h"
#include "app/support/ImageGolden.h"
#include "app/support/ManualClock.h"

namespace {

using namespace Orvanta;

constexpr const char* goldenScreenVariable = "ORVANTA_WALLPAPER_GOLDENS_ON_SCREEN";
const QSize goldenCanvas(480, 300);

QString goldenPath(const QString& name) {
  return QStringLiteral(ORVANTA_SOURCE_DIR "/tests/app/shell/wallpapers/wallpaperscenes/goldens/%1.png").arg(name);
}

// A scene of the assistant's with every shape and motion.
AIGeneratedWallpaper assistantScene() {
  AIGeneratedWallpaper scene;
  scene.name = QStringLiteral("Golden");
  scene.background = QStringLiteral("#101830");
  const auto layer = [](AIGeneratedWallpaper::Shape shape, AIGeneratedWallpaper::Motion motion, const char* color,
                        std::int64_t count, double y, double size) {
    AIGeneratedWallpaper::Layer made;
    made.shape = shape;
    made.motion = motion;
    made.color = QString::fromLatin1(color);
    made.count = count;
    made.y = y;
    made.size = size;
    made.speed = 0.6;
    return made;
  };
  using Shape = AIGeneratedWallpaper::Shape;
  using Motion = AIGeneratedWallpaper::Motion;
  scene.layers = {layer(Shape::circle, Motion::drift, "#40A0FF", 6, 0.4, 0.12),
                  layer(Shape::ring, Motion::orbit, "#FFD060", 5, 0.5, 0.08),
                  layer(Shape::star, Motion::pulse, "#FF6080", 4, 0.6, 0.06),
                  layer(Shape::wave, Motion::drift, "#80FFC0", 2, 0.7, 0.05)};
  return scene;
}

struct GoldenScene {
  const char* name;
  DesktopWallpaperAnimation animation;
  // On Mesa the scenes other than the terrain are drawn at half the pixels
  // each way and doubled: their thin strokes come out wider and fainter.
  OrvantaTest::GoldenTolerance tolerance;
};

class WallpaperGoldenChild : public ::testing::TestWithParam<GoldenScene> {};

TEST_P(WallpaperGoldenChild, TheLayerShowsItsGoldenFrame) {
  if (qEnvironmentVariableIsEmpty(goldenScreenVariable)) GTEST_SKIP() << "started by WallpaperGoldensOnDummyScreens";
  DesktopAnimatedWallpaperConfiguration configuration;
  configuration.isEnabled = true;
  configuration.animation = GetParam().animation;
  if (configuration.animation == DesktopWallpaperAnimation::aiGenerated) configuration.generatedScene = assistantScene();
  configuration.normalize();
  auto clock = std::make_shared<OrvantaTest::ManualClock>();
  AnimatedWallpaperLayer layer(configuration, clock, {});
  layer.resize(goldenCanvas);
  layer.show();
  layer.setActive(true);
  // Every scene is drawn on the render thread and shown by a plain child.
  auto* canvas = layer.findChild<QWidget*>(QStringLiteral("wallpaperCanvas"));
  if (!canvas) GTEST_SKIP() << "no OpenGL context on this display";
  if (configuration.animation == DesktopWallpaperAnimation::fractalTerrain) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return layer.terrain() != nullptr; }, 10000));
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return layer.framesDrawn() > 0; }, 10000));
  ASSERT_TRUE(layer.isRunning());
  // Without the window's background: what the canvas lays over the picture.
  QImage shown(canvas->size(), QImage::Format_ARGB32_Premultiplied);
  shown.fill(Qt::transparent);
  canvas->render(&shown, {}, {}, QWidget::DrawChildren);
  EXPECT_TRUE(OrvantaTest::matchesGolden(shown, goldenPath(QString::fromLatin1(GetParam().name)), GetParam().tolerance));

  // Covered: the controller makes the layer inactive; no frame follows.
  layer.setActive(false);
  EXPECT_FALSE(layer.isRunning());
  // The still frame the change asks for lands, however slow the render thread.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !layer.isDrawing(); }, 10000));
  const int frames = layer.framesDrawn();
  QTest::qWait(300);
  EXPECT_EQ(layer.framesDrawn(), frames);
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, WallpaperGoldenChild,
    ::testing::Values(GoldenScene{"fluid-silk", DesktopWallpaperAnimation::fluidSilk, {7.0, 0.07}},
                      GoldenScene{"fluid-tracers", DesktopWallpaperAnimation::fluidTracers, {10.0, 0.12}},
                      GoldenScene{"glass-orbits", DesktopWallpaperAnimation::glassOrbits, {2.0, 0.015}},
                      GoldenScene{"aurora-veil", DesktopWallpaperAnimation::auroraVeil, {4.0, 0.045}},
                      GoldenScene{"mesh-gradient", DesktopWallpaperAnimation::meshGradient, {2.5, 0.04}},
                      GoldenScene{"fractal-terrain", DesktopWallpaperAnimation::fractalTerrain, {}},
                      GoldenScene{"fractal-bloom", DesktopWallpaperAnimation::fractalBloom, {3.0, 0.04}},
                      GoldenScene{"audio-focus-fractal", DesktopWallpaperAnimation::audioFocusFractal, {5.0, 0.05}},
                      GoldenScene{"assistant-scene", DesktopWallpaperAnimation::aiGenerated, {2.0, 0.035}}),
    [](const auto& info) {
      QString name = QString::fromLatin1(info.param.name);
      name.remove(QLatin1Char('-'));
      return name.toStdString();
    });

class WallpaperGoldensOnDummyScreens : public OrvantaTest::DummyScreensParentRun {
 protected:
  void SetUp() override { start(goldenScreenVariable, {}, 241); }
};

TEST_F(WallpaperGoldensOnDummyScreens, EverySceneMatchesItsGoldenOnMesa) {
  OrvantaTest::runChildOnDummyScreens(server_, goldenScreenVariable, "Scenes/WallpaperGoldenChild.*", 9);
}

}  // namespace
