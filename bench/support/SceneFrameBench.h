#pragma once
// The scene layer's frames on Mesa's software driver (llvmpipe) on the
// tests' dummy X server: the server, the application on it and one
// offscreen renderer, made once per benchmark program; the reason when one
// of them could not be had. `main` runs the benchmarks through `run`, so the
// renderer and the application go before the process's exit handlers (Qt's
// and the driver's).
#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>

#include "app/platform/scene/SceneOffscreenRenderer.h"
#include "app/support/DummyTwoScreenServer.h"
#include "app/support/ViewerBoxScene.h"

namespace OrvantaBench {

inline const QSize sceneFrameSize(1280, 800);

struct SceneFrameBench {
  OrvantaTest::DummyTwoScreenServer server;
  std::unique_ptr<QGuiApplication> application;
  std::unique_ptr<Orvanta::SceneOffscreenRenderer> renderer;
  QString failure;

  SceneFrameBench(int display, char* name) {
    if (const QString missing = OrvantaTest::DummyTwoScreenServer::missingTool({}); !missing.isEmpty()) {
      failure = missing + QStringLiteral(" is missing: scripts/setup installs it");
      return;
    }
    if (!server.start(display)) {
      failure = QStringLiteral("the dummy X server did not start");
      return;
    }
    qputenv("DISPLAY", server.display().toUtf8());
    qputenv("QT_QPA_PLATFORM", "xcb");
    // The baseline is the software driver's, whatever GPU the machine has.
    qputenv("LIBGL_ALWAYS_SOFTWARE", "1");
    static int argc = 1;
    static char* argv[] = {name, nullptr};
    application = std::make_unique<QGuiApplication>(argc, argv);
    auto made = Orvanta::SceneOffscreenRenderer::make();
    if (!made) {
      failure = made.error();
      return;
    }
    renderer = std::move(*made);
  }

  static SceneFrameBench*& current() {
    static SceneFrameBench* bench = nullptr;
    return bench;
  }
  static SceneFrameBench& shared() { return *current(); }

  // The process's CPU time, every thread's: on a software driver the
  // rasteriser's threads do most of a frame's work, and on a loaded machine
  // their share of the cores sets the wall time more than the frame does.
  static double processCPUSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
  }

  // Frames of `scene` seen from `eye`, each drawn and finished, after one
  // that uploads the geometry and makes the framebuffers. `cpuPerFrame` is
  // the CPU of all threads per frame in milliseconds, the cost to compare
  // between two benchmarks of one run when the machine is busy.
  void frames(benchmark::State& state, const Orvanta::Scene& scene, const Orvanta::SceneNode& eye,
              QSize size = sceneFrameSize) {
    if (!renderer) {
      state.SkipWithError(failure.toUtf8().constData());
      return;
    }
    if (auto drawn = renderer->draw(scene, eye, size); !drawn) {
      state.SkipWithError(drawn.error().toUtf8().constData());
      return;
    }
    const double startCPU = processCPUSeconds();
    for (auto _ : state) {
      if (auto drawn = renderer->draw(scene, eye, size); !drawn) {
        state.SkipWithError(drawn.error().toUtf8().constData());
        return;
      }
    }
    if (state.iterations() > 0)
      state.counters["cpuPerFrame"] = (processCPUSeconds() - startCPU) * 1000.0 / double(state.iterations());
    state.SetLabel(renderer->rendererName().toStdString());
  }

  static int run(int argc, char** argv, int display, char* name) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    {
      SceneFrameBench bench(display, name);
      current() = &bench;
      benchmark::RunSpecifiedBenchmarks();
      current() = nullptr;
      // The renderer's context before the application, the server last.
      bench.renderer.reset();
      bench.application.reset();
    }
    benchmark::Shutdown();
    return 0;
  }
};

// The baseline every 3D view's frame goal is measured against: the model
// viewer's lit box.
inline void SceneFrame(benchmark::State& state) {
  OrvantaTest::ViewerBoxScene box(sceneFrameSize);
  SceneFrameBench::shared().frames(state, box.scene, *box.eye);
}

}  // namespace OrvantaBench
