// The wallpaper's own OpenGL pass against Qt's OpenGL paint engine drawing
// the same frame (a clip turns the pass away), on Mesa's llvmpipe: a second
// run of this executable goes on the two-screen dummy X server, since the
// offscreen platform has no OpenGL. Colours, gradients, the once-per-sample
// blending of overlapping triangles, a primitive handed to Qt's engine in
// the middle of a run, depths carried over frames and targets, a frame
// drawn smaller and stretched, edges smoothed by the triangles on a target
// without samples, a glow and its line in one set of quads, a background
// taken as the clear's colour, the layer's own widget over a transparent and
// a plain backdrop, and the terrain from its buffers through the lander's
// camera.
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QOpenGLPaintDevice>
#include <QPixmap>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>
#include <vector>

#include "app/platform/clocks/Clock.h"
#include "app/shell/wallpapers/views/AnimatedWallpaperLayer.h"
#include "app/shell/wallpapers/views/DesktopBackdrop.h"
#include "app/shell/wallpapers/views/WallpaperFrame.h"
#include "app/shell/wallpapers/views/WallpaperTerrainMesh.h"
#include "app/shell/wallpapers/wallpaperscenes/WallpaperTestShapes.h"
#include "app/support/DummyScreenChildRun.h"

namespace {

using namespace Orvanta;

constexpr const char* passScreenVariable = "ORVANTA_WALLPAPER_PASS_ON_SCREEN";
const QSize canvas(320, 200);

// Overlapping translucent strokes and fills of every kind the scenes make;
// `withHook`: one of them a fill no fan covers.
WallpaperFrame mixedFrame(bool withHook = true) {
  WallpaperFrame frame;
  frame.opacity = 0.8;
  QPainterPath wash;
  wash.addRect(0, 0, 320, 200);
  frame.fill(wash, WallpaperGradient{WallpaperGradient::Kind::linear,
                                     {QColor(40, 90, 200, 90), QColor(0, 0, 0, 0), QColor(200, 60, 120, 70)},
                                     {0, 0}, {320, 200}, 0, 0});
  const QPainterPath star = OrvantaTest::starPath({120, 100}, 80, 30);
  frame.fill(star, WallpaperGradient{WallpaperGradient::Kind::radial,
                                     {QColor(255, 240, 120, 220), QColor(255, 120, 40, 0)},
                                     {110, 90}, {}, 0, 85});
  QPainterPath zigzag;
  zigzag.moveTo(20, 20);
  for (int k = 1; k <= 8; ++k) zigzag.lineTo(20 + 35 * k, k % 2 == 0 ? 20 : 70);
  frame.stroke(zigzag, QColor(60, 220, 160, 120), 11);
  QPainterPath ring;
  ring.addEllipse(QPointF(230, 120), 60, 45);
  frame.stroke(ring, WallpaperGradient{WallpaperGradient::Kind::linear,
                                       {QColor(255, 255, 255, 200), QColor(90, 90, 255, 150), QColor(0, 0, 0, 0)},
                                       {170, 75}, {290, 165}, 0, 0},
               3, WallpaperPrimitive::Ends::plain);
  // No fan covers it: Qt's engine draws it in its place.
  if (withHook) frame.fill(OrvantaTest::hookPath(QRectF(180, 130, 120, 60), 15), QColor(240, 80, 80, 140));
  QPainterPath wave;
  wave.moveTo(10, 160);
  for (int k = 1; k <= 24; ++k) wave.lineTo(10 + 12.5 * k, 160 + 25 * std::sin(k * 0.9));
  frame.stroke(wave, QColor(250, 250, 90, 110), 6, WallpaperPrimitive::Ends::roundCapsMitreJoins);
  QPainterPath dots;
  dots.addEllipse(QPointF(60, 110), 28, 28);
  dots.addEllipse(QPointF(85, 120), 28, 28);
  frame.fill(dots, QColor(120, 60, 250, 130));
  return frame;
}

struct OpenGLCanvas {
  QOpenGLContext context;
  QOffscreenSurface surface;
  std::unique_ptr<QOpenGLFramebufferObject> target, other;
  std::unique_ptr<QOpenGLFramebufferObject> plain;  // without samples, as the software renderer's

