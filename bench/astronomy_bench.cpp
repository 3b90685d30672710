#include <benchmark/benchmark.h>

#include "core/LunarCalculator.h"
#include "core/MarsMissionCalculator.h"

using namespace KestrelwoodCore;

namespace {

const Date benchInstant = dateFromUnixSeconds(1735689600.0);  // 2025-01-01T00:00:00Z

void BM_LunarSnapshot(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(LunarCalculator::snapshot(benchInstant, 51.4779, -0.0015));
}
BENCHMARK(BM_LunarSnapshot);

void BM_LunarAltitude(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(LunarCalculator::altitudeDegrees(benchInstant, 51.4779, -0.0015));
}
BENCHMARK(BM_LunarAltitude);

void BM_MarsMissionGeometry(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(MarsMissionCalculator::geometry(benchInstant));
}
BENCHMARK(BM_MarsMissionGeometry)->Unit(benchmark::kMillisecond);

}  // namespace
