// One fixed step of a six-racer computer race on the alpine stage (its rock
// clusters make the dearest contacts), with the computer inputs the session
// asks for before each step. A 30 Hz tick runs four of them in 0.033 s.
#include <benchmark/benchmark.h>

#include "app/games/rally-engine/RallyEngine.h"

using namespace Orvanta::Rally;

namespace {

void RallyStepSixRacersAlpine(benchmark::State& state) {
  std::vector<RallySetup> setups;
  for (int i = 0; i < 6; ++i) setups.push_back(RallySetup::preset(i));
  auto fresh = [&] { return RallyEngine(2026, setups, RallyStage::alpine, 10000); };
  RallyEngine engine = fresh();
  while (engine.countdown > 0) engine.step(std::vector<RallyInput>(6));
  std::vector<RallyInput> inputs(6);
  for (auto _ : state) {
    if (engine.finished) {
      state.PauseTiming();
      engine = fresh();
      while (engine.countdown > 0) engine.step(std::vector<RallyInput>(6));
      state.ResumeTiming();
    }
    for (int i = 0; i < 6; ++i) inputs[static_cast<std::size_t>(i)] = engine.computerInput(i);
    engine.step(inputs);
    benchmark::DoNotOptimize(engine.bodies.front().position);
  }
}
BENCHMARK(RallyStepSixRacersAlpine)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