  bool make() {
    if (!context.create()) return false;
    surface.setFormat(context.format());
    surface.create();
    if (!context.makeCurrent(&surface)) return false;
    QOpenGLFramebufferObjectFormat format;
    format.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
    format.setSamples(4);
    target = std::make_unique<QOpenGLFramebufferObject>(canvas, format);
    other = std::make_unique<QOpenGLFramebufferObject>(QSize(150, 90), format);
    format.setSamples(0);
    plain = std::make_unique<QOpenGLFramebufferObject>(canvas, format);
    return target->isValid() && other->isValid() && plain->isValid();
  }

  // The frame as the layer draws it, or with a clip that leaves every
  // primitive to Qt's engine.
  QImage draw(const WallpaperFrame& frame, bool throughQt, QOpenGLFramebufferObject* into = nullptr) {
    context.makeCurrent(&surface);
    QOpenGLFramebufferObject& fbo = into ? *into : *target;
    fbo.bind();
    {
      QOpenGLPaintDevice device(fbo.size());
      QPainter painter(&device);
      if (throughQt) {
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(QRect(QPoint(), fbo.size()), Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setClipRect(QRect(QPoint(), fbo.size()));
        paintWallpaperFrame(painter, frame);
      } else {
        paintWallpaperFrameOnClear(painter, frame);
      }
    }
    context.functions()->glFinish();
    return fbo.toImage();
  }
};

struct Difference {
  int far = 0;    // 2 x 2 blocks with a channel off by more than 8 % on average
  int drawn = 0;  // blocks the reference covers visibly
};

// Compared in 2 x 2 blocks: where an edge crosses a pixel its samples may
// fall either side, so single pixels differ by a sample's share.
Difference compare(const QImage& image, const QImage& reference) {
  Difference difference;
  const auto block = [](const QImage& from, int x, int y, int shift) {
    int sum = 0;
    for (const QPoint d : {QPoint(0, 0), QPoint(1, 0), QPoint(0, 1), QPoint(1, 1)})
      sum += (from.pixel(x + d.x(), y + d.y()) >> shift) & 0xff;
    return sum / 4;
  };
  for (int y = 0; y + 1 < reference.height(); y += 2) {
    for (int x = 0; x + 1 < reference.width(); x += 2) {
      int off = 0;
      for (const int shift : {0, 8, 16, 24})
        off = std::max(off, std::abs(block(image, x, y, shift) - block(reference, x, y, shift)));
      if (off > 20) ++difference.far;
      if (block(reference, x, y, 24) > 16) ++difference.drawn;
    }
  }
  return difference;
}

#define ORVANTA_PASS_CHILD_ONLY()                                                                     \
  if (qEnvironmentVariableIsEmpty(passScreenVariable)) GTEST_SKIP() << "started by WallpaperPassOnDummyScreens"

TEST(WallpaperPassOnScreenChild, DrawsWhatQtsEngineDrawsFrameAfterFrame) {
  ORVANTA_PASS_CHILD_ONLY();
  OpenGLCanvas gl;
  if (!gl.make()) GTEST_SKIP() << "no OpenGL context on this display";
  const WallpaperFrame frame = mixedFrame();
  const QImage reference = gl.draw(frame, true);
  const QImage first = gl.draw(frame, false);
  const Difference difference = compare(first, reference);
  EXPECT_GT(difference.drawn, canvas.width() * canvas.height() / 8);
  // Only edge antialiasing differs.
  EXPECT_LT(difference.far, 10) << difference.far;
  // Depths go on over frames, survive the target's depth cleared between
  // frames (as a QOpenGLWidget does), and a change of target and back
  // clears them: the same frame again is the same picture.
  EXPECT_EQ(gl.draw(frame, false), first);
  gl.target->bind();
  gl.context.functions()->glClear(GL_DEPTH_BUFFER_BIT);
  EXPECT_EQ(gl.draw(frame, false), first);
  (void)gl.draw(frame, false, gl.other.get());
  EXPECT_EQ(gl.draw(frame, false), first);
}

// The assistant's scene starts with a background over the whole canvas,
// which becomes the clear's colour: the same picture as its fill, at the
// frame's opacity.
TEST(WallpaperPassOnScreenChild, ABackgroundOverTheWholeCanvasIsTheClearsColour) {
  ORVANTA_PASS_CHILD_ONLY();
  OpenGLCanvas gl;
  if (!gl.make()) GTEST_SKIP() << "no OpenGL context on this display";
  WallpaperFrame frame;
  frame.opacity = 0.8;
  QPainterPath background;
  background.addRect(0, 0, canvas.width(), canvas.height());
  frame.fill(background, QColor(16, 24, 48));
  const WallpaperFrame shapes = mixedFrame();
  frame.primitives.insert(frame.primitives.end(), shapes.primitives.begin(), shapes.primitives.end());
  ASSERT_TRUE(wallpaperFrameBackground(frame, QRectF(QPointF(), QSizeF(canvas))));
  const QImage reference = gl.draw(frame, true);
  const QImage drawn = gl.draw(frame, false);
  EXPECT_LT(compare(drawn, reference).far, 10);
  // Where the wash is at its clear middle and no shape lies: the background
  // alone, the same to a step or two.
  const QRgb inside = drawn.pixel(218, 6), expected = reference.pixel(218, 6);
  EXPECT_GE(qAlpha(expected), 200);
  for (const int shift : {0, 8, 16, 24}) EXPECT_NEAR((inside >> shift) & 0xff, (expected >> shift) & 0xff, 2) << shift;
}

// A target without samples, as the software renderer's halved one: the
// triangles smooth their own edges, so the frame looks as it does through
// multisampling, and a stroke thinner than a pixel stays whole (unsmoothed,
// it falls between the pixels' centres in dashes).
TEST(WallpaperPassOnScreenChild, OnATargetWithoutSamplesTheTrianglesSmoothTheEdges) {
  ORVANTA_PASS_CHILD_ONLY();
  OpenGLCanvas gl;
  if (!gl.make()) GTEST_SKIP() << "no OpenGL context on this display";
  const WallpaperFrame frame = mixedFrame(false);
  const Difference difference = compare(gl.draw(frame, false, gl.plain.get()), gl.draw(frame, true));
  EXPECT_GT(difference.drawn, canvas.width() * canvas.height() / 8);
  EXPECT_LT(difference.far, 10) << difference.far;

  WallpaperFrame thin;
  QPainterPath line;
  line.moveTo(10, 40);
  line.lineTo(310, 120);
  thin.stroke(line, QColor(255, 255, 255), 0.6);
  const auto columns = [](const QImage& image) {
    std::vector<int> sums;
    for (int x = 20; x < 300; ++x) {
      int sum = 0;
      for (int y = 0; y < image.height(); ++y) sum += qAlpha(image.pixel(x, y));
      sums.push_back(sum);
    }
    return sums;
  };
  const auto mean = [](const std::vector<int>& sums) {
    return std::accumulate(sums.begin(), sums.end(), 0.0) / static_cast<double>(sums.size());
  };
  const std::vector<int> smoothed = columns(gl.draw(thin, false, gl.plain.get()));
  const double reference = mean(columns(gl.draw(thin, true)));
  EXPECT_NEAR(mean(smoothed), reference, 0.15 * reference);
  EXPECT_GT(*std::min_element(smoothed.begin(), smoothed.end()), 0.7 * reference);
}

// Thin round strokes and single dots go as one quad a segment whose
// fragments find their distance to the line: bends gentle and sharp, a
// hairpin, a reversal, a closed outline, a line crossing itself and dots of
// several sizes, all translucent, look as multisampling draws them, with no
// seam or doubled ink where segments meet.
TEST(WallpaperPassOnScreenChild, ThinRoundStrokesAndDotsAreSeamlessOnATargetWithoutSamples) {
  ORVANTA_PASS_CHILD_ONLY();
  OpenGLCanvas gl;
  if (!gl.make()) GTEST_SKIP() << "no OpenGL context on this display";
  WallpaperFrame frame;
  QPainterPath zigzag;
  zigzag.moveTo(15, 20);
  for (int k = 1; k <= 9; ++k) zigzag.lineTo(15 + 16 * k, k % 2 == 0 ? 20 : 70);
  frame.stroke(zigzag, QColor(60, 220, 160, 150), 6);
  QPainterPath curve;  // short segments bending gently, then back on itself
  curve.moveTo(170, 30);
  for (int k = 1; k <= 30; ++k) curve.lineTo(170 + 4.5 * k, 30 + 30 * std::sin(k * 0.25));
  curve.lineTo(250, curve.currentPosition().y());
  frame.stroke(curve, QColor(250, 120, 90, 160), 4);
  QPainterPath hairpin;
  hairpin.moveTo(20, 110);
  hairpin.lineTo(150, 116);
  hairpin.lineTo(20, 124);
  frame.stroke(hairpin, QColor(120, 140, 255, 150), 5);
  QPainterPath square;
  square.addRect(180, 100, 50, 40);
  frame.stroke(square, QColor(250, 230, 80, 170), 3);
  QPainterPath loop;  // crossing itself
  loop.moveTo(250, 180);
  loop.lineTo(300, 110);
  loop.lineTo(300, 170);
  loop.lineTo(240, 120);
  frame.stroke(loop, QColor(200, 90, 240, 150), 3);
  for (const double radius : {1.0, 2.5, 6.0}) {
    QPainterPath dot;
    dot.addEllipse(QPointF(40 + 12 * radius, 170), radius, radius);
    frame.fill(dot, QColor(255, 255, 255, 170));
  }
  const Difference difference = compare(gl.draw(frame, false, gl.plain.get()), gl.draw(frame, true));
  EXPECT_GT(difference.drawn, canvas.width() * canvas.height() / 40);
  EXPECT_LT(difference.far, 10) << difference.far;
}

// A glow and its line on one path (as the tracers and the silk draw them)
// go as one set of quads, the line laid over the glow in each fragment:
// the same pixels as the two strokes drawn one after the other (a clear dot
// between them keeps them apart), within a level's rounding.
TEST(WallpaperPassOnScreenChild, ALineOverItsGlowInOneSetOfQuadsIsTheTwoStrokes) {
  ORVANTA_PASS_CHILD_ONLY();
  OpenGLCanvas gl;
  if (!gl.make()) GTEST_SKIP() << "no OpenGL context on this display";
  const auto frame = [](bool apart) {
    WallpaperFrame made;
    QPainterPath zigzag;
    zigzag.moveTo(15, 20);
    for (int k = 1; k <= 9; ++k) zigzag.lineTo(15 + 16 * k, k % 2 == 0 ? 20 : 70);
    QPainterPath hairpin;
    hairpin.moveTo(20, 110);
    hairpin.lineTo(150, 116);
    hairpin.lineTo(20, 124);
    QPainterPath clearDot;
    clearDot.addEllipse(QPointF(200, 150), 3, 3);
    for (const QPainterPath& path : {zigzag, hairpin}) {
      made.stroke(path, QColor(60, 220, 160, 40), 7);
      if (apart) made.fill(clearDot, QColor(0, 0, 0, 0));
      made.stroke(path, QColor(250, 240, 200, 210), 1.6);
    }
    return made;
  };
  const QImage together = gl.draw(frame(false), false, gl.plain.get());
  const QImage apart = gl.draw(frame(true), false, gl.plain.get());
  int drawn = 0, worst = 0;
  for (int y = 0; y < together.height(); ++y) {
    for (int x = 0; x < together.width(); ++x) {
      const QRgb a = together.pixel(x, y), b = apart.pixel(x, y);
      if (qAlpha(b) > 16) ++drawn;
      for (const int shift : {0, 8, 16, 24})
        worst = std::max(worst, std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)));
    }
  }
  EXPECT_GT(drawn, 1500);
  EXPECT_LE(worst, 2);
}

