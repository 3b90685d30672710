// The lunar planner's worst case: every one of its 16 trials flies the
// whole 90 s budget without landing (a start far too high to come down in
// time, with fuel to spare). The assistant waits on it: at most 0.5 s.
#include <benchmark/benchmark.h>

#include <cmath>

#include "app/games/moon-lander/flight/LanderPlanner.h"

using namespace Orvanta;

namespace {

void LunarPlanWorstCase(benchmark::State& state) {
  LanderPlanningSnapshot snapshot;
  snapshot.flight.y = 5000;
  snapshot.flight.fuel = 1e6;
  constexpr int detail = 64;
  snapshot.grid.detail = detail;
  for (int row = 0; row <= detail; ++row) {
    for (int column = 0; column <= detail; ++column) {
      snapshot.grid.heights.push_back(0.4 * std::sin(column * 0.3) * std::cos(row * 0.2));
    }
  }
  for (auto _ : state) {
    const auto plan = planLunarLanding(snapshot, std::nullopt, std::nullopt);
    if (plan) state.SkipWithError("the worst case must not land");
    benchmark::DoNotOptimize(plan);
  }
}
BENCHMARK(LunarPlanWorstCase)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace
