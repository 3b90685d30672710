// The grey base map at 1600 × 1000, the largest picture the weather maps
// ask for, over Debian's World Data Bank II outlines: the whole world (every
// outline in view), Europe, Japan at the widest and closest zoom steps, a
// view across 180°, and the dark appearance. Goal: under 15 ms a render.
// The outlines are read before timing starts.
#include <benchmark/benchmark.h>

#include "app/info/support/BaseMapRenderer.h"

using namespace Orvanta;

namespace {

void BM_BaseMap(benchmark::State& state, MapCoordinateRegion region, BaseMapAppearance appearance) {
  const BaseMapRenderer& renderer = BaseMapRenderer::shared();
  const QSizeF size(1600, 1000);
  const BaseMapRequest request{fittedMapRect(region, size), size, 1, appearance};
  const auto first = renderer.render(request);
  if (!first || first->attribution.isEmpty()) {
    state.SkipWithError("the World Data Bank II outlines (marble-qt-data) are not installed");
    return;
  }
  for (auto _ : state) {
    auto snapshot = renderer.render(request);
    benchmark::DoNotOptimize(snapshot->image.constBits());
  }
  state.counters["goal_ms"] = 15;
}

const MapCoordinate tokyo{35.68, 139.77};

BENCHMARK_CAPTURE(BM_BaseMap, World, MapCoordinateRegion{{0, 0}, {170, 360}}, BaseMapAppearance::light)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BaseMap, Europe, MapCoordinateRegion{{50, 10}, {30, 48}}, BaseMapAppearance::light)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BaseMap, JapanWidest, MapCoordinateRegion{tokyo, {8.83, 12.19}}, BaseMapAppearance::light)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BaseMap, JapanClosest, MapCoordinateRegion{tokyo, {2.0, 2.76}}, BaseMapAppearance::light)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BaseMap, BeringAcross180, MapCoordinateRegion{{64, 180}, {16, 40}}, BaseMapAppearance::light)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BaseMap, JapanWidestDark, MapCoordinateRegion{tokyo, {8.83, 12.19}}, BaseMapAppearance::dark)
    ->Unit(benchmark::kMillisecond);

}  // namespace