// Triangles share their corners and a draw's indices count 16 bits from
// its lowest corner: a batch of far more corners than that draws whole, on
// either target (rows of short segments, the last ones past the 65,536th
// corner).
TEST(WallpaperPassOnScreenChild, ABatchOfMoreCornersThanSixteenBitsDrawsWhole) {
  ORVANTA_PASS_CHILD_ONLY();
  OpenGLCanvas gl;
  if (!gl.make()) GTEST_SKIP() << "no OpenGL context on this display";
  WallpaperFrame frame;
  for (int row = 0; row < 30; ++row) {
    QPainterPath line;
    line.moveTo(10, 12 + 6 * row);
    for (int k = 1; k <= 600; ++k) line.lineTo(10 + 0.5 * k, 12 + 6 * row);
    frame.stroke(line, QColor(90, 200, 250, 160), 3, WallpaperPrimitive::Ends::plain);
  }
  const QImage reference = gl.draw(frame, true);
  for (QOpenGLFramebufferObject* target : {gl.target.get(), gl.plain.get()}) {
    const Difference difference = compare(gl.draw(frame, false, target), reference);
    EXPECT_GT(difference.drawn, canvas.width() * canvas.height() / 8);
    EXPECT_LT(difference.far, canvas.width() * canvas.height() / 400) << difference.far;
  }
}

