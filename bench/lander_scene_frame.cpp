// One frame of the lander's scene as its card, its expanded panel and Rado
// Redozuz draw it: the terrain's wireframe, the lander shaded by depth, the
// jets, the flame, the plume's glow and the dust, into a raster picture of
// each view's size (the widget backing store the desktop composes); whole,
// or only the moving shapes over the kept terrain. The
// CPU a flying attempt costs per frame; at 60 frames a second 16.7 ms is
// the whole of a core.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <memory>

#include "app/games/moon-lander/flight/LanderTerrain.h"
#include "app/games/moon-lander/session/LanderGameSession.h"
#include "app/games/moon-lander/session/LanderSceneDrawing.h"
#include "app/platform/clocks/Clock.h"

using namespace Orvanta;

namespace {

// Painting needs a GUI application; the benchmark library's own entry runs these.
void ensureApplication() {
  static int argc = 1;
  static char name[] = "lander_scene_frame";
  static char* argv[] = {name, nullptr};
  if (QCoreApplication::instance() != nullptr) return;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QGuiApplication application(argc, argv);
}

void LanderSceneFrame(benchmark::State& state) {
  ensureApplication();
  // No view shows the game, so its frame loop never starts: the benchmark steps it.
  LanderGameSession game(std::make_shared<SystemClock>());
  game.setAudioFactory({});
  DesktopAnimatedWallpaperConfiguration configuration;
  configuration.animation = DesktopWallpaperAnimation::fractalTerrain;
  configuration.terrainDetail = static_cast<int>(state.range(2));
  game.startFlight(configuration, LanderGameSession::defaultFlight());
  // Low over the ground with the engine and a jet firing, its dust flying.
  MoonLanderPhysics low = LanderGameSession::defaultFlight();
  low.y = game.terrainHeight(low.x, low.z).value_or(0) + 8;
  low.vx = low.vy = 0;
  game.startFlight(configuration, low);
  game.handleKey("space", true);
  game.handleKey("left", true);
  for (int frame = 0; frame < 40; ++frame) game.advance(1.0 / 60);

  QImage picture(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), QImage::Format_ARGB32_Premultiplied);
  const bool keepsTerrain = state.range(3) != 0;
  QImage scenery(picture.size(), QImage::Format_ARGB32_Premultiplied);
  scenery.fill(QColor(8, 10, 16));
  {
    QPainter still(&scenery);
    drawLanderScenery(still, game, scenery.width(), scenery.height());
  }
  for (auto _ : state) {
    QPainter painter(&picture);
    if (keepsTerrain) {
      // As the scene view does in flight: the moving shapes' box, the kept
      // terrain copied there, the shapes drawn over it.
      const QRect box = landerOverlayReach(game, picture.width(), picture.height());
      painter.drawImage(box, scenery, box);
      drawLanderOverlay(painter, game, picture.width(), picture.height());
    } else {
      painter.drawImage(0, 0, scenery);
      drawLanderScene(painter, game, picture.width(), picture.height());
    }
    painter.end();
    benchmark::DoNotOptimize(picture.constBits());
  }
  state.counters["particles"] = static_cast<double>(game.dust().particles.size());
}
// The card in a column, the expanded panel, Rado Redozuz's scene; the
// wallpaper's default terrain detail and its finest. Last argument: 0 the
// whole scene (a frame of a moving camera), 1 a flight's frame over the kept
// terrain.
BENCHMARK(LanderSceneFrame)
    ->Args({300, 150, 18, 0})
    ->Args({640, 420, 18, 0})
    ->Args({1600, 1000, 18, 0})
    ->Args({1600, 1000, 64, 0})
    ->Args({300, 150, 18, 1})
    ->Args({1600, 1000, 18, 1})
    ->Args({1600, 1000, 64, 1})
    ->Unit(benchmark::kMillisecond);

// A start's terrain, made on the main thread: the height map, Mars's valley
// or the booster's pad, and the collision grid.
void LanderTerrainMake(benchmark::State& state) {
  LanderTerrainSettings settings;
  settings.detail = static_cast<int>(state.range(0));
  for (auto _ : state) {
    auto terrain = LanderTerrain::make(settings, 0, LanderEnvironment::moon, LanderVehicle::lunar);
    benchmark::DoNotOptimize(terrain.grid.heights.data());
  }
}
BENCHMARK(LanderTerrainMake)->Arg(18)->Arg(64)->Unit(benchmark::kMillisecond);

}  // namespace
