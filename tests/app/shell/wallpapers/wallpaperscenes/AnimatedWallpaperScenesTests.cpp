/*
 * Checks the functions that turn a configuration, a time and a canvas size into a wallpaper frame,
 * which is an ordered list of paths with paints. Helpers build a normalized configuration and
 * fixed inputs, and the tests then call the scene functions and read the primitives back by
 * position, so the order within a frame is part of what they pin down. Expected counts and
 * coordinates follow from the settings each test makes, while some hues and opacities are read
 * from the configuration's defaults. The last tests build frames by hand to check the background,
 * opacity and bounds queries.
 */
#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <limits>
#include <numbers>

#include "app/shell/wallpapers/views/AnimatedWallpaperScenes.h"
#include "app/shell/wallpapers/views/WallpaperTriangles.h"

namespace Orvanta {
namespace {

using namespace AnimatedWallpaperScenes;
using Primitive = WallpaperPrimitive;

// Each separate piece of a path opens with one move-to, so this counts segments, grid lines or
// dots whatever number of line or curve elements each piece has.
int countMoves(const QPainterPath& path) {
  int moves = 0;
  for (int i = 0; i < path.elementCount(); ++i) moves += path.elementAt(i).isMoveTo() ? 1 : 0;
  return moves;
}

// std::get throws if the paint is a gradient, so a test that expects a plain colour fails instead
// of reading a wrong one.
QColor solid(const Primitive& primitive) { return std::get<QColor>(primitive.paint); }

// The inputs keep a pointer to the terrain, so the height map must outlive them. A temporary would
// bind to this reference and leave the pointer dangling.
FrameInputs inputsAt(double t, double w, double h, const FractalTerrainHeightMap& terrain) {
  FrameInputs inputs;
  inputs.t = t;
  inputs.width = w;
  inputs.height = h;
  inputs.terrain.terrain = &terrain;
  inputs.bands = {0.4, 0.3, 0.2};
  return inputs;
}

Configuration configured(DesktopWallpaperAnimation animation) {
  Configuration configuration;
  configuration.animation = animation;
  if (animation == DesktopWallpaperAnimation::aiGenerated) {
    AIGeneratedWallpaper scene;
    scene.name = "Night";
    scene.background = "#102030";
    // One layer of each of these shapes lets the single generated configuration run through all
    // four in one frame.
    for (auto shape : {AIGeneratedWallpaper::Shape::circle, AIGeneratedWallpaper::Shape::ring,
                       AIGeneratedWallpaper::Shape::star, AIGeneratedWallpaper::Shape::wave}) {
      AIGeneratedWallpaper::Layer layer;
      layer.shape = shape;
      layer.color = "#80C0FF";
      layer.count = 4;
      scene.layers.push_back(layer);
    }
    configuration.generatedScene = scene;
  }
  // Normalizing comes last so that it sees the chosen animation together with its generated scene.
  configuration.normalize();
  return configuration;
}

TEST(WallpaperScenes, EveryAnimationIsAPureFunctionOfItsInputs) {
  const FractalTerrainHeightMap terrain(7319, 0.55);
  // The indices 0 to 8 are cast straight to the enum, so an animation with a higher value is not
  // reached until this bound grows.
  for (int index = 0; index < 9; ++index) {
    const auto animation = static_cast<DesktopWallpaperAnimation>(index);
    const Configuration configuration = configured(animation);
    const WallpaperFrame first = frame(configuration, inputsAt(123.4, 1600, 1000, terrain));
    EXPECT_FALSE(first.primitives.empty()) << index;
    EXPECT_EQ(first, frame(configuration, inputsAt(123.4, 1600, 1000, terrain))) << index;
    // A generated scene moves only if its layers do, and one that holds still gives equal frames
    // at different times, so the inequality one second later is not asked of it.
    if (animation != DesktopWallpaperAnimation::aiGenerated)
      EXPECT_NE(first, frame(configuration, inputsAt(124.4, 1600, 1000, terrain))) << index;
    // A zero-sized canvas draws without faults, and a painter takes every frame.
    (void)frame(configuration, inputsAt(5, 0, 0, terrain));
    QImage image(64, 40, QImage::Format_ARGB32_Premultiplied);
    // A QImage made from a size has uninitialized pixels, so it is cleared before anything is
    // blended onto it.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintWallpaperFrame(painter, frame(configuration, inputsAt(3, 64, 40, terrain)));
  }
}

TEST(WallpaperScenes, FluidSilkThreadsRunFromTheBaseHueAndStayNearTheCanvas) {
  Configuration configuration = configured(DesktopWallpaperAnimation::fluidSilk);
  configuration.hue = 0.9;
  const auto silk = fluidSilk(configuration, 10, 1600, 1000);
  // Two strokes for each of 14 threads, a wide one of 10 followed by a thin one of 1.15, make 28
  // primitives.
  ASSERT_EQ(silk.primitives.size(), 2u * 14);
  EXPECT_NEAR(solid(silk.primitives.front()).hsvHueF(), 0.9, 1e-3);
  // Hue wraps round the colour circle: 0.9 + 0.16 = 1.06 comes out as 0.06. The tolerance leaves
  // room for QColor's integer storage of its components.
  EXPECT_NEAR(solid(silk.primitives.back()).hsvHueF(), std::fmod(0.9 + 0.16, 1.0), 1e-3);
  EXPECT_EQ(silk.primitives[0].lineWidth, 10);
  EXPECT_EQ(silk.primitives[1].lineWidth, 1.15);
  for (const auto& primitive : silk.primitives) {
    EXPECT_LE(primitive.path.elementCount(), 43);
    // The rectangle reaches 20 pixels past the canvas on each side, so its right edge is at -20 +
    // 1640 = 1620.
    EXPECT_TRUE(QRectF(-20, -20, 1640, 1040).contains(primitive.path.boundingRect()));
  }
}

TEST(WallpaperScenes, TracersStayInsideTheCanvas) {
  Configuration configuration = configured(DesktopWallpaperAnimation::fluidTracers);
  configuration.tracerCount = 180;
  for (const double t : {0.0, 17.0, 900.5}) {
    const auto tracers = fluidTracers(configuration, t, 800, 500);
    // Three primitives belong to each tracer, 540 in all.
    ASSERT_EQ(tracers.primitives.size(), 3u * 180);
    for (const auto& primitive : tracers.primitives) {
      const QRectF bounds = primitive.path.boundingRect();
      // Filled shapes may overhang the edge by up to 2.1 pixels, while stroked paths must keep
      // their points on the canvas. The edges are compared one by one because QRectF::contains
      // answers false for a null rectangle.
      const double margin = primitive.operation == Primitive::Operation::fill ? 2.1 : 0;
      // A tracer at the start of its phase is a single point: an empty rectangle.
      EXPECT_TRUE(bounds.left() >= -margin && bounds.top() >= -margin && bounds.right() <= 800 + margin &&
                  bounds.bottom() <= 500 + margin)
          << t;
    }
  }
}

TEST(WallpaperScenes, AuroraBandsSpanTheCanvasFromFifteenToEightySevenPercent) {
  Configuration configuration = configured(DesktopWallpaperAnimation::auroraVeil);
  const auto aurora = auroraVeil(configuration, 0, 1000, 600);
  ASSERT_EQ(aurora.primitives.size(), 10u);
  const QPainterPath& first = aurora.primitives.front().path;
  const QPainterPath& last = aurora.primitives.back().path;
  EXPECT_EQ(first.elementAt(0).x, -40);
  // With a height of 600 the first band starts at y = 90 and the last at y = 522.
  EXPECT_DOUBLE_EQ(first.elementAt(0).y, 0.15 * 600);
  EXPECT_DOUBLE_EQ(last.elementAt(0).y, 0.87 * 600);
  EXPECT_DOUBLE_EQ(last.elementAt(last.elementCount() - 1).x, 1000);
  // The sum is not wrapped here, so the default hue has to stay below 0.78 for this expectation to
  // hold.
  EXPECT_NEAR(solid(aurora.primitives.back()).hsvHueF(), configuration.hue + 0.22, 1e-3);
}

TEST(WallpaperScenes, OrbSizesHoldWhileTheyMoveAndMeshWashComesFirst) {
  const Configuration orbs = configured(DesktopWallpaperAnimation::glassOrbits);
  const auto early = glassOrbits(orbs, 1, 1600, 1000), late = glassOrbits(orbs, 50, 1600, 1000);
  ASSERT_EQ(early.primitives.size(), 12u);
  // Every second primitive is compared at two times: the width must agree to within rounding while
  // the centre must differ.
  for (std::size_t i = 0; i < early.primitives.size(); i += 2) {
    EXPECT_NEAR(early.primitives[i].path.boundingRect().width(), late.primitives[i].path.boundingRect().width(), 1e-9);
    EXPECT_NE(early.primitives[i].path.boundingRect().center(), late.primitives[i].path.boundingRect().center());
  }
  Configuration mesh = configured(DesktopWallpaperAnimation::meshGradient);
  mesh.meshSpotCount = 3;
  const auto spots = meshGradient(mesh, 4, 1600, 1000);
  // The wash and the three spots make four primitives, with the wash in front of the list so that
  // the spots are painted over it.
  ASSERT_EQ(spots.primitives.size(), 4u);
  const auto& wash = std::get<WallpaperGradient>(spots.primitives.front().paint);
  EXPECT_EQ(wash.stops.size(), 3u);
  EXPECT_EQ(wash.stops[1].alphaF(), 0);
  EXPECT_EQ(spots.primitives.front().path.boundingRect(), QRectF(0, 0, 1600, 1000));
}

TEST(WallpaperScenes, BloomBudgetBreathesBetweenItsBounds) {
  Configuration configuration = configured(DesktopWallpaperAnimation::fractalBloom);
  configuration.fractalDepth = 8;
  configuration.fractalSymmetry = 6;
  // At these times 0.42 × t is π/2 and 3π/2, where a sine is at 1 and -1. They come to about 3.74
  // and 11.22 seconds.
  const double full = (std::numbers::pi / 2) / 0.42, least = (3 * std::numbers::pi / 2) / 0.42;
  const auto largest = fractalBloom(configuration, full, 1600, 1000);
  ASSERT_EQ(largest.primitives.size(), 2u);
  // Six arms, each a full binary tree of depth eight: 6 × (2^8 - 1) = 6 × 255 = 1530 segments,
  // each with its own move-to.
  EXPECT_EQ(countMoves(largest.primitives[0].path), 1530);
  EXPECT_EQ(largest.primitives[0].path, largest.primitives[1].path);
  // Three arms of depth six at the least budget: 41 whole segments and one
  // partial tip, all inside the first tree of 63.
  configuration.fractalDepth = 6;
  configuration.fractalSymmetry = 3;
  const auto smallest = fractalBloom(configuration, least, 1600, 1000);
  EXPECT_EQ(countMoves(smallest.primitives[0].path), 42);
  const QPainterPath& path = smallest.primitives[0].path;
  // The argument is an element index, not a segment number. Segments take two elements each, so 0
  // measures the first one, and an odd index would measure the gap between two segments.
  const auto length = [&](int move) {
    return std::hypot(path.elementAt(move + 1).x - path.elementAt(move).x,
                      path.elementAt(move + 1).y - path.elementAt(move).y);
  };
  // The trunk is whole.
  EXPECT_GT(length(0), 100);
}

TEST(WallpaperScenes, TerrainStaysInItsBudgetAndShadesAFlatMapEvenly) {
  Configuration configuration = configured(DesktopWallpaperAnimation::fractalTerrain);
  configuration.terrainDetail = 24;
  FractalTerrainHeightMap flat(1, 0);
  // The heights are overwritten with zeros, so the flatness does not rest on what the constructor
  // generates.
  flat.values.fill(0);
  TerrainInputs inputs;
  inputs.terrain = &flat;
  const auto terrain = fractalTerrain(configuration, 0, 1600, 1000, inputs);
  // A detail of 24 gives 24 × 24 = 576 cells, and the grid stroke comes last. The loop below stops
  // one short to leave the grid out.
  ASSERT_EQ(terrain.primitives.size(), 576u + 1);
  for (std::size_t i = 0; i + 1 < terrain.primitives.size(); ++i) {
    const QColor color = solid(terrain.primitives[i]);
    EXPECT_NEAR(color.hsvHueF(), configuration.hue, 1e-3);
    EXPECT_NEAR(color.valueF(), 0.766, 1e-3);
  }
  const auto& grid = terrain.primitives.back();
  EXPECT_EQ(grid.operation, Primitive::Operation::stroke);
  // 24 cells a side need 25 lines in each direction, 50 in all.
  EXPECT_EQ(countMoves(grid.path), 50);
  EXPECT_NEAR(solid(grid).alphaF(), 0.48 * configuration.opacity, 1e-3);
  // A running module ripple shades the cells with gradients and a pulse
  // brightens the grid.
  inputs.highlight = TerrainHighlight{0, 0, 0.9, true};
  inputs.pulse = 0.32;
  const auto lit = fractalTerrain(configuration, 0, 1600, 1000, inputs);
  EXPECT_TRUE(std::holds_alternative<WallpaperGradient>(lit.primitives.front().paint));
  // 0.48 + 1.4 × 0.32 = 0.928, still below the cap of 1, so the pulse shows in full.
  EXPECT_NEAR(solid(lit.primitives.back()).alphaF(), configuration.opacity * std::min(0.48 + 1.4 * 0.32, 1.0), 1e-3);
}

TEST(WallpaperScenes, ModuleRingIsAbsentAtItsEndsAndStrongestMidway) {
  // The sample point moves outward with the age, half a unit for each unit of age, so an age of
  // 0.9 is read at x = 0.95 and 1.5 at 1.25. Holding the point fixed would mix the ring's strength
  // with its distance.
  const auto ring = [](double age) { return TerrainHighlight{0, 0, age, true}(0.5 + age / 2, 0.5); };
  EXPECT_EQ(ring(0), 0);
  EXPECT_EQ(ring(1.8), 0);
  EXPECT_GT(ring(0.9), ring(0.3));
  EXPECT_GT(ring(0.9), ring(1.5));
  // The same point and age that gave the strongest value above give nothing once the last flag is
  // false.
  EXPECT_EQ((TerrainHighlight{0, 0, 0.9, false}(0.95, 0.5)), 0);
}

TEST(WallpaperScenes, FocusFractalBatchesEveryPointIntoSixBins) {
  Configuration configuration = configured(DesktopWallpaperAnimation::audioFocusFractal);
  configuration.focusPointCount = 720;
  const auto& points = AnimatedWallpaperRenderer::sharedFocusPoints();
  for (const SoundBands bands : {SoundBands{}, SoundBands{1, 1, 1}}) {
    const auto focus = audioFocusFractal(configuration, 40, 1600, 1000, points, bands);
    ASSERT_EQ(focus.primitives.size(), 12u);
    int dots = 0, topBins = 0;
    for (std::size_t b = 0; b < 6; ++b) {
      // Each bin owns two neighbouring primitives, and the dots are counted in the second of them,
      // at the odd index.
      const int inBin = countMoves(focus.primitives[2 * b + 1].path);
      dots += inBin;
      if (b >= 4) topBins += inBin;
    }
    EXPECT_EQ(dots, 720);
    // Silence caps the gain at 0.58: nothing reaches the top two bins.
    if (bands.mix() == 0) EXPECT_EQ(topBins, 0);
  }
  // Without any points the six bins still give their twelve primitives, so the frame's layout does
  // not depend on the data.
  EXPECT_EQ(audioFocusFractal(configuration, 40, 1600, 1000, {}, {}).primitives.size(), 12u);
  const auto bands = SoundBands::fromSpectrum({1, 1, 1, 1, 1, 0.5, 2, -1});
  // The first five values are averaged into the low band and the next three into the mid band.
  // Eight values leave nothing for the high band, which is then 0 rather than a division by zero.
  EXPECT_DOUBLE_EQ(bands.low, 1);
  EXPECT_DOUBLE_EQ(bands.mid, 1.5 / 3);  // 0.5, 2 as 1, -1 as 0
  EXPECT_EQ(bands.high, 0);
  // Not a number counts 0; infinity is at or above 1 and counts 1.
  constexpr double infinity = std::numeric_limits<double>::infinity();
  const auto odd = SoundBands::fromSpectrum({infinity, std::nan(""), -infinity, 0, 0});
  EXPECT_DOUBLE_EQ(odd.low, 1.0 / 5);
}

TEST(WallpaperScenes, AssistantSceneLayersFollowTheirMotion) {
  AIGeneratedWallpaper scene;
  scene.background = "#000000";
  AIGeneratedWallpaper::Layer layer;
  layer.shape = AIGeneratedWallpaper::Shape::star;
  layer.color = "#FF0000";
  layer.count = 1;
  layer.x = 0.25;
  layer.y = 0.75;
  layer.size = 0.5;
  layer.motion = AIGeneratedWallpaper::Motion::still;
  scene.layers.push_back(layer);
  EXPECT_FALSE(isAnimated(scene));
  const auto still = generatedScene(scene, 3, 1000, 600, 0.65);
  EXPECT_EQ(still, generatedScene(scene, 90, 1000, 600, 0.65));
  EXPECT_EQ(still.opacity, 0.65);
  // The background is the first primitive and the star the second.
  ASSERT_EQ(still.primitives.size(), 2u);
  // One object sits on the layer's point; the star's first vertex is R = m x size out.
  EXPECT_DOUBLE_EQ(still.primitives[1].path.elementAt(0).x, 250 + 300);
  // The centre is (0.25 × 1000, 0.75 × 600) = (250, 450). The radius is 600 × 0.5 = 300, and the
  // first vertex lies straight to the right, at the centre's height.
  EXPECT_DOUBLE_EQ(still.primitives[1].path.elementAt(0).y, 450);
  scene.layers[0].motion = AIGeneratedWallpaper::Motion::pulse;
  EXPECT_TRUE(isAnimated(scene));
  // Motion alone is not enough: a pulsing layer with speed 0 counts as still.
  scene.layers[0].speed = 0;
  EXPECT_FALSE(isAnimated(scene));
  EXPECT_EQ(sceneColor("#80C0FF"), QColor(0x80, 0xC0, 0xFF));
  // Text that is no valid colour falls back to black.
  EXPECT_EQ(sceneColor("#zz"), QColor(0, 0, 0));
}

TEST(WallpaperScenes, OnlyASolidFillOverTheWholeCanvasFirstIsABackground) {
  const QRectF canvas(0, 0, 400, 300);
  const auto frameOf = [](QPainterPath path, std::variant<QColor, WallpaperGradient> paint, bool stroked = false) {
    WallpaperFrame frame;
    if (stroked)
      frame.stroke(std::move(path), std::move(paint), 2);
    else
      frame.fill(std::move(path), std::move(paint));
    // A white dot follows the path under test, so the query has to judge the first primitive and
    // not be put off by later ones.
    QPainterPath dot;
    dot.addEllipse(QPointF(50, 50), 5, 5);
    frame.fill(std::move(dot), QColor(255, 255, 255));
    return frame;
  };
  const auto rect = [](QRectF r) {
    QPainterPath path;
    path.addRect(r);
    return path;
  };
  const QColor navy(16, 24, 48);
  EXPECT_EQ(wallpaperFrameBackground(frameOf(rect(canvas), navy), canvas), navy);
  EXPECT_EQ(wallpaperFrameBackground(frameOf(rect(canvas.adjusted(-5, -5, 5, 5)), navy), canvas), navy);
  struct Case {
    const char* name;
    WallpaperFrame frame;
  };
  QPainterPath oval;
  // This ellipse has half-axes of 400 and 350 about the canvas centre, so even the corners lie
  // inside: 0.25 + 0.18 is below 1. It is turned down for its shape, not for a gap.
  oval.addEllipse(canvas.adjusted(-200, -200, 200, 200));
  // Each case departs from the accepted frame in one respect. The first is a single pixel short on
  // the right, and the gradient runs from navy to navy, so it is the kind of paint that rules it
  // out.
  for (const Case& c : {Case{"smaller", frameOf(rect(canvas.adjusted(0, 0, -1, 0)), navy)},
                        Case{"stroked", frameOf(rect(canvas), navy, true)},
                        Case{"not a rectangle", frameOf(oval, navy)},
                        Case{"gradient", frameOf(rect(canvas), WallpaperGradient{WallpaperGradient::Kind::linear,
                                                                                 {navy, navy}, {0, 0}, {1, 1}, 0, 0})},
                        Case{"no primitive", WallpaperFrame{}}})
    EXPECT_FALSE(wallpaperFrameBackground(c.frame, canvas)) << c.name;
  // Opaque only where the background and the frame are.
  WallpaperFrame opaque = frameOf(rect(canvas), navy);
  EXPECT_TRUE(isOpaqueWallpaperFrame(opaque, canvas));
  opaque.opacity = 0.9;
  EXPECT_FALSE(isOpaqueWallpaperFrame(opaque, canvas));
  EXPECT_FALSE(isOpaqueWallpaperFrame(frameOf(rect(canvas), withOpacityFactor(navy, 0.5)), canvas));
}

TEST(WallpaperScenes, AFramesBoundsHoldItsPathsAndTheirStrokesReach) {
  EXPECT_TRUE(wallpaperFrameBounds(WallpaperFrame{}).isNull());
  WallpaperFrame frame;
  QPainterPath dot;
  dot.addEllipse(QPointF(100, 80), 10, 10);
  frame.fill(dot, QColor(255, 255, 255));
  EXPECT_EQ(wallpaperFrameBounds(frame), QRectF(90, 70, 20, 20));
  QPainterPath line;
  line.moveTo(200, 50);
  line.lineTo(300, 60);
  frame.stroke(line, QColor(255, 255, 255), 4);
  // Half the line's width of 4 widens its box to 198..302 by 48..62. Joined with the dot's 90..110
  // by 70..90, that leaves the dot's left and bottom edges and the line's top and right.
  EXPECT_EQ(wallpaperFrameBounds(frame), QRectF(QPointF(90, 48), QPointF(302, 90)));
  // Mitres reach as far as their limit lets them.
  frame.stroke(line, QColor(255, 255, 255), 4, WallpaperPrimitive::Ends::plain);
  // Qt measures the mitre limit in pen widths, so the reach is 4 × the limit. The corners expected
  // below need a reach between 30 and 110: less would leave the bottom to the dot, more would push
  // the left edge past it.
  const double reach = 2 * wallpaperMiterLimit * 2;
  EXPECT_EQ(wallpaperFrameBounds(frame), QRectF(QPointF(90, 50 - reach), QPointF(300 + reach, 60 + reach)));
}

}  // namespace
}  // namespace Orvanta