TEST(WallpaperPassOnScreenChild, AFrameDrawnSmallerAndStretchedKeepsItsSoftPaint) {
  ORVANTA_PASS_CHILD_ONLY();
  OpenGLCanvas gl;
  if (!gl.make()) GTEST_SKIP() << "no OpenGL context on this display";
  WallpaperFrame frame;
  QPainterPath wash;
  wash.addRect(0, 0, 320, 200);
  frame.fill(wash, WallpaperGradient{WallpaperGradient::Kind::linear,
                                     {QColor(40, 90, 200, 60), QColor(0, 0, 0, 0)}, {0, 0}, {320, 200}, 0, 0});
  for (int k = 0; k < 4; ++k) {
    const QPointF centre(70 + 60 * k, 80 + 15 * k);
    QPainterPath blob;
    blob.addEllipse(centre, 75, 60);
    frame.fill(blob, WallpaperGradient{WallpaperGradient::Kind::radial,
                                       {QColor(80 * k, 200, 255 - 60 * k, 200), QColor(80 * k, 200, 120, 100),
                                        QColor(0, 0, 0, 0)},
                                       centre, {}, 0, 80});
  }
  const QImage reference = gl.draw(frame, true);
  frame.resolution = 0.25;
  const Difference difference = compare(gl.draw(frame, false), reference);
  EXPECT_GT(difference.drawn, canvas.width() * canvas.height() / 8);
  EXPECT_LT(difference.far, canvas.width() * canvas.height() / 400) << difference.far;
}

