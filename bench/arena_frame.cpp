// The arena's frames at 1280×800 on Mesa's software driver (llvmpipe) on the
// tests' dummy X server, beside the scene layer's baseline box in the same
// run: each stage's scenery under the arena's lights, seen through its lens
// from the camera's resting place, with and without HDR and bloom; and a
// whole match frame, four fighters on each stage, through the arena's own
// scene with its bloom, at the goal's size and at the size the full-desktop
// canvas draws at (800 wide).
#include "app/games/arena-scene/DivaderaCamera.h"
#include "app/games/arena-scene/DivaderaScene.h"
#include "app/games/arena-scene/DivaderaSceneParts.h"
#include "app/games/arena-scene/DivaderaStageArt.h"
#include "app/games/arena-scene/DivaderaStageScenery.h"
#include "app/support/ArenaMatchMoment.h"
#include "bench/support/SceneFrameBench.h"

namespace {

using namespace Orvanta;
using namespace Orvanta::Arena;

void addLight(Scene& scene, SceneLightType type, std::uint32_t rgb, double intensity, QVector3D euler) {
  auto node = SceneNode::make();
  node->light = std::make_shared<SceneLight>();
  node->light->type = type;
  node->light->color = arenaColor(rgb);
  node->light->intensity = intensity;
  node->setEulerAngles(euler);
  scene.rootNode->addChild(node);
}

void ArenaStageFrame(benchmark::State& state) {
  Scene scene;
  DivaderaStageScenery scenery;
  buildStage(scene, scenery, static_cast<DivaderaStage>(state.range(0)), makeGlowImage());
  addLight(scene, SceneLightType::ambient, 0x869DCE, 360, {});
  addLight(scene, SceneLightType::directional, 0xFFF0CF, 1100, {-0.7f, -0.6f, 0});
  addLight(scene, SceneLightType::directional, 0x72B9F4, 720, {0.2f, 2.7f, 0});
  auto eye = SceneNode::make();
  eye->camera = std::make_shared<SceneCamera>();
  eye->camera->fieldOfView = 50;
  eye->camera->zNear = 0.1;
  eye->camera->zFar = 180;
  eye->camera->wantsHDR = state.range(1) != 0;
  eye->camera->bloomIntensity = 0.22;
  eye->camera->bloomThreshold = 1.1;
  eye->camera->bloomBlurRadius = 4;
  scene.rootNode->addChild(eye);
  placeCamera(*eye, DivaderaCamera{}, 0, 0);
  OrvantaBench::SceneFrameBench::shared().frames(state, scene, *eye);
}

// Four fighters eight seconds into a match (the countdown's three
// included), every one played by the computer, so moves, shots and sparks
// are on the stage.
void ArenaMatchFrame(benchmark::State& state) {
  DivaderaScene arena;
  const auto engine = OrvantaTest::arenaMatchMoment(static_cast<DivaderaStage>(state.range(0)), 8);
  const QSize size = state.range(1) ? QSize(800, 500) : OrvantaBench::sceneFrameSize;
  arena.update(engine, true, false, 0, double(size.width()) / size.height());
  OrvantaBench::SceneFrameBench::shared().frames(state, *arena.scene(), *arena.camera(), size);
}

BENCHMARK(OrvantaBench::SceneFrame)->Name("SceneFrame")->Unit(benchmark::kMillisecond)->UseRealTime();
// Stage 0 shrine, 1 grove, 2 foundry; without and with bloom.
BENCHMARK(ArenaStageFrame)->ArgsProduct({{0, 1, 2}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();
// Stage 0 shrine, 1 grove, 2 foundry; at 1280×800, then 800×500.
BENCHMARK(ArenaMatchFrame)->ArgsProduct({{0, 1, 2}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  static char name[] = "arena_frame";
  return OrvantaBench::SceneFrameBench::run(argc, argv, 197, name);
}
