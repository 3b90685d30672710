// Each of the nine wallpaper scenes as the layer's own canvas shows it on
// Mesa's software driver, at one fixed time, against its golden image
// (drawn by Qt's OpenGL paint engine through multisampling; the terrain now
// draws from its own buffers, the soft scenes smaller and stretched, hence
// the tolerance). A layer made inactive, as a covered screen's is, draws no
// further frame. The checks run in a second run of this executable on the
// two-screen dummy X server, since the offscreen platform has no OpenGL.
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "TestPaths.h"
#include "app/shell/wallpapers/views/AnimatedWallpaperLayer.h"
#include "app/shell/wallpapers/views/DesktopBackdrop.h"
#include "app/shell/wallpapers/views/DesktopWallpaperTintController.h"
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

// The largest difference of any channel between two pictures of one size.
int largestDifference(const QImage& a, const QImage& b) {
  const QImage left = a.convertToFormat(QImage::Format_RGB32), right = b.convertToFormat(QImage::Format_RGB32);
  int largest = 0;
  for (int y = 0; y < left.height(); ++y) {
    for (int x = 0; x < left.width(); ++x) {
      const QRgb p = left.pixel(x, y), q = right.pixel(x, y);
      largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                          std::abs(qBlue(p) - qBlue(q))});
    }
  }
  return largest;
}

// In a backdrop window without a compositor the frames come back laid over
// the window's picture and the canvas covers the window; a layer below it
// (the tint) makes the canvas see-through again. Either way the window
// shows what the canvas alone lays over the picture.
TEST(WallpaperOverBackdropChild, TheWindowShowsTheFrameOverItsPictureEitherWay) {
  if (qEnvironmentVariableIsEmpty(goldenScreenVariable)) GTEST_SKIP() << "started by WallpaperGoldensOnDummyScreens";
  DesktopAnimatedWallpaperConfiguration configuration;
  configuration.isEnabled = true;
  configuration.animation = DesktopWallpaperAnimation::fluidTracers;
  configuration.normalize();
  auto clock = std::make_shared<OrvantaTest::ManualClock>();
  QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  DesktopBackdropWindow window(*screen, false);
  QImage picture(window.pictureSize(), QImage::Format_RGB32);
  for (int y = 0; y < picture.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
    for (int x = 0; x < picture.width(); ++x) line[x] = qRgb(x % 256, y % 256, (x + 2 * y) % 256);
  }
  window.setPicture(picture, Qt::gray);

  AnimatedWallpaperLayer alone(configuration, clock, {});
  alone.resize(window.size());
  alone.show();
  alone.setActive(true);
  auto* aloneCanvas = alone.findChild<QWidget*>(QStringLiteral("wallpaperCanvas"));
  if (!aloneCanvas) GTEST_SKIP() << "no OpenGL context on this display";
  auto* layer = new AnimatedWallpaperLayer(configuration, clock, {});
  window.addLayer(*layer);
  layer->setActive(true);
  const auto settled = [](AnimatedWallpaperLayer& drawing, int after) {
    return QTest::qWaitFor([&] { return drawing.framesDrawn() > after && !drawing.isDrawing(); }, 20000);
  };
  ASSERT_TRUE(settled(alone, 0));
  ASSERT_TRUE(settled(*layer, 0));
  EXPECT_TRUE(layer->coversBackdrop());
  QImage frame(aloneCanvas->size(), QImage::Format_ARGB32_Premultiplied);
  frame.fill(Qt::transparent);
  aloneCanvas->render(&frame, {}, {}, QWidget::DrawChildren);
  const auto expected = [&](QColor tint) {
    QImage shown = picture.copy();
    QPainter painter(&shown);
    if (tint.isValid()) painter.fillRect(shown.rect(), tint);
    painter.drawImage(QPoint(), frame);
    return shown;
  };
  EXPECT_LE(largestDifference(window.grab().toImage(), expected({})), 1);

  auto* tint = new DesktopWallpaperTintLayer;
  tint->setTint(DesktopWallpaperTintStyle::dark, 0.3);
  const int framesBefore = layer->framesDrawn();
  window.addLayer(*tint);
  EXPECT_FALSE(layer->coversBackdrop());
  ASSERT_TRUE(settled(*layer, framesBefore));
  EXPECT_LE(largestDifference(window.grab().toImage(), expected(tint->fill())), 1);
}

class WallpaperGoldensOnDummyScreens : public OrvantaTest::DummyScreensParentRun {
 protected:
  void SetUp() override { start(goldenScreenVariable, {}, 241); }
};

TEST_F(WallpaperGoldensOnDummyScreens, EverySceneMatchesItsGoldenOnMesa) {
  OrvantaTest::runChildOnDummyScreens(server_, goldenScreenVariable, "Scenes/WallpaperGoldenChild.*", 9);
}

TEST_F(WallpaperGoldensOnDummyScreens, TheFramesLieOverTheBackdropsPicture) {
  OrvantaTest::runChildOnDummyScreens(server_, goldenScreenVariable, "WallpaperOverBackdropChild.*", 1);
}

}  // namespace