// The layer's render thread, which clears its multisampled target its own
// way, and the picture its canvas shows: its still frame as Qt's engine
// draws it.
TEST(WallpaperPassOnScreenChild, TheLayersWidgetShowsItsStillFrame) {
  ORVANTA_PASS_CHILD_ONLY();
  OpenGLCanvas gl;
  if (!gl.make()) GTEST_SKIP() << "no OpenGL context on this display";
  for (const auto animation : {DesktopWallpaperAnimation::fluidSilk, DesktopWallpaperAnimation::meshGradient}) {
    SCOPED_TRACE(static_cast<int>(animation));
    DesktopAnimatedWallpaperConfiguration configuration;
    configuration.isEnabled = true;
    configuration.animation = animation;
    configuration.normalize();
    AnimatedWallpaperLayer layer(configuration, std::make_shared<SystemClock>(), {});
    layer.resize(canvas);
    layer.show();
    auto* shownBy = layer.findChild<QWidget*>(QStringLiteral("wallpaperCanvas"));
    ASSERT_TRUE(shownBy);
    ASSERT_TRUE(QTest::qWaitFor([&] { return layer.framesDrawn() > 0; }, 10000));
    QImage shown(shownBy->size(), QImage::Format_ARGB32_Premultiplied);
    shown.fill(Qt::transparent);
    shownBy->render(&shown, {}, {}, QWidget::DrawChildren);
    const QImage reference = gl.draw(layer.currentFrame(), true);
    const Difference difference = compare(shown, reference);
    EXPECT_GT(difference.drawn, 0);
    EXPECT_LT(difference.far, canvas.width() * canvas.height() / 400) << difference.far;
  }
}

