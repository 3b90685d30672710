// One frame of a trivial scene, the baseline of the 3D views' frame goals:
// one lit box (the model viewer's example box, its key and ambient lights,
// an orthographic camera) drawn at 1280×800 into the scene layer's
// offscreen framebuffer on Mesa's software driver (llvmpipe), on the tests'
// dummy X server. The time per iteration is one frame, drawn and finished
// by the driver; the read back to a picture is measured apart.
#include "bench/support/SceneFrameBench.h"

namespace {

using OrvantaBench::SceneFrameBench;

BENCHMARK(OrvantaBench::SceneFrame)->Name("SceneFrame")->Unit(benchmark::kMillisecond)->UseRealTime();

void SceneFrameReadBack(benchmark::State& state) {
  auto& bench = SceneFrameBench::shared();
  if (!bench.renderer) {
    state.SkipWithError(bench.failure.toUtf8().constData());
    return;
  }
  OrvantaTest::ViewerBoxScene box(OrvantaBench::sceneFrameSize);
  if (!bench.renderer->draw(box.scene, *box.eye, OrvantaBench::sceneFrameSize)) {
    state.SkipWithError("the frame was not drawn");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(bench.renderer->image());
}
BENCHMARK(SceneFrameReadBack)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  static char name[] = "scene_frame";
  return SceneFrameBench::run(argc, argv, 195, name);
}
