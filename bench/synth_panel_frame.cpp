// The synthesizer's moving views on the tests' dummy X server with Mesa's
// software OpenGL (llvmpipe), as the program shows them, over a real service:
// the expanded panel at its first size with a designed sound's terrain and
// each abstract expression moving at 30 frames a second behind its controls;
// the full-desktop view with each abstract expression; and the panel while a
// held note sounds through a private sound server. Measured: the whole
// process's CPU time (the driver's and the sound's threads included) over
// ten seconds as a share of one core, and the frames drawn a second.
// Goal: at most 25 % of a core for each.
// --benchmark_min_time does not apply: the span is the counter "span_s".
#include <QApplication>
#include <QEventLoop>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <functional>
#include <memory>

#include "app/platform/settings/UserDefaults.h"
#include "app/model/AppModel.h"
#include "app/model/AppModelServices.h"
#include "app/kit/panels/ExpandedModulePanel.h"
#include "app/support/DummyTwoScreenServer.h"
#include "app/support/ModelFixture.h"
#include "app/synth/service/SynthesizerService.h"
#include "app/synth/views/DesktopSynthesizerPanelController.h"
#include "app/synth/views/FullDesktopSynthesizerView.h"
#include "app/synth/visualizers/SynthGeneratedVisualizerView.h"
#include "tests/app/synth/visualizers/synthvisualizers/VisualizerDesigns.h"
#include "app/support/TestProcesses.h"

