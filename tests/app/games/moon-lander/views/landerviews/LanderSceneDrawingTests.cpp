// The lander scene drawn into a recording device: which shapes appear in
// which state, at the opacities and widths the scene gives them (faces
// shaded by depth, the flame, the markers of a turned view, the plume's
// glow and streaks, the dust and a crash's sparks; the booster's tower,
// bells and plumes and the ship's, as the wallpaper draws them).
#include "app/games/moon-lander/session/LanderSceneDrawing.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "app/games/moon-lander/session/LanderGameSession.h"
#include "tests/app/support/ManualClock.h"

namespace {

using namespace Orvanta;

struct Shape {
  bool stroked = false;  // else filled
  double opacity = 0;
  double width = 0;
  QColor colour;
  QRectF box;
};

// Takes every path as it is drawn, with the pen or brush it is drawn in.
class RecordingEngine : public QPaintEngine {
 public:
  RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  void updateState(const QPaintEngineState& state) override {
    if (state.state() & DirtyPen) pen_ = state.pen();
    if (state.state() & DirtyBrush) brush_ = state.brush();
  }
  void drawPath(const QPainterPath& path) override {
    const QRectF box = path.boundingRect();
    if (brush_.style() != Qt::NoBrush) shapes.push_back({false, brush_.color().alphaF(), 0, brush_.color(), box});
    if (pen_.style() != Qt::NoPen) shapes.push_back({true, pen_.color().alphaF(), pen_.widthF(), pen_.color(), box});
  }
  void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
  void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
  Type type() const override { return QPaintEngine::User; }

  std::vector<Shape> shapes;

 private:
  QPen pen_;
  QBrush brush_;
};

class RecordingDevice : public QPaintDevice {
 public:
  QPaintEngine* paintEngine() const override { return &engine; }
  mutable RecordingEngine engine;

 protected:
  int metric(PaintDeviceMetric metric) const override {
    switch (metric) {
      case PdmWidth: return 800;
      case PdmHeight: return 500;
      case PdmDpiX:
      case PdmDpiY:
      case PdmPhysicalDpiX:
      case PdmPhysicalDpiY: return 96;
      case PdmDevicePixelRatio: return 1;
      case PdmDevicePixelRatioScaled: return 1 * QPaintDevice::devicePixelRatioFScale();
      default: return 24;
    }
  }
};

std::vector<Shape> record(const LanderGameSession& game, bool overlayOnly = false) {
  RecordingDevice device;
  {
    QPainter painter(&device);
    if (overlayOnly) {
      drawLanderOverlay(painter, game, 800, 500);
    } else {
      drawLanderScene(painter, game, 800, 500);
    }
  }
  return device.engine.shapes;
}

// Every moving shape lies inside the box a frame repaints.
void expectInsideReach(const LanderGameSession& game) {
  const QRectF reach = landerOverlayReach(game, 800, 500);
  for (const Shape& shape : record(game, true)) {
    const double half = shape.width / 2;
    const QRectF box = shape.box.adjusted(-half, -half, half, half);
    // By edges: a flat box (a vertical line) counts as inside too.
    const bool inside = box.left() >= reach.left() && box.right() <= reach.right() && box.top() >= reach.top() &&
                        box.bottom() <= reach.bottom();
    EXPECT_TRUE(inside) << box.x() << "," << box.y() << " " << box.width() << "x" << box.height()
                                     << " in " << reach.x() << "," << reach.y() << " " << reach.width() << "x"
                                     << reach.height();
  }
}

long count(const std::vector<Shape>& shapes, bool stroked, double width, double opacity) {
  return std::count_if(shapes.begin(), shapes.end(), [&](const Shape& shape) {
    return shape.stroked == stroked && (!stroked || std::abs(shape.width - width) < 1e-6) &&
           (opacity < 0 || std::abs(shape.opacity - opacity) < 0.004);
  });
}

struct LanderSceneDrawingTest : ::testing::Test {
  std::shared_ptr<OrvantaTest::ManualClock> clock = std::make_shared<OrvantaTest::ManualClock>();
  LanderGameSession game{clock};
  DesktopAnimatedWallpaperConfiguration configuration;

