// A native world's engine step and session tick at their busiest: four
// vehicles (two built-in drivers), collidable scenery of all six kinds,
// fresh terrain patches as the run advances; a tick (two steps) has 0.008 s.
#include <benchmark/benchmark.h>

#include "app/created-modules/worlds/ModuleWorldEngine.h"

using namespace Orvanta;

namespace {

ModuleWorld busiestWorld() {
  ModuleWorld w;
  w.terrain = {0, 100, 12, 0.2};
  for (int i = 0; i < 4; ++i)
    w.vehicles.push_back({"v" + std::to_string(i), "Vehicle " + std::to_string(i), i == 0 ? "arrows" : i == 1 ? "wasd" : "ai",
                          -30.0 + 20 * i, 60, 20, 1, 6, 4, 90, 16});
  w.scenery = {{"tree", "cactus", "bush", "rock", "tumbleweed", "rabbit"}, 8, true};
  w.objective = {"explore", 100, false};
  return w;
}

void WorldEngineStep(benchmark::State& state) {
  ModuleWorldEngine engine(busiestWorld(), 7319);
  const ModuleWorldKeys keys{"up", "w", "left", "d"};
  for (auto _ : state) {
    engine.step(keys);
    if (engine.finished || engine.elapsed > 120) engine.reset();
    benchmark::DoNotOptimize(engine.bodies.data());
  }
}
BENCHMARK(WorldEngineStep);

// The first step onto new ground builds its height maps.
void TerrainPatchBuild(benchmark::State& state) {
  NativeTerrainStream stream(7319, 0.2);
  std::int64_t index = 0;
  for (auto _ : state) benchmark::DoNotOptimize(stream.patch(++index).values[0]);
}
BENCHMARK(TerrainPatchBuild);

}  // namespace
