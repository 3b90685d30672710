// A rally frame at 1280×800 on Mesa's software driver (llvmpipe) on the
// tests' dummy X server, beside the scene layer's baseline box in the same
// run: six buggies mid-race on each stage, posed by the rally scene's frame
// update and seen through its chase camera. The draw calls and triangles of
// the frame's draw list are printed as counters.
#include "app/games/rally-engine/RallyEngine.h"
#include "app/games/rally-scene/RallyScene.h"
#include "app/platform/scene/SceneDrawList.h"
#include "bench/support/SceneFrameBench.h"

namespace {

using namespace Orvanta;
using namespace Orvanta::Rally;

void RallyFrame(benchmark::State& state) {
  const auto stage = allRallyStages[std::size_t(state.range(0))];
  std::vector<RallySetup> setups;
  for (int i = 0; i < 6; ++i) setups.push_back(RallySetup::preset(i));
  RallyEngine engine(2026, setups, stage, 4000);
  // Ten seconds of computer driving: the field spread out, dust in the air.
  for (int step = 0; step < 120 * 13; ++step) {
    std::vector<RallyInput> inputs;
    for (int i = 0; i < 6; ++i) inputs.push_back(engine.computerInput(i));
    engine.step(inputs);
  }
  RallyScene scene;
  for (int i = 0; i < 3; ++i)
    scene.render(engine, 0, engine.bodies, true, {}, false, false, 1, engine.elapsed, false, false, std::nullopt,
                 1.6);
  const auto list = makeSceneDrawList(*scene.scene(), *scene.camera(), 1.6);
  double triangles = 0;
  for (const auto& item : list.items) {
    const auto& element = item.geometry->elements[item.element];
    if (element.primitiveType == ScenePrimitiveType::triangles) triangles += double(element.primitiveCount());
  }
  OrvantaBench::SceneFrameBench::shared().frames(state, *scene.scene(), *scene.camera());
  // One more call for the sky behind every node.
  state.counters["drawCalls"] = double(list.items.size()) + 1;
  state.counters["triangles"] = triangles;
}

BENCHMARK(OrvantaBench::SceneFrame)->Name("SceneFrame")->Unit(benchmark::kMillisecond)->UseRealTime();
// Stage 0 desert, 1 canyon, 2 forest, 3 alpine, 4 savanna.
BENCHMARK(RallyFrame)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  static char name[] = "rally_frame";
  return OrvantaBench::SceneFrameBench::run(argc, argv, 203, name);
}
