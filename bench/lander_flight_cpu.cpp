// A lander's flight over the wallpaper: Orvanta with the Lunar Lander's card
// alone on the two-screen dummy X server (Mesa's software OpenGL), "Start
// landing" clicked on the card, then the program's CPU time as a share of
// one core over 5 s of the engine fired by Space held 1.5 s, let go 1 s,
// held 1.5 s and let go (argument 0: the card's scene and readouts, both
// screens' wallpaper scenes, the flight's loop), or over 5 s of a drag
// orbiting the camera on the wallpaper (argument 1: the terrain drawn anew
// for each move). The moving view's budget is measured here, not
// in a test. --benchmark_min_time does not apply: each repetition is one
// flight of a program started anew.
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <optional>

#include "app/support/ShownModules.h"
#include "bench/support/DesktopBench.h"

namespace {

using namespace std::chrono_literals;

// "Start landing" from the column's top-left corner, the card alone and dark.
constexpr int startX = 70, startY = 249;

bool xdotool(const OrvantaBench::DesktopBench& desktop, const QStringList& arguments) {
  return desktop.server().tool(QStringLiteral("xdotool"), arguments).has_value();
}

// One flight's CPU share of a core; none where the card or its start did not show.
std::optional<double> flight(OrvantaBench::DesktopBench& desktop, const QString& program, bool orbits) {
  OrvantaTest::ChildProcess child;
  if (!desktop.launch(program, child, 30s, 1)) return std::nullopt;
  QThread::sleep(8);
  const auto columns = desktop.server().windows(QStringLiteral("Orvanta Desktop Dashboard"));
  const auto column =
      std::ranges::find_if(columns, [](const auto& window) { return window.viewable && window.x < 1600; });
  if (column == columns.end()) return std::nullopt;
  // The first click on an inactive window may only activate it; a second
  // on the running attempt's card lands on its readouts.
  for (int click = 0; click < 2; ++click) {
    if (!xdotool(desktop, {"mousemove", QString::number(column->x + startX), QString::number(column->y + startY)}) ||
        !xdotool(desktop, {"click", "1"}))
      return std::nullopt;
    QThread::msleep(500);
  }
  QThread::sleep(2);
  const auto pid = child.process.processId();
  const auto before = OrvantaBench::processCPUSeconds(pid);
  const auto started = std::chrono::steady_clock::now();
  if (orbits) {
    // Back and forth across the left screen's wallpaper, a move each 50 ms.
    if (!xdotool(desktop, {"mousemove", "900", "600"}) || !xdotool(desktop, {"mousedown", "1"})) return std::nullopt;
    for (int move = 0; move < 100; ++move) {
      const int x = 900 + 300 * (move % 40 < 20 ? move % 20 : 20 - move % 20) / 20;
      if (!xdotool(desktop, {"mousemove", QString::number(x), "600"})) return std::nullopt;
      QThread::msleep(50);
    }
    if (!xdotool(desktop, {"mouseup", "1"})) return std::nullopt;
  } else {
    for (int pulse = 0; pulse < 2; ++pulse) {
      if (!xdotool(desktop, {"keydown", "space"})) return std::nullopt;
      QThread::msleep(1'500);
      if (!xdotool(desktop, {"keyup", "space"})) return std::nullopt;
      QThread::msleep(1'000);
    }
  }
  const auto after = OrvantaBench::processCPUSeconds(pid);
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
  OrvantaBench::DesktopBench::quit(child);
  if (!before || !after) return std::nullopt;
  return (*after - *before) / elapsed.count() * 100;
}

void LanderFlightCPU(benchmark::State& state) {
  OrvantaBench::DesktopBench desktop;
  if (const auto failure = desktop.start()) {
    state.SkipWithError(failure->toUtf8().constData());
    return;
  }
  if (!desktop.configure([](Orvanta::UserDefaults& defaults) {
        OrvantaTest::showOnlyModule(defaults, "showsMoonLanderModule");
        defaults.removeObject("desktopDisplayMode");
      })) {
    state.SkipWithError("the settings could not be written");
    return;
  }
  double share = 0;
  for (auto _ : state) {
    const auto measured = flight(desktop, OrvantaBench::measuredProgram(ORVANTA_APP_PATH), state.range(0) != 0);
    if (!measured) {
      state.SkipWithError("the lander's card or its start did not show");
      return;
    }
    share = *measured;
  }
  state.counters["cpu_percent"] = share;
}
BENCHMARK(LanderFlightCPU)->Arg(0)->Arg(1)->Iterations(1)->Repetitions(3)->Unit(benchmark::kSecond);

}  // namespace