  LanderSceneDrawingTest() {
    configuration.animation = DesktopWallpaperAnimation::fractalTerrain;
    game.setAudioFactory([this] { return std::make_unique<LunarLanderAudio>(clock, GameVoiceMixer::Output::none); });
    game.startFlight(configuration, LanderGameSession::defaultFlight());
    game.setSurfaceShown(true);
  }
  void frames(int count) {
    for (int i = 0; i < count; ++i) clock->advance(1.0 / 60);
  }
};

TEST_F(LanderSceneDrawingTest, FacesShadeByDepthTheFlameBurnsUnpausedAndMarkersFollowATurnedView) {
  const auto still = record(game);
  const long faces = count(still, true, 0.8, -1);
  EXPECT_GT(faces, 20);
  for (const Shape& shape : still) {
    if (shape.stroked && shape.width == 0.8) {
      EXPECT_GE(shape.opacity, 0.2 - 1e-3);
      EXPECT_LE(shape.opacity, 0.85 + 1e-3);
    }
  }
  // Shaded: both the far side's 0.2 and brighter strokes.
  EXPECT_GT(count(still, true, 0.8, 0.2), 0);
  EXPECT_GT(count(still, true, 0.8, 0.85), 0);
  EXPECT_EQ(count(still, true, 1.5, 0.9), 0);
  EXPECT_EQ(landerTint(game), QColor::fromHsvF(0.58f, 0.3f, 1.0f));

  game.handleKey("space", true);
  frames(1);
  // The flame: one more closed triangle, filled and stroked.
  const auto burning = record(game);
  EXPECT_EQ(count(burning, true, 0.8, 0.85) - count(still, true, 0.8, 0.85), 1);
  game.togglePause();
  const auto paused = record(game);
  EXPECT_EQ(count(paused, true, 0.8, -1), faces);
  // Paused in flight: the four markers, one path.
  EXPECT_EQ(count(paused, true, 1.5, 0.9), 1);
  game.togglePause();
  EXPECT_EQ(count(record(game), true, 1.5, 0.9), 0);
  game.orbitCamera(40, 0);
  EXPECT_EQ(count(record(game), true, 1.5, 0.9), 1);
  expectInsideReach(game);
  game.dismiss();
  // Nothing moves over the terrain of a cleared attempt.
  EXPECT_TRUE(landerOverlayReach(game, 800, 500).isEmpty());
}

TEST_F(LanderSceneDrawingTest, ThePlumeNearTheGroundRaisesDustDrawnFadingAndACrashDrawsSparks) {
  const double ground = game.terrainHeight(-15, 0).value();
  MoonLanderPhysics low = LanderGameSession::defaultFlight();
  low.y = ground + 3 + 5;
  low.vy = 0;
  low.vx = 0;
  game.startFlight(configuration, low);
  game.handleKey("space", true);
  frames(20);
  ASSERT_EQ(game.phase(), MoonLanderPhase::flight);
  const auto& impact = game.dust().impact;
  ASSERT_TRUE(impact);
  ASSERT_FALSE(game.dust().particles.empty());
  const double f = 1 / (1 + 0.125 * impact->clearance);
  const auto shapes = record(game);
  expectInsideReach(game);
  // The glow (a fill at 0.13·f) and the six streaks (one path at 0.45·f).
  EXPECT_EQ(count(shapes, false, 0, 0.13 * f), 1);
  EXPECT_EQ(count(shapes, true, 0.8, 0.45 * f), 1);
  const long dust = count(shapes, true, 1.15, -1);
  EXPECT_GT(dust, 0);
  for (const Shape& shape : shapes) {
    if (shape.stroked && shape.width == 1.15) {
      EXPECT_LE(shape.opacity, 0.75 + 1e-3);
    }
  }

  game.handleKey("space", false);
  game.startFlight(configuration, LanderGameSession::defaultFlight());
  for (int second = 0; second < 120 && game.phase() == MoonLanderPhase::flight; ++second) clock->advance(1);
  ASSERT_EQ(game.phase(), MoonLanderPhase::crash);
  // The dust settles with the attempt; debris and sparks only.
  EXPECT_TRUE(game.dust().particles.empty());
  expectInsideReach(game);
  const auto crashed = record(game);
  EXPECT_EQ(count(crashed, true, 1.15, -1), 0);
  long sparks = 0;
  for (const LunarLanderFragment& fragment : game.crash()->fragments) {
    sparks += fragment.part == LunarLanderFragment::spark && fragment.life > 0;
  }
  EXPECT_EQ(count(crashed, true, 1.6, -1), sparks);
  for (const Shape& shape : crashed) {
    if (shape.stroked && shape.width == 1.6) {
      EXPECT_GT(shape.colour.redF(), shape.colour.blueF());
    }
  }
}

// The booster's and ship's art over the wallpaper: each element its own
// path, every stroke 0.8 wide, in Earth's green.
TEST_F(LanderSceneDrawingTest, TheBoosterStandsItsTowerAndLightsItsRunningEnginesAndTheShipThreeOfSix) {
  const auto wallpaper = [this] {
    RecordingDevice device;
    {
      QPainter painter(&device);
      game.draw(painter, QSizeF(800, 500), 0.3);
    }
    return device.engine.shapes;
  };
  game.setVehicle(LanderVehicle::starship);
  ASSERT_TRUE(game.catchTower());
  ASSERT_EQ(game.environment(), LanderEnvironment::earth);
  const auto idle = wallpaper();
  for (const Shape& shape : idle) {
    if (shape.stroked) {
      EXPECT_DOUBLE_EQ(shape.width, 0.8);
    }
    EXPECT_NEAR(shape.colour.hsvHueF(), 0.46, 0.005);
  }
  // The tower alone (the still layer, beside the terrain's one 1-wide
  // path): posts, rings and rail at 0.6; braces and diagonals at 0.3; the
  // two arm plates filled at 0.1 and stroked at 0.95, their chords at 0.7.
  RecordingDevice still;
  {
    QPainter painter(&still);
    drawLanderScenery(painter, game, 800, 500);
  }
  const auto& tower = still.engine.shapes;
  EXPECT_EQ(count(tower, true, 0.8, -1), 13 + 14 + 2 + 2);
  EXPECT_EQ(count(tower, true, 0.8, 0.6), 4 + 8 + 1);
  EXPECT_EQ(count(tower, true, 0.8, 0.3), 7 + 7);
  EXPECT_EQ(count(tower, true, 0.8, 0.95), 2);
  EXPECT_EQ(count(tower, true, 0.8, 0.7), 2);
  EXPECT_EQ(count(tower, false, 0, 0.1), 2);
  // Thirteen bells at 0.65 among the hull's shaded strokes.
  EXPECT_GE(count(idle, true, 0.8, 0.65), 13);
  const QRect reach = game.drawnReach(QSizeF(800, 500), 0.3);
  // By edges: a vertical post's box is flat.
  for (const Shape& shape : idle) {
    EXPECT_TRUE(shape.box.left() >= reach.left() && shape.box.right() <= reach.right() + 1 &&
                shape.box.top() >= reach.top() && shape.box.bottom() <= reach.bottom() + 1);
  }

  game.handleKey("space", true);
  frames(1);
  // Thirteen plumes, each filled and stroked at 0.85.
  const auto firing = wallpaper();
  EXPECT_EQ(count(firing, true, 0.8, 0.85) - count(idle, true, 0.8, 0.85), 13);
  game.togglePause();
  EXPECT_EQ(count(wallpaper(), true, 0.8, 0.85), count(idle, true, 0.8, 0.85));
  game.togglePause();
  game.handleKey("space", false);

  game.setVehicle(LanderVehicle::ship);
  EXPECT_FALSE(game.catchTower());
  const auto ship = wallpaper();
  EXPECT_GE(count(ship, true, 0.8, 0.65), 6);
  game.handleKey("space", true);
  frames(1);
  EXPECT_EQ(count(wallpaper(), true, 0.8, 0.85) - count(ship, true, 0.8, 0.85), 3);
  game.dismiss();
  EXPECT_TRUE(wallpaper().empty());
}

}  // namespace
