// Idle CPU: Orvanta with its default columns on the two-screen dummy X
// server ("mirror"), the first-run alert answered, inside a session bus
// with an unlocked keyring; after it has settled, its CPU time over a
// quiet minute as a share of one core (goal: at most 0.5%), beside the bare
// Qt program with the same windows. --benchmark_min_time does not apply:
// the idle span is the counter "idle_s".
#include <QThread>

#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/support/DesktopBench.h"

namespace {

constexpr int settleSeconds = 10;
constexpr int idleSeconds = 60;

// The share of one core, in percent, that `program` used while idle.
std::optional<double> idleShare(OrvantaBench::DesktopBench& desktop, const QString& program) {
  OrvantaTest::ChildProcess child;
  if (!desktop.launch(program, child)) return std::nullopt;
  QThread::sleep(settleSeconds);
  const auto pid = child.process.processId();
  const auto before = OrvantaBench::processCPUSeconds(pid);
  const auto started = std::chrono::steady_clock::now();
  QThread::sleep(idleSeconds);
  const auto after = OrvantaBench::processCPUSeconds(pid);
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
  OrvantaBench::DesktopBench::quit(child);
  if (!before || !after) return std::nullopt;
  return (*after - *before) / elapsed.count() * 100;
}

void IdleCPU(benchmark::State& state) {
  OrvantaBench::DesktopBench desktop;
  if (const auto failure = desktop.start()) {
    state.SkipWithError(failure->toUtf8().constData());
    return;
  }
  for (auto _ : state) {
    const auto application = idleShare(desktop, QStringLiteral(ORVANTA_APP_PATH));
    const auto bare = idleShare(desktop, QStringLiteral(ORVANTA_BARE_COLUMNS_PATH));
    if (!application || !bare) {
      state.SkipWithError("a program showed no columns or could not be measured");
      return;
    }
    state.counters["orvanta_cpu_percent"] = *application;
    state.counters["bare_cpu_percent"] = *bare;
    state.counters["idle_s"] = idleSeconds;
  }
}
BENCHMARK(IdleCPU)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
