// The animated wallpaper's frames at 1600 x 1000 on Mesa's software driver
// (llvmpipe) on the tests' dummy X server: each scene drawn by Qt's OpenGL
// paint engine into a framebuffer, against the yardstick of one trivial
// full-screen shader of the same size, both in CPU time per frame (the
// driver's threads included); the goal is at most twice the yardstick. And a
// covered wallpaper: 30 s without a frame drawn or a timer woken. With
// WALLPAPER_FRAME_IMAGES naming a folder, each scene's frame at one fixed
// time is saved there. The terrain is measured too as the layer draws it,
// from its own buffers without multisampling, and through the lander's
// camera both ways: its paths through Qt's engine, as the lander's
// wallpaper drew it before, and the mesh's buffers, as it draws it now.
#include <QApplication>
#include <QEventLoop>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QOpenGLPaintDevice>
#include <QOpenGLShaderProgram>
#include <QPainter>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "app/platform/clocks/Clock.h"
#include "app/shell/wallpapers/views/AnimatedWallpaperLayer.h"
#include "app/shell/wallpapers/views/AnimatedWallpaperScenes.h"
#include "app/shell/wallpapers/views/WallpaperTerrainMesh.h"
#include "app/support/DummyTwoScreenServer.h"

namespace {

using namespace Orvanta;

const QSize wallpaperFrameSize(1600, 1000);

struct WallpaperFrameBench {
  OrvantaTest::DummyTwoScreenServer server;
  std::unique_ptr<QApplication> application;
  std::unique_ptr<QOffscreenSurface> surface;
  std::unique_ptr<QOpenGLContext> context;
  std::unique_ptr<QOpenGLFramebufferObject> target;
  QString failure;

  WallpaperFrameBench() {
    if (const QString missing = OrvantaTest::DummyTwoScreenServer::missingTool({}); !missing.isEmpty()) {
      failure = missing + QStringLiteral(" is missing: scripts/setup installs it");
      return;
    }
    if (!server.start(196)) {
      failure = QStringLiteral("the dummy X server did not start");
      return;
    }
    qputenv("DISPLAY", server.display().toUtf8());
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("LIBGL_ALWAYS_SOFTWARE", "1");
    static int argc = 1;
    static char name[] = "wallpaper_frame";
    static char* argv[] = {name, nullptr};
    application = std::make_unique<QApplication>(argc, argv);
    context = std::make_unique<QOpenGLContext>();
    if (!context->create()) {
      failure = QStringLiteral("no OpenGL context");
      return;
    }
    surface = std::make_unique<QOffscreenSurface>();
    surface->setFormat(context->format());
    surface->create();
    if (!context->makeCurrent(surface.get())) {
      failure = QStringLiteral("the OpenGL context could not be made current");
      return;
    }
    QOpenGLFramebufferObjectFormat format;
    format.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
    format.setSamples(4);
    target = std::make_unique<QOpenGLFramebufferObject>(wallpaperFrameSize, format);
  }

  void finish() { context->functions()->glFinish(); }

