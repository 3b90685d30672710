// The expanded synthesizer's panel animating on the tests' dummy X server
// with Mesa's software OpenGL (llvmpipe), as the program shows it: the panel
// at its first size over a service without a sound server, a designed
// sound's terrain (and then its abstract expression) moving at 30 frames a
// second behind the panel's controls. Measured: the whole process's CPU
// time (the driver's threads included) over ten seconds as a share of one
// core, and the frames drawn a second. Goal: at most 35 % of a core (the
// terrain's frames repaint only the box it covers, the abstract lines
// most of the panel).
// --benchmark_min_time does not apply: the span is the counter "span_s".
#include <QApplication>
#include <QEventLoop>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <memory>

#include "app/platform/UserDefaults.h"
#include "app/shell/model/AppModel.h"
#include "app/shell/model/AppModelServices.h"
#include "app/shell/panels/ExpandedModulePanel.h"
#include "app/support/DummyTwoScreenServer.h"
#include "app/support/ModelFixture.h"
#include "app/synth/service/SynthesizerService.h"
#include "app/synth/views/DesktopSynthesizerPanelController.h"
#include "app/synth/visualizers/SynthGeneratedVisualizerView.h"
#include "tests/app/synth/visualizers/synthvisualizers/VisualizerDesigns.h"
#include "app/support/TestProcesses.h"

namespace {

using namespace Orvanta;

constexpr int spanSeconds = 10;

// This process's user and system CPU time so far, every thread's.
double cpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct SynthPanelBench {
  OrvantaTest::DummyTwoScreenServer server;
  OrvantaTest::ChildProcess windowManager;
  std::unique_ptr<QApplication> application;
  QTemporaryDir folder;
  std::unique_ptr<UserDefaults> defaults;
  std::unique_ptr<AppModel> model;
  SynthesizerService* synth = nullptr;
  OrvantaTest::FakeScreenProvider screens;
  std::unique_ptr<DesktopSynthesizerPanelController> controller;
  QString failure;

  SynthPanelBench() {
    if (const QString missing = OrvantaTest::DummyTwoScreenServer::missingTool({"openbox"}); !missing.isEmpty()) {
      failure = missing + QStringLiteral(" is missing: scripts/setup installs it");
      return;
    }
    if (!server.start(212)) {
      failure = QStringLiteral("the dummy X server did not start");
      return;
    }
    qputenv("DISPLAY", server.display().toUtf8());
    // A desktop's window manager, as the program has.
    windowManager.process.start(QStandardPaths::findExecutable(QStringLiteral("openbox")), {"--sm-disable"});
    const auto managing = [&] {
      const auto check = server.tool(QStringLiteral("xprop"), {"-root", "_NET_SUPPORTING_WM_CHECK"}, false);
      return check && check->contains(QStringLiteral("window id"));
    };
    bool managed = windowManager.process.waitForStarted(5'000);
    for (int look = 0; managed && look < 100 && !managing(); ++look) QThread::msleep(100);
    if (!managed || !managing()) {
      failure = QStringLiteral("openbox did not start");
      return;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("LIBGL_ALWAYS_SOFTWARE", "1");
    // No sound: the pictures are what is measured.
    qputenv("PULSE_SERVER", "unix:/nonexistent/orvanta-synth-bench");
    static int argc = 1;
    static char name[] = "synth_panel_frame";
    static char* argv[] = {name, nullptr};
    application = std::make_unique<QApplication>(argc, argv);
    auto opened = UserDefaults::open(QStringLiteral("synth-bench"), folder.path().toStdString());
    if (!opened) {
      failure = QStringLiteral("no settings");
      return;
    }
    defaults = std::move(*opened);
    screens.screens_ = {{QStringLiteral("LEFT"), QRectF(0, 0, 1600, 1000), QRectF(0, 0, 1600, 970), false}};
    AppModelServices services;
    auto owned = std::make_unique<SynthesizerService>(*defaults, false, false);
    synth = owned.get();
    services.synthesizer = std::move(owned);
    model = std::make_unique<AppModel>(*defaults, std::move(services));
    model->setShowsSynthesizerModule(true);
    SynthParameters parameters = synth->parameters();
    parameters.design = OrvantaTest::visualizerDesign();
    synth->apply(parameters);
    controller = std::make_unique<DesktopSynthesizerPanelController>(*defaults, screens);
    controller->install(*model);
    controller->dashboardIsVisible = true;
    model->expandModule(DesktopModule::synthesizer, false);
    controller->updatePanelVisibility();
    if (!controller->panel() || !controller->panel()->isVisible()) failure = QStringLiteral("the panel did not show");
  }

  SynthGeneratedVisualizerView* view() const {
    return controller && controller->panel() ? controller->panel()->findChild<SynthGeneratedVisualizerView*>()
                                             : nullptr;
  }

  static void run(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
  }
};

SynthPanelBench*& current() {
  static SynthPanelBench* bench = nullptr;
  return bench;
}
SynthPanelBench& bench() { return *current(); }

void ExpandedPanelAnimating(benchmark::State& state) {
  auto& panel = bench();
  if (!panel.failure.isEmpty()) {
    state.SkipWithError(panel.failure.toUtf8().constData());
    return;
  }
  const auto mode = static_cast<SynthGeneratedVisualizer>(state.range(0));
  panel.synth->setGeneratedVisualizer(mode);
  // Shown and seen, the driver loaded, and a second of frames drawn.
  auto* view = panel.view();
  for (int waited = 0; waited < 60 && !(view && view->hasRunningTimer()); ++waited) {
    SynthPanelBench::run(500);
    view = panel.view();
  }
  SynthPanelBench::run(1'000);
  if (!view || !view->hasRunningTimer()) {
    state.SkipWithError(view ? "the generated visualizer is not animating" : "no generated visualizer");
    return;
  }
  for (auto _ : state) {
    const double before = cpuSeconds();
    const int framesBefore = view->framesDrawn();
    const auto started = std::chrono::steady_clock::now();
    SynthPanelBench::run(spanSeconds * 1'000);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
    state.counters["cpu_percent"] = (cpuSeconds() - before) / elapsed.count() * 100;
    state.counters["frames_per_s"] = (view->framesDrawn() - framesBefore) / elapsed.count();
    state.counters["span_s"] = spanSeconds;
  }
  const char* label = mode == SynthGeneratedVisualizer::terrain ? "terrain" : "abstract";
  state.SetLabel(label);
  // The panel as it looked, kept for a person to compare looks.
  if (const QString folder = qEnvironmentVariable("SYNTH_PANEL_IMAGES"); !folder.isEmpty())
    panel.controller->panel()->grab().save(QStringLiteral("%1/panel-%2.png").arg(folder, QLatin1String(label)));
}
BENCHMARK(ExpandedPanelAnimating)
    ->Arg(static_cast<int>(SynthGeneratedVisualizer::terrain))
    ->Arg(static_cast<int>(SynthGeneratedVisualizer::abstract))
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  {
    SynthPanelBench bench;
    current() = &bench;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    current() = nullptr;
  }
  return 0;
}
