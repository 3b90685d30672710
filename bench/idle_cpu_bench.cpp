// Idle CPU: Orvanta with its default columns on the two-screen dummy X
// server ("mirror"), with the settings a user has from the second start on,
// inside a session bus with an unlocked keyring; after it has settled, its
// CPU time over a quiet minute as a share of one core: with the default
// animated wallpaper running (goal: at most 10 % on the software renderer)
// and with it off (goal: at most 0.5 %), beside the bare Qt program with the
// same windows. Each run's peak resident set is reported too (goal with the
// wallpaper off: at most twice the bare program's). --benchmark_min_time
// does not apply: the idle span is the counter "idle_s". ORVANTA_BENCH_WALLPAPER
// names one scene ("fluidSilk", ... "aiGenerated") to measure running
// instead, alone (goal: at most 25 % each).
#include <QThread>

#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/support/DesktopBench.h"

namespace {

constexpr int settleSeconds = 10;
constexpr int idleSeconds = 60;

struct Idle {
  double cpuPercent = 0;  // of one core
  double peakResidentMiB = 0;
};

std::optional<Idle> idle(OrvantaBench::DesktopBench& desktop, const QString& program) {
  OrvantaTest::ChildProcess child;
  if (!desktop.launch(program, child)) return std::nullopt;
  QThread::sleep(settleSeconds);
  const auto pid = child.process.processId();
  const auto before = OrvantaBench::processCPUSeconds(pid);
  const auto started = std::chrono::steady_clock::now();
  QThread::sleep(idleSeconds);
  const auto after = OrvantaBench::processCPUSeconds(pid);
  const auto peak = OrvantaBench::processPeakResidentMiB(pid);
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
  OrvantaBench::DesktopBench::quit(child);
  if (!before || !after || !peak) return std::nullopt;
  return Idle{(*after - *before) / elapsed.count() * 100, *peak};
}

void IdleCPU(benchmark::State& state) {
  OrvantaBench::DesktopBench desktop;
  if (const auto failure = desktop.start()) {
    state.SkipWithError(failure->toUtf8().constData());
    return;
  }
  const QString scene = qEnvironmentVariable("ORVANTA_BENCH_WALLPAPER");
  for (auto _ : state) {
    if (!scene.isEmpty()) {
      const auto running = desktop.setAnimatedWallpaperScene(scene)
                               ? idle(desktop, OrvantaBench::measuredProgram(ORVANTA_APP_PATH))
                               : std::nullopt;
      if (!running) {
        state.SkipWithError("the program showed no columns or could not be measured");
        return;
      }
      state.counters["wallpaper_cpu_percent"] = running->cpuPercent;
      state.counters["wallpaper_peak_rss_mib"] = running->peakResidentMiB;
      state.counters["idle_s"] = idleSeconds;
      continue;
    }
    const auto measured = [&](bool wallpaper) -> std::optional<Idle> {
      if (!desktop.setAnimatedWallpaper(wallpaper)) return std::nullopt;
      return idle(desktop, OrvantaBench::measuredProgram(ORVANTA_APP_PATH));
    };
    const auto withWallpaper = measured(true);
    const auto without = measured(false);
    const auto bare = idle(desktop, QStringLiteral(ORVANTA_BARE_COLUMNS_PATH));
    if (!withWallpaper || !without || !bare) {
      state.SkipWithError("a program showed no columns or could not be measured");
      return;
    }
    state.counters["wallpaper_cpu_percent"] = withWallpaper->cpuPercent;
    state.counters["orvanta_cpu_percent"] = without->cpuPercent;
    state.counters["bare_cpu_percent"] = bare->cpuPercent;
    state.counters["wallpaper_peak_rss_mib"] = withWallpaper->peakResidentMiB;
    state.counters["orvanta_peak_rss_mib"] = without->peakResidentMiB;
    state.counters["bare_peak_rss_mib"] = bare->peakResidentMiB;
    state.counters["idle_s"] = idleSeconds;
  }
}
BENCHMARK(IdleCPU)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