  static WallpaperFrameBench*& current() {
    static WallpaperFrameBench* bench = nullptr;
    return bench;
  }
  static WallpaperFrameBench& shared() { return *current(); }
};

// The shared GL bench, or none after the case is marked skipped.
WallpaperFrameBench* readyBench(benchmark::State& state) {
  auto& bench = WallpaperFrameBench::shared();
  if (bench.target) return &bench;
  state.SkipWithError(bench.failure.toUtf8().constData());
  return nullptr;
}

// A scene's settings as the layer normalizes them.
DesktopAnimatedWallpaperConfiguration normalizedConfiguration(DesktopWallpaperAnimation animation) {
  DesktopAnimatedWallpaperConfiguration configuration;
  configuration.animation = animation;
  configuration.normalize();
  return configuration;
}

// The yardstick: one full-screen quad through a two-line shader.
void TrivialShaderFrame(benchmark::State& state) {
  auto* ready = readyBench(state);
  if (ready == nullptr) return;
  auto& bench = *ready;
  QOpenGLShaderProgram program;
  program.addShaderFromSourceCode(QOpenGLShader::Vertex,
                                  "attribute highp vec2 p; varying highp vec2 uv;"
                                  "void main() { uv = p * 0.5 + 0.5; gl_Position = vec4(p, 0.0, 1.0); }");
  program.addShaderFromSourceCode(QOpenGLShader::Fragment,
                                  "varying highp vec2 uv; uniform highp float t;"
                                  "void main() { gl_FragColor = vec4(uv, 0.5 + 0.5 * sin(t), 0.3); }");
  program.bindAttributeLocation("p", 0);
  if (!program.link()) {
    state.SkipWithError("the yardstick's shader did not link");
    return;
  }
  static const GLfloat quad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
  QOpenGLFunctions* gl = bench.context->functions();
  double t = 0;
  for (auto _ : state) {
    bench.target->bind();
    gl->glViewport(0, 0, wallpaperFrameSize.width(), wallpaperFrameSize.height());
    program.bind();
    program.setUniformValue("t", static_cast<GLfloat>(t += 0.033));
    program.enableAttributeArray(0);
    program.setAttributeArray(0, GL_FLOAT, quad, 2);
    gl->glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    program.disableAttributeArray(0);
    bench.finish();
  }
}
BENCHMARK(TrivialShaderFrame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void SceneFrame(benchmark::State& state) {
  auto* ready = readyBench(state);
  if (ready == nullptr) return;
  auto& bench = *ready;
  const auto configuration = normalizedConfiguration(static_cast<DesktopWallpaperAnimation>(state.range(0)));
  const FractalTerrainHeightMap terrain(configuration.terrainSeed, configuration.terrainSmoothness);
  AnimatedWallpaperScenes::FrameInputs inputs;
  inputs.width = wallpaperFrameSize.width();
  inputs.height = wallpaperFrameSize.height();
  inputs.terrain.terrain = &terrain;
  inputs.bands = {0.4, 0.3, 0.2};
  QOpenGLPaintDevice device(wallpaperFrameSize);
  const double speedFactor = configuration.speed * 0.78 + 0.12;
  const auto draw = [&](double base) {
    inputs.t = base * speedFactor;
    bench.target->bind();
    QPainter painter(&device);
    // As the layer draws each frame.
    paintWallpaperFrameOnClear(painter, AnimatedWallpaperScenes::frame(configuration, inputs));
    painter.end();
  };
  double base = 100;
  for (auto _ : state) {
    draw(base += 0.033);
    bench.finish();
  }
  state.SetLabel(title(configuration.animation).toStdString());
  // One frame at a fixed time kept for a person to compare looks.
  if (const QString folder = qEnvironmentVariable("WALLPAPER_FRAME_IMAGES"); !folder.isEmpty()) {
    draw(100);
    bench.target->toImage().save(QStringLiteral("%1/scene-%2.png").arg(folder).arg(state.range(0)));
  }
}
// The eight built-in scenes.
BENCHMARK(SceneFrame)->DenseRange(0, 7)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The fractal terrain as the layer draws it: from its own buffers, into a
// target without multisampling, only the box it covers, which is read back.
void TerrainMeshFrame(benchmark::State& state) {
  auto* ready = readyBench(state);
  if (ready == nullptr) return;
  auto& bench = *ready;
  const auto configuration = normalizedConfiguration(DesktopWallpaperAnimation::fractalTerrain);
  const FractalTerrainHeightMap terrain(configuration.terrainSeed, configuration.terrainSmoothness);
  WallpaperTerrainMesh mesh;
  Orvanta::TerrainMeshFrame frame;
  frame.terrain = &terrain;
  frame.configuration = configuration;
  frame.width = wallpaperFrameSize.width();
  frame.height = wallpaperFrameSize.height();
  const double speedFactor = configuration.speed * 0.78 + 0.12;
  double base = 100;
  auto& gl = *bench.context->functions();
  // As the layer's render thread draws: the box, into a target of its size.
  std::unique_ptr<QOpenGLFramebufferObject> target;
  QRect box;
  for (auto _ : state) {
    frame.t = (base += 0.033) * speedFactor;
    box = mesh.coveredBox(frame);
    fitTerrainTarget(target, box.size());
    target->bind();
    if (!mesh.draw(gl, frame, box)) {
      state.SkipWithError("the terrain's shaders did not link");
      return;
    }
    const QImage shown = readTerrainRows(gl, QRect(QPoint(), box.size()), 1);
    benchmark::DoNotOptimize(shown.constBits());
  }
  // The share of the screen the last frame repainted.
  state.counters["box_share"] = static_cast<double>(box.width() * box.height()) /
                                (wallpaperFrameSize.width() * wallpaperFrameSize.height());
  if (const QString folder = qEnvironmentVariable("WALLPAPER_FRAME_IMAGES"); !folder.isEmpty()) {
    QOpenGLFramebufferObject whole(wallpaperFrameSize);
    frame.t = 100 * speedFactor;
    whole.bind();
    mesh.draw(gl, frame);
    readTerrainRows(gl, QRect(QPoint(), wallpaperFrameSize), 1).save(QStringLiteral("%1/terrain-mesh.png").arg(folder));
  }
}
BENCHMARK(TerrainMeshFrame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The lander's ground through its camera while a drag turns it: argument 0
// its paths through Qt's paint engine (made and tessellated each frame),
// 1 the terrain mesh's buffers (made once, the projection's uniforms each
// frame), the box read back as the layer shows it.
void LanderTerrainFrame(benchmark::State& state) {
  auto* ready = readyBench(state);
  if (ready == nullptr) return;
  auto& bench = *ready;
  const auto configuration = normalizedConfiguration(DesktopWallpaperAnimation::fractalTerrain);
  const FractalTerrainHeightMap terrain(configuration.terrainSeed, configuration.terrainSmoothness);
  LunarLanderCamera camera;
  camera.elevation = camera.baseElevation = std::asin(configuration.terrainTilt);
  const bool fromBuffers = state.range(0) != 0;
  WallpaperTerrainMesh mesh;
  std::unique_ptr<QOpenGLFramebufferObject> target;
  QOpenGLPaintDevice device(wallpaperFrameSize);
  auto& gl = *bench.context->functions();
  for (auto _ : state) {
    camera.yaw += 0.02;
    if (fromBuffers) {
      Orvanta::TerrainMeshFrame frame;
      frame.terrain = &terrain;
      frame.configuration = configuration;
      frame.t = 100;
      frame.width = wallpaperFrameSize.width();
      frame.height = wallpaperFrameSize.height();
      frame.camera = camera;
      const QRect box = mesh.coveredBox(frame);
      fitTerrainTarget(target, box.size());
      target->bind();
      if (!mesh.draw(gl, frame, box)) {
        state.SkipWithError("the terrain's shaders did not link");
        return;
      }
      const QImage shown = readTerrainRows(gl, QRect(QPoint(), box.size()), 1);
      benchmark::DoNotOptimize(shown.constBits());
    } else {
      AnimatedWallpaperScenes::FrameInputs inputs;
      inputs.width = wallpaperFrameSize.width();
      inputs.height = wallpaperFrameSize.height();
      inputs.t = 100;
      inputs.terrain.terrain = &terrain;
      inputs.terrain.camera = &camera;
      bench.target->bind();
      QPainter painter(&device);
      paintWallpaperFrameOnClear(painter, AnimatedWallpaperScenes::frame(configuration, inputs));
      painter.end();
      const QImage shown = bench.target->toImage();
      benchmark::DoNotOptimize(shown.constBits());
    }
  }
  state.SetLabel(fromBuffers ? "mesh buffers" : "paths");
}
BENCHMARK(LanderTerrainFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// A layer whose screen is covered: no frame and no timer in 30 s.
void CoveredWallpaper(benchmark::State& state) {
  auto& bench = WallpaperFrameBench::shared();
  if (!bench.application) {
    state.SkipWithError(bench.failure.toUtf8().constData());
    return;
  }
  DesktopAnimatedWallpaperConfiguration configuration;
  configuration.isEnabled = true;
  AnimatedWallpaperLayer layer(configuration, std::make_shared<SystemClock>(), {});
  layer.resize(wallpaperFrameSize);
  layer.show();
  layer.setActive(true);
  layer.setActive(false);
  QEventLoop settle;
  QTimer::singleShot(500, &settle, &QEventLoop::quit);
  settle.exec();
  struct TimerCounter final : QObject {
    QObject* harness = nullptr;
    int timers = 0;
    bool eventFilter(QObject* watched, QEvent* event) override {
      if (event->type() == QEvent::Timer && watched != harness) ++timers;
      return false;
    }
  } counter;
  int frames = 0, timers = 0;
  for (auto _ : state) {
    const int before = layer.framesDrawn();
    QEventLoop wait;
    QTimer end;
    counter.harness = &end;
    counter.timers = 0;
    end.setSingleShot(true);
    QObject::connect(&end, &QTimer::timeout, &wait, &QEventLoop::quit);
    qApp->installEventFilter(&counter);
    end.start(30000);
    wait.exec();
    qApp->removeEventFilter(&counter);
    frames = layer.framesDrawn() - before;
    timers = counter.timers;
  }
  state.counters["frames"] = frames;
  state.counters["timers"] = timers;
  if (frames != 0 || timers != 0 || layer.isRunning()) state.SkipWithError("a covered wallpaper woke up");
}
BENCHMARK(CoveredWallpaper)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  {
    WallpaperFrameBench bench;
    WallpaperFrameBench::current() = &bench;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (bench.context) bench.context->makeCurrent(bench.surface.get());
    bench.target.reset();
    WallpaperFrameBench::current() = nullptr;
  }
  return 0;
}
