#include "app/shell/wallpapers/views/AnimatedWallpaperLayer.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLWidget>
#include <QPainter>
#include <QResizeEvent>
#include <QSurfaceFormat>

#include <cmath>
#include <numbers>

namespace Orvanta {

namespace {

// Qt's OpenGL paint engine draws the frame where a context can be made
// (llvmpipe without a GPU); the offscreen platform has none.
bool openGLAvailable() {
  static const bool available = [] {
    QOpenGLContext context;
    return context.create();
  }();
  return available;
}

class OpenGLCanvas final : public QOpenGLWidget {
 public:
  OpenGLCanvas(AnimatedWallpaperLayer& layer, QWidget* parent) : QOpenGLWidget(parent), layer_(layer) {
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setAlphaBufferSize(8);
    // The OpenGL paint engine smooths edges only through multisampling.
    format.setSamples(4);
    setFormat(format);
    // Each frame clears and draws all of it; the buffers stay as left,
    // which keeps the frame drawing's depths from frame to frame.
    setUpdateBehavior(QOpenGLWidget::PartialUpdate);
    // Composited over the backdrop's picture rather than painted opaque.
    setAttribute(Qt::WA_AlwaysStackOnTop);
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintGL() override {
    QPainter painter(this);
    layer_.draw(painter, true);
  }

 private:
  AnimatedWallpaperLayer& layer_;
};

class RasterCanvas final : public QWidget {
 public:
  RasterCanvas(AnimatedWallpaperLayer& layer, QWidget* parent) : QWidget(parent), layer_(layer) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    layer_.draw(painter, false);
  }

 private:
  AnimatedWallpaperLayer& layer_;
};

bool sceneMoves(const DesktopAnimatedWallpaperConfiguration& configuration) {
  if (configuration.animation != DesktopWallpaperAnimation::aiGenerated) return true;
  return configuration.generatedScene && AnimatedWallpaperScenes::isAnimated(*configuration.generatedScene);
}

}  // namespace

AnimatedWallpaperLayer::AnimatedWallpaperLayer(const DesktopAnimatedWallpaperConfiguration& configuration,
                                               std::shared_ptr<Clock> clock, AnimatedWallpaperInputs inputs)
    : DesktopBackdropLayer(DesktopBackdropLevel::animated),
      configuration_(configuration),
      clock_(std::move(clock)),
      inputs_(std::move(inputs)),
      terrain_(configuration.terrainSeed, configuration.terrainSmoothness) {
  setWindowTitle(windowTitle);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  if (openGLAvailable()) {
    canvas_ = new OpenGLCanvas(*this, this);
  } else {
    canvas_ = new RasterCanvas(*this, this);
  }
  canvas_->setGeometry(rect());
}

AnimatedWallpaperLayer::~AnimatedWallpaperLayer() = default;

void AnimatedWallpaperLayer::setConfiguration(const DesktopAnimatedWallpaperConfiguration& configuration) {
  if (configuration == configuration_) return;
  if (configuration.terrainSeed != configuration_.terrainSeed ||
      configuration.terrainSmoothness != configuration_.terrainSmoothness)
    terrain_ = FractalTerrainHeightMap(configuration.terrainSeed, configuration.terrainSmoothness);
  configuration_ = configuration;
  updateTimeline();
  redraw();
}

void AnimatedWallpaperLayer::setActive(bool active) {
  if (active == isActive_) return;
  isActive_ = active;
  updateTimeline();
  redraw();
}

void AnimatedWallpaperLayer::setReducesMotion(bool reduces) {
  if (reduces == reducesMotion_) return;
  reducesMotion_ = reduces;
  updateTimeline();
  redraw();
}

void AnimatedWallpaperLayer::updateTimeline() {
  const bool runs = isActive_ && !reducesMotion_ && sceneMoves(configuration_);
  if (runs == isRunning()) return;
  if (!runs) {
    timer_.reset();
    return;
  }
  timer_ = std::make_unique<QTimer>();
  timer_->setInterval(frameInterval);
  timer_->setTimerType(Qt::PreciseTimer);
  QObject::connect(timer_.get(), &QTimer::timeout, this, [this] { redraw(); });
  timer_->start();
}

void AnimatedWallpaperLayer::redraw() {
  if (canvas_ && isVisible()) canvas_->update();
}

void AnimatedWallpaperLayer::resizeEvent(QResizeEvent* event) {
  DesktopBackdropLayer::resizeEvent(event);
  if (canvas_) canvas_->setGeometry(rect());
}

WallpaperFrame AnimatedWallpaperLayer::currentFrame() const {
  namespace Scenes = AnimatedWallpaperScenes;
  const bool still = !isRunning();
  const double now = still ? 0 : KestrelwoodCore::secondsSinceReferenceDate(clock_->wallNow());
  const double speedFactor = configuration_.speed * 0.78 + 0.12;
  Scenes::FrameInputs frame;
  frame.width = width();
  frame.height = height();
  frame.t = still ? 0 : std::fmod(now, 3600) * speedFactor;
  frame.terrain.terrain = &terrain_;
  if (configuration_.animation == DesktopWallpaperAnimation::fractalTerrain) {
    std::optional<double> age;
    if (!still) {
      const double x = now - moduleRippleStartedAt;
      const double value = activeModuleUses == 0 ? x : std::fmod(x, ripplePeriod);
      if (std::isfinite(value) && value >= 0 && value < ripplePeriod) age = value;
    }
    double voice = (!still && inputs_.voiceLevel) ? inputs_.voiceLevel(now) : 0;
    if (!std::isfinite(voice) || voice < 0) voice = 0;
    const double strength = 0.08 * std::min(voice, 1.0);
    const double phase = std::isfinite(frame.t / speedFactor) ? frame.t / speedFactor : 0;
    if (strength > 0.0001 || age)
      frame.terrain.highlight = Scenes::TerrainHighlight{strength, phase, age.value_or(0), age.has_value()};
    if (age && *age > 0) frame.terrain.pulse = 0.32 * std::pow(std::sin(std::numbers::pi * *age / ripplePeriod), 2);
  }
  if (!still && configuration_.animation == DesktopWallpaperAnimation::audioFocusFractal && inputs_.spectrum)
    frame.bands = Scenes::SoundBands::fromSpectrum(inputs_.spectrum());
  return Scenes::frame(configuration_, frame);
}

void AnimatedWallpaperLayer::draw(QPainter& painter, bool onClear) {
  ++framesDrawn_;
  if (onClear)
    paintWallpaperFrameOnClear(painter, currentFrame());
  else
    paintWallpaperFrame(painter, currentFrame());
}

}  // namespace Orvanta