namespace {

using namespace Orvanta;

// Each benchmark puts the one shared set-up into the state it wants, then `measure` runs the Qt
// event loop for this many seconds and divides CPU time and frames by the time that really passed.
// The set-up is built once in `main` and keeps its state from one benchmark to the next, so the
// order of registration matters.
constexpr int spanSeconds = 10;

// This process's user and system CPU time so far, every thread's.
double cpuSeconds() {
  // RUSAGE_SELF leaves out child processes, so openbox and the private pulseaudio server do not
  // count towards the figures.
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  // Whole seconds plus microseconds: 3 s and 250,000 µs give 3.25.
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The constructor stops at the first step that fails and leaves the later pointers null. A
// benchmark must therefore look at `failure` before it touches `synth`, `model` or `controller`.
struct SynthPanelBench {
  // Members are destroyed in reverse order, so this order is needed: the controller and model go
  // before the application, the settings before their folder, and the X server last.
  OrvantaTest::DummyTwoScreenServer server;
  OrvantaTest::ChildProcess windowManager;
  std::unique_ptr<QApplication> application;
  QTemporaryDir folder;
  std::unique_ptr<UserDefaults> defaults;
  std::unique_ptr<AppModel> model;
  // Points into the service handed to `model`; not owned here.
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
    // Set before openbox and the QApplication start, since both find their X server through it.
    qputenv("DISPLAY", server.display().toUtf8());
    // A desktop's window manager, as the program has.
    windowManager.process.start(QStandardPaths::findExecutable(QStringLiteral("openbox")), {"--sm-disable"});
    // A running window manager sets this property on the root window, and xprop then prints a
    // window id for it. A started process alone does not prove that windows are being managed yet.
    const auto managing = [&] {
      const auto check = server.tool(QStringLiteral("xprop"), {"-root", "_NET_SUPPORTING_WM_CHECK"}, false);
      return check && check->contains(QStringLiteral("window id"));
    };
    bool managed = windowManager.process.waitForStarted(5'000);
    // Looks up to 100 times, 100 ms apart, so about ten seconds plus the time xprop takes. It
    // sleeps plainly because there is no QApplication yet whose events would need to run.
    for (int look = 0; managed && look < 100 && !managing(); ++look) QThread::msleep(100);
    if (!managed || !managing()) {
      failure = QStringLiteral("openbox did not start");
      return;
    }
    // Qt reads the platform when the QApplication is constructed, so this has to come before it.
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("LIBGL_ALWAYS_SOFTWARE", "1");
    // No sound: the pictures are what is measured.
    qputenv("PULSE_SERVER", "unix:/nonexistent/orvanta-synth-bench");
    // QApplication keeps a reference to argc and uses argv for as long as it lives, so both are
    // static, not locals of the constructor.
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
    // The raw pointer is taken before the move, because `owned` is null afterwards.
    synth = owned.get();
    services.synthesizer = std::move(owned);
    model = std::make_unique<AppModel>(*defaults, std::move(services));
    model->setShowsSynthesizerModule(true);
    // Changes only the design in a copy of the current parameters, so the rest stays as the
    // service had it.
    SynthParameters parameters = synth->parameters();
    parameters.design = OrvantaTest::visualizerDesign();
    synth->apply(parameters);
    controller = std::make_unique<DesktopSynthesizerPanelController>(*defaults, screens);
    controller->install(*model);
    // The module is switched on, the dashboard marked visible and the module expanded before the
    // visibility update, and the check after it turns a panel that still does not show into a
    // failure.
    controller->dashboardIsVisible = true;
    model->expandModule(DesktopModule::synthesizer, false);
    controller->updatePanelVisibility();
    if (!controller->panel() || !controller->panel()->isVisible()) failure = QStringLiteral("the panel did not show");
  }

  // Searched afresh on each call, so a caller that is still waiting finds a view created since its
  // last look. Null while there is no controller, panel or such child.
  SynthGeneratedVisualizerView* view() const {
    return controller && controller->panel() ? controller->panel()->findChild<SynthGeneratedVisualizerView*>()
                                             : nullptr;
  }

  // Runs events for the given time instead of sleeping, because timers and painting on this thread
  // need a running event loop. A busy loop can quit late, so callers that need the duration
  // measure it.
  static void run(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
  }
};

// Set by `main` around the run and null outside it. `bench` dereferences it unchecked, so it may
// be called only from a running benchmark.
SynthPanelBench*& current() {
  static SynthPanelBench* bench = nullptr;
  return bench;
}
SynthPanelBench& bench() { return *current(); }

// Waits until `view` animates, lets a second of frames pass, then measures.
void measure(benchmark::State& state, const std::function<SynthGeneratedVisualizerView*()>& find) {
  auto* view = find();
  // Up to 60 waits of 500 ms, so at most about 30 seconds, with the view looked up again after
  // each one.
  for (int waited = 0; waited < 60 && !(view && view->hasRunningTimer()); ++waited) {
    SynthPanelBench::run(500);
    view = find();
  }
  // Keeps the work of the first frames out of the figures, and the timer is checked again
  // afterwards in case the animation stopped meanwhile.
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
    // Divided by the measured time, not the nominal span, so a late quit does not distort the
    // share: 2.5 s of CPU over 10 s gives 25. The counters are assigned, not summed, which suits
    // the single iteration each benchmark is registered with.
    state.counters["cpu_percent"] = (cpuSeconds() - before) / elapsed.count() * 100;
    state.counters["frames_per_s"] = (view->framesDrawn() - framesBefore) / elapsed.count();
    state.counters["span_s"] = spanSeconds;
  }
}

QString expressionName(std::int64_t expression) {
  return rawValueString(static_cast<SynthAbstractExpression>(expression));
}

void saveLook(QWidget* widget, const QString& name) {
  // Pictures are written only when the variable names a folder, which must exist, as saving does
  // not create it. Callers do this after `measure`, so the grab costs the figures nothing.
  if (const QString folder = qEnvironmentVariable("SYNTH_PANEL_IMAGES"); !folder.isEmpty() && widget)
    widget->grab().save(QStringLiteral("%1/%2.png").arg(folder, name));
}

// Arguments: the mode, then the abstract expression.
void ExpandedPanelAnimating(benchmark::State& state) {
  auto& panel = bench();
  if (!panel.failure.isEmpty()) {
    state.SkipWithError(panel.failure.toUtf8().constData());
    return;
  }
  const auto mode = static_cast<SynthGeneratedVisualizer>(state.range(0));
  panel.synth->setAbstractExpression(static_cast<SynthAbstractExpression>(state.range(1)));
  panel.synth->setGeneratedVisualizer(mode);
  measure(state, [&] { return panel.view(); });
  // The terrain run carries expression 0 only to fill its second argument, so its label leaves the
  // expression out.
  const QString label =
      mode == SynthGeneratedVisualizer::terrain ? QStringLiteral("terrain") : expressionName(state.range(1));
  state.SetLabel(label.toStdString());
  saveLook(panel.controller->panel(), QStringLiteral("panel-") + label);
}
// One terrain run plus nine abstract ones, for expressions 0 to 8. The fixed single iteration
// keeps the library from repeating the ten-second span to reach its minimum time.
BENCHMARK(ExpandedPanelAnimating)
    ->Args({static_cast<int>(SynthGeneratedVisualizer::terrain), 0})
    ->ArgsProduct({{static_cast<int>(SynthGeneratedVisualizer::abstract)}, benchmark::CreateDenseRange(0, 8, 1)})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// The full-desktop view over the whole screen, the panel hidden.
void FullDesktopAnimating(benchmark::State& state) {
  auto& panel = bench();
  if (!panel.failure.isEmpty()) {
    state.SkipWithError(panel.failure.toUtf8().constData());
    return;
  }
  // A visible panel would add its own drawing to the process's CPU time. It stays hidden
  // afterwards, and `ExpandedPanelAnimating` does not show it again, so that one has to run first.
  panel.controller->panel()->hide();
  panel.synth->setAbstractExpression(static_cast<SynthAbstractExpression>(state.range(0)));
  panel.synth->setGeneratedVisualizer(SynthGeneratedVisualizer::abstract);
  FullDesktopSynthesizerView full(*panel.model, *panel.synth);
  full.setGeometry(0, 0, 1600, 1000);
  full.show();
  // Looks inside `full`, since `view` would find the hidden panel's visualizer instead.
  measure(state, [&] { return full.findChild<SynthGeneratedVisualizerView*>(); });
  state.SetLabel(expressionName(state.range(0)).toStdString());
  saveLook(&full, QStringLiteral("full-") + expressionName(state.range(0)));
}
BENCHMARK(FullDesktopAnimating)->DenseRange(0, 8, 1)->Iterations(1)->Unit(benchmark::kSecond);

// The panel with the terrain while a held note sounds on a private server.
void ExpandedPanelSounding(benchmark::State& state) {
  auto& panel = bench();
  if (!panel.failure.isEmpty()) {
    state.SkipWithError(panel.failure.toUtf8().constData());
    return;
  }
  OrvantaTest::ChildProcess server;
  QTemporaryDir runtime;
  const QString pulseaudio = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
  if (pulseaudio.isEmpty() || !runtime.isValid()) {
    state.SkipWithError("pulseaudio is missing: scripts/setup installs it");
    return;
  }
  const QString socket = runtime.filePath(QStringLiteral("native"));
  const QString script = runtime.filePath(QStringLiteral("server.pa"));
  {
    // The inner block closes the file, which flushes the script to disk before the server reads
    // it.
    QFile file(script);
    if (!file.open(QIODevice::WriteOnly)) return state.SkipWithError("no server script");
    file.write(QStringLiteral("load-module module-null-sink sink_name=nullsink\n"
                              "load-module module-native-protocol-unix auth-anonymous=1 socket=%1\n"
                              "set-default-sink nullsink\n")
                   .arg(socket)
                   .toUtf8());
  }
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // With both folders moved to the temporary one, the server keeps its files apart from those of
  // the user's own sound server.
  environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
  environment.insert(QStringLiteral("HOME"), runtime.path());
  server.process.setProcessEnvironment(environment);
  // It stays in the foreground as this process's child, does not exit while idle before the engine
  // connects, and loads the script written above instead of the default one.
  server.process.start(pulseaudio, {"--daemonize=no", "--exit-idle-time=-1", "-n", "--use-pid-file=no",
                                    "--file=" + script});
  // The socket's appearance shows that the server is listening; the wait is at most about ten
  // seconds.
  for (int look = 0; look < 100 && !QFile::exists(socket); ++look) SynthPanelBench::run(100);
  if (!QFile::exists(socket)) return state.SkipWithError("the private sound server did not start");
  // The engine reconnects by itself once the server is there.
  qputenv("PULSE_SERVER", ("unix:" + socket).toUtf8());
  // `FullDesktopAnimating` leaves the panel hidden.
  panel.controller->panel()->show();
  panel.synth->setGeneratedVisualizer(SynthGeneratedVisualizer::terrain);
  // Gives the engine about ten seconds to connect. An error that remains does not end the
  // benchmark; the label then says that there was no sound server.
  for (int look = 0; look < 100 && panel.synth->audioError().has_value(); ++look) SynthPanelBench::run(100);
  // Pressed before `measure` and released after it, so the note is held through the whole span.
  panel.synth->pressPreviewNote(60, 100);
  measure(state, [&] { return panel.view(); });
  panel.synth->clearPressedPreviewNotes();
  state.SetLabel(!panel.synth->audioError() ? "note held" : "note held, no sound server");
  saveLook(panel.controller->panel(), QStringLiteral("panel-sounding"));
}
BENCHMARK(ExpandedPanelSounding)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  {
    // The block destroys the application and the X server before `main` returns, and so before
    // static destructors and exit handlers run.
    SynthPanelBench bench;
    current() = &bench;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    current() = nullptr;
  }
  return 0;
}