// Over a backdrop of one colour the software renderer lays the picture
// over that colour as it doubles it and the canvas paints opaquely: the
// window shows what the translucent picture over the colour showed, and a
// new colour is taken up by the still frame too.
TEST(WallpaperPassOnScreenChild, OverAPlainBackdropTheLayerShowsItsFrameOnThatColour) {
  ORVANTA_PASS_CHILD_ONLY();
  QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_TRUE(screen);
  DesktopAnimatedWallpaperConfiguration configuration;
  configuration.isEnabled = true;
  configuration.animation = DesktopWallpaperAnimation::fluidTracers;
  configuration.normalize();
  DesktopBackdropWindow window(*screen, false);
  window.setPicture({}, QColor(30, 60, 90));
  auto* layer = new AnimatedWallpaperLayer(configuration, std::make_shared<SystemClock>(), {});
  window.addLayer(*layer);
  auto* shownBy = layer->findChild<QWidget*>(QStringLiteral("wallpaperCanvas"));
  if (!shownBy) GTEST_SKIP() << "no OpenGL context on this display";
  ASSERT_TRUE(QTest::qWaitFor([&] { return layer->framesDrawn() > 0 && !layer->isDrawing(); }, 10000));
  EXPECT_TRUE(shownBy->testAttribute(Qt::WA_OpaquePaintEvent));
  const auto shown = [&] {
    QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    window.render(&image, {}, {}, QWidget::DrawWindowBackground | QWidget::DrawChildren);
    return image;
  };
  // Frames that repaint only the tiles that held or hold paint leave on the
  // screen what the last one paints whole.
  layer->setActive(true);
  const int running = layer->framesDrawn();
  ASSERT_TRUE(QTest::qWaitFor([&] { return layer->framesDrawn() > running + 6; }, 20000));
  layer->setActive(false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !layer->isDrawing(); }, 10000));
  // The screen shows the last frame once the server has taken it, which a
  // loaded machine does late.
  Difference difference;
  QSize onScreenSize;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        const QImage onScreen =
            screen->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        onScreenSize = onScreen.size();
        if (onScreenSize != window.size()) return false;
        difference = compare(onScreen, shown());
        return difference.drawn > 0 && difference.far == 0;
      },
      10000))
      << "the screen's last frame is not the layer's: " << difference.far << " blocks far off, " << difference.drawn
      << " drawn, grabbed " << onScreenSize.width() << "x" << onScreenSize.height();

  // A new colour under the still frame: it is drawn again over that one.
  const int frames = layer->framesDrawn();
  window.setPicture({}, QColor(200, 180, 40));
  ASSERT_TRUE(QTest::qWaitFor([&] { return layer->framesDrawn() > frames && !layer->isDrawing(); }, 10000));
  // The same still frame alone, its translucent picture over the colour.
  AnimatedWallpaperLayer alone(configuration, std::make_shared<SystemClock>(), {});
  alone.resize(window.size());
  alone.show();
  auto* aloneShownBy = alone.findChild<QWidget*>(QStringLiteral("wallpaperCanvas"));
  ASSERT_TRUE(aloneShownBy);
  ASSERT_TRUE(QTest::qWaitFor([&] { return alone.framesDrawn() > 0 && !alone.isDrawing(); }, 10000));
  EXPECT_FALSE(aloneShownBy->testAttribute(Qt::WA_OpaquePaintEvent));
  QImage reference(window.size(), QImage::Format_ARGB32_Premultiplied);
  reference.fill(QColor(200, 180, 40));
  aloneShownBy->render(&reference, {}, {}, QWidget::DrawChildren);
  difference = compare(shown(), reference);
  EXPECT_GT(difference.drawn, 0);
  EXPECT_LT(difference.far, reference.width() * reference.height() / 4000) << difference.far;
}

