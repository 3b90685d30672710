// One frame of a trivial scene, the baseline of the 3D views' frame goals:
// one lit box (the model viewer's example box, its key and ambient lights,
// an orthographic camera) drawn at 1280×800 into the scene layer's
// offscreen framebuffer on Mesa's software driver (llvmpipe), on the tests'
// dummy X server. The time per iteration is one frame, drawn and finished
// by the driver; the read back to a picture is measured apart.
#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <memory>

#include "app/platform/scene/SceneOffscreenRenderer.h"
#include "app/support/DummyTwoScreenServer.h"
#include "app/support/ViewerBoxScene.h"

namespace {

using namespace Orvanta;

const QSize sceneFrameSize(1280, 800);

// The server, the application on it and the renderer, made once for both
// benchmarks; the reason when one of them could not be had.
struct SceneFrameBench {
  OrvantaTest::DummyTwoScreenServer server;
  std::unique_ptr<QGuiApplication> application;
  std::unique_ptr<SceneOffscreenRenderer> renderer;
  QString failure;

  SceneFrameBench() {
    if (const QString missing = OrvantaTest::DummyTwoScreenServer::missingTool({}); !missing.isEmpty()) {
      failure = missing + QStringLiteral(" is missing: scripts/setup installs it");
      return;
    }
    if (!server.start(195)) {
      failure = QStringLiteral("the dummy X server did not start");
      return;
    }
    qputenv("DISPLAY", server.display().toUtf8());
    qputenv("QT_QPA_PLATFORM", "xcb");
    // The baseline is the software driver's, whatever GPU the machine has.
    qputenv("LIBGL_ALWAYS_SOFTWARE", "1");
    static int argc = 1;
    static char name[] = "scene_frame";
    static char* argv[] = {name, nullptr};
    application = std::make_unique<QGuiApplication>(argc, argv);
    auto made = SceneOffscreenRenderer::make();
    if (!made) {
      failure = made.error();
      return;
    }
    renderer = std::move(*made);
  }

  // Set by main() around the run: the renderer and the application must go
  // before the process's own exit handlers (Qt's and the driver's) run.
  static SceneFrameBench*& current() {
    static SceneFrameBench* bench = nullptr;
    return bench;
  }
  static SceneFrameBench& shared() { return *current(); }
};

void SceneFrame(benchmark::State& state) {
  auto& bench = SceneFrameBench::shared();
  if (!bench.renderer) {
    state.SkipWithError(bench.failure.toUtf8().constData());
    return;
  }
  OrvantaTest::ViewerBoxScene box(sceneFrameSize);
  for (auto _ : state) {
    if (auto drawn = bench.renderer->draw(box.scene, *box.eye, sceneFrameSize); !drawn) {
      state.SkipWithError(drawn.error().toUtf8().constData());
      return;
    }
  }
  state.SetLabel(bench.renderer->rendererName().toStdString());
}
BENCHMARK(SceneFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void SceneFrameReadBack(benchmark::State& state) {
  auto& bench = SceneFrameBench::shared();
  if (!bench.renderer) {
    state.SkipWithError(bench.failure.toUtf8().constData());
    return;
  }
  OrvantaTest::ViewerBoxScene box(sceneFrameSize);
  if (!bench.renderer->draw(box.scene, *box.eye, sceneFrameSize)) {
    state.SkipWithError("the frame was not drawn");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(bench.renderer->image());
}
BENCHMARK(SceneFrameReadBack)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  {
    SceneFrameBench bench;
    SceneFrameBench::current() = &bench;
    benchmark::RunSpecifiedBenchmarks();
    SceneFrameBench::current() = nullptr;
    // The renderer's context before the application, the server last.
    bench.renderer.reset();
    bench.application.reset();
  }
  benchmark::Shutdown();
  return 0;
}