// The terrain from its buffers as the lander's cameras see it (turned,
// tipped, zoomed, aimed off centre) against its paths through Qt's engine:
// the same cells in the same places, the grid's lines drawn apart.
TEST(WallpaperPassOnScreenChild, TheTerrainThroughTheLandersCameraFromItsBuffersIsItsPaths) {
  ORVANTA_PASS_CHILD_ONLY();
  OpenGLCanvas gl;
  if (!gl.make()) GTEST_SKIP() << "no OpenGL context on this display";
  DesktopAnimatedWallpaperConfiguration configuration;
  configuration.animation = DesktopWallpaperAnimation::fractalTerrain;
  configuration.normalize();
  const FractalTerrainHeightMap terrain(configuration.terrainSeed, configuration.terrainSmoothness);
  WallpaperTerrainMesh mesh;
  std::unique_ptr<QOpenGLFramebufferObject> target;
  // As an attempt starts (tipped by the terrain's tilt), and turned, tipped
  // further, zoomed in and aimed off centre.
  LunarLanderCamera start;
  start.elevation = start.baseElevation = std::asin(configuration.terrainTilt);
  LunarLanderCamera turned = start;
  turned.yaw = 0.9;
  turned.elevation = 0.9;
  turned.zoom = 1.6;
  turned.target = {6, 3, -4};
  for (const auto& [camera, t] : {std::pair{start, 30.0}, std::pair{turned, 71.0}}) {
    SCOPED_TRACE(camera.yaw);
    AnimatedWallpaperScenes::FrameInputs inputs;
    inputs.width = canvas.width();
    inputs.height = canvas.height();
    inputs.t = t;
    inputs.terrain.terrain = &terrain;
    inputs.terrain.camera = &camera;
    const QImage reference = gl.draw(AnimatedWallpaperScenes::frame(configuration, inputs), true);

    TerrainMeshFrame frame;
    frame.terrain = &terrain;
    frame.configuration = configuration;
    frame.t = t;
    frame.width = canvas.width();
    frame.height = canvas.height();
    frame.camera = camera;
    gl.context.makeCurrent(&gl.surface);
    const QRect box = mesh.coveredBox(frame);
    ASSERT_FALSE(box.isEmpty());
    fitTerrainTarget(target, box.size());
    ASSERT_TRUE(target->bind());
    ASSERT_TRUE(mesh.draw(*gl.context.functions(), frame, box));
    const QImage part = readTerrainRows(*gl.context.functions(), QRect(QPoint(), box.size()), 1);
    QImage drawn(canvas, QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    QPainter(&drawn).drawImage(box.topLeft(), part);

    const Difference difference = compare(drawn, reference);
    EXPECT_GT(difference.drawn, canvas.width() * canvas.height() / 4 / 10);
    EXPECT_LT(difference.far, difference.drawn / 20) << difference.far << " of " << difference.drawn;
  }
  // One set of buffers served both views.
  EXPECT_EQ(mesh.buffersMade(), 1);
}

class WallpaperPassOnDummyScreens : public OrvantaTest::DummyScreensParentRun {
 protected:
  void SetUp() override { start(passScreenVariable, {}, 186); }
};

TEST_F(WallpaperPassOnDummyScreens, ThePassDrawsOnMesa) {
  OrvantaTest::runChildOnDummyScreens(server_, passScreenVariable, "WallpaperPassOnScreenChild.*", 10);
}

}  // namespace
