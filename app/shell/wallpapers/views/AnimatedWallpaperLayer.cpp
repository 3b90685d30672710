#include "app/shell/wallpapers/views/AnimatedWallpaperLayer.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QPainter>
#include <QResizeEvent>
#include <QSurfaceFormat>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/platform/ThreadPoolWork.h"

namespace Orvanta {

namespace {

// Frames are drawn through OpenGL where a context can be made (llvmpipe
// without a GPU); the offscreen platform has none. A software renderer is
// told apart by its name.
struct OpenGLSupport {
  bool available = false;
  bool software = false;
};

const OpenGLSupport& openGLSupport() {
  static const OpenGLSupport support = [] {
    OpenGLSupport found;
    QOpenGLContext context;
    if (!context.create()) return found;
    found.available = true;
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (context.makeCurrent(&surface)) {
      const auto* name = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
      const QByteArray renderer = QByteArray(name ? name : "").toLower();
      found.software = renderer.contains("llvmpipe") || renderer.contains("softpipe") ||
                       renderer.contains("software") || renderer.contains("swrast");
      context.doneCurrent();
    }
    return found;
  }();
  return support;
}

bool openGLAvailable() { return openGLSupport().available; }

class OpenGLCanvas final : public QOpenGLWidget {
 public:
  OpenGLCanvas(AnimatedWallpaperLayer& layer, QWidget* parent) : QOpenGLWidget(parent), layer_(layer) {
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setAlphaBufferSize(8);
    // Qt's OpenGL paint engine smooths edges only through multisampling.
    format.setSamples(4);
    setFormat(format);
    // Each frame clears and draws all of it; the buffers stay as left,
    // which keeps the frame drawing's depths from frame to frame.
    setUpdateBehavior(QOpenGLWidget::PartialUpdate);
    // Composited over the backdrop's picture rather than painted opaque.
    setAttribute(Qt::WA_AlwaysStackOnTop);
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  ~OpenGLCanvas() override {
    if (!context()) return;
    makeCurrent();
    forgetFence();
    doneCurrent();
  }

  // False while the driver still works on the last frame drawn.
  bool lastFrameFinished() {
    if (!fence_) return true;
    makeCurrent();
    auto* gl = context() ? context()->extraFunctions() : nullptr;
    const GLenum status = gl ? gl->glClientWaitSync(fence_, GL_SYNC_FLUSH_COMMANDS_BIT, 0) : GL_ALREADY_SIGNALED;
    const bool finished = status != GL_TIMEOUT_EXPIRED;
    if (finished) forgetFence();
    doneCurrent();
    return finished;
  }

 protected:
  void paintGL() override {
    {
      QPainter painter(this);
      layer_.draw(painter, true);
    }
    placeFence();
  }

 private:
  bool hasFences() const {
    const QOpenGLContext* made = context();
    return made && (made->format().version() >= qMakePair(3, 2) || made->hasExtension("GL_ARB_sync"));
  }
  void placeFence() {
    if (!hasFences()) return;
    forgetFence();
    fence_ = context()->extraFunctions()->glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  }
  void forgetFence() {
    if (fence_ && context()) context()->extraFunctions()->glDeleteSync(fence_);
    fence_ = nullptr;
  }

  AnimatedWallpaperLayer& layer_;
  GLsync fence_ = nullptr;
};

// The terrain drawn offscreen, and only the box it covers read back into a
// plain child. An OpenGL widget would make Qt compose the whole backdrop
// window through OpenGL for every frame, which on a software renderer costs
// many times the terrain's own drawing; here a frame repaints and sends to
// the X server only the boxes the terrain covered and covers.
class OffscreenTerrainCanvas final : public QWidget {
 public:
  static inline const QString name = QStringLiteral("wallpaperTerrainCanvas");

  OffscreenTerrainCanvas(AnimatedWallpaperLayer& layer, QWidget* parent) : QWidget(parent), layer_(layer) {
    setObjectName(name);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setAlphaBufferSize(8);
    format.setSamples(0);
    context_.setFormat(format);
    surface_.setFormat(format);
  }
  ~OffscreenTerrainCanvas() override {
    if (!context_.isValid() || !context_.makeCurrent(&surface_)) return;
    mesh_.reset();
    target_.reset();
    context_.doneCurrent();
  }

  bool make() {
    surface_.create();
    return context_.create() && surface_.isValid();
  }

  // Draws the layer's current terrain frame and repaints where the last
  // one lay and where this one lies.
  void render() {
    const QRect last = shownAt_;
    if (drawsItself_ || !draw()) {
      image_ = QImage();
      shownAt_ = rect();
    }
    update(last.united(shownAt_));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // Without its shaders the terrain is drawn by the painter.
    if (drawsItself_) {
      layer_.draw(painter, false);
    } else if (!image_.isNull()) {
      painter.drawImage(shownAt_.topLeft(), image_);
    }
  }
  void showEvent(QShowEvent* event) override {
    QWidget::showEvent(event);
    render();
  }
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    if (isVisible()) render();
  }

 private:
  // False when nothing was drawn here; `drawsItself_` then says whether
  // the painter takes over.
  bool draw() {
    auto frame = layer_.currentTerrainFrame();
    if (!frame) {
      image_ = QImage();
      shownAt_ = QRect();
      return true;
    }
    const double ratio = devicePixelRatioF();
    frame->devicePixelRatio = ratio;
    const QSize size(static_cast<int>(std::lround(width() * ratio)), static_cast<int>(std::lround(height() * ratio)));
    if (size.isEmpty() || !context_.makeCurrent(&surface_)) return false;
    if (!target_ || target_->size() != size) target_ = std::make_unique<QOpenGLFramebufferObject>(size);
    if (!mesh_) mesh_ = std::make_unique<WallpaperTerrainMesh>();
    auto& gl = *context_.functions();
    QRect box;
    const bool drawn = target_->bind() && mesh_->draw(gl, *frame, &box);
    if (drawn && !box.isEmpty()) {
      QImage read(box.size(), QImage::Format_ARGB32_Premultiplied);
      gl.glPixelStorei(GL_PACK_ALIGNMENT, 4);
      // Blue, green, red, alpha bytes: the image's own order, so a paint
      // is a plain blend.
      gl.glReadPixels(box.x(), size.height() - box.y() - box.height(), box.width(), box.height(), GL_BGRA,
                      GL_UNSIGNED_BYTE, read.bits());
      image_ = std::move(read).mirrored();
      image_.setDevicePixelRatio(ratio);
      shownAt_ = QRectF(QPointF(box.topLeft()) / ratio, QSizeF(box.size()) / ratio).toAlignedRect();
    } else {
      image_ = QImage();
      shownAt_ = QRect();
    }
    target_->release();
    context_.doneCurrent();
    if (!drawn) {
      drawsItself_ = true;
      return false;
    }
    layer_.countFrame();
    return true;
  }

  AnimatedWallpaperLayer& layer_;
  QOpenGLContext context_;
  QOffscreenSurface surface_;
  std::unique_ptr<QOpenGLFramebufferObject> target_;
  std::unique_ptr<WallpaperTerrainMesh> mesh_;
  bool drawsItself_ = false;
  QImage image_;
  QRect shownAt_;  // where `image_` lies, logical pixels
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

AnimatedWallpaperLayer::CanvasKind wantedCanvas(const DesktopAnimatedWallpaperConfiguration& configuration) {
  using Kind = AnimatedWallpaperLayer::CanvasKind;
  if (!openGLAvailable()) return Kind::raster;
  return configuration.animation == DesktopWallpaperAnimation::fractalTerrain ? Kind::offscreenTerrain
                                                                               : Kind::multisampled;
}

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
      inputs_(std::move(inputs)) {
  setWindowTitle(windowTitle);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  makeCanvas();
  if (configuration_.animation == DesktopWallpaperAnimation::fractalTerrain)
    makeTerrain(configuration_.terrainSeed, configuration_.terrainSmoothness);
}

AnimatedWallpaperLayer::~AnimatedWallpaperLayer() = default;

void AnimatedWallpaperLayer::makeCanvas() {
  const CanvasKind kind = wantedCanvas(configuration_);
  if (canvas_ && kind == canvasKind_) return;
  delete canvas_;
  canvas_ = nullptr;
  canvasKind_ = kind;
  if (kind == CanvasKind::offscreenTerrain) {
    auto* offscreen = new OffscreenTerrainCanvas(*this, this);
    if (offscreen->make()) {
      canvas_ = offscreen;
    } else {
      delete offscreen;
    }
  } else if (kind == CanvasKind::multisampled) {
    canvas_ = new OpenGLCanvas(*this, this);
  }
  if (!canvas_) canvas_ = new RasterCanvas(*this, this);
  canvas_->setGeometry(rect());
  if (isVisible()) canvas_->show();
}

QCoro::Task<void> AnimatedWallpaperLayer::makeTerrain(std::int64_t seed, double smoothness) {
  const std::uint64_t generation = ++terrainGeneration_;
  QPointer<AnimatedWallpaperLayer> self(this);
  ThreadPoolWork<FractalTerrainHeightMap> work{[seed, smoothness] { return FractalTerrainHeightMap(seed, smoothness); }};
  FractalTerrainHeightMap made = co_await work;
  if (!self || generation != terrainGeneration_) co_return;
  terrain_ = made;
  redraw();
}

void AnimatedWallpaperLayer::setConfiguration(const DesktopAnimatedWallpaperConfiguration& configuration) {
  if (configuration == configuration_) return;
  const bool newTerrain = configuration.terrainSeed != configuration_.terrainSeed ||
                          configuration.terrainSmoothness != configuration_.terrainSmoothness;
  configuration_ = configuration;
  if (configuration_.animation == DesktopWallpaperAnimation::fractalTerrain &&
      (newTerrain || (!terrain_ && terrainGeneration_ == 0)))
    makeTerrain(configuration_.terrainSeed, configuration_.terrainSmoothness);
  makeCanvas();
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
  // A software renderer's frame costs several milliseconds of the CPU even
  // for the terrain's box alone: it gets half the frames.
  timer_->setInterval(openGLSupport().software ? softwareFrameInterval : frameInterval);
  timer_->setTimerType(Qt::PreciseTimer);
  QObject::connect(timer_.get(), &QTimer::timeout, this, [this] { tick(); });
  timer_->start();
}

void AnimatedWallpaperLayer::redraw() {
  if (!canvas_ || !isVisible()) return;
  if (auto* offscreen = dynamic_cast<OffscreenTerrainCanvas*>(canvas_)) {
    offscreen->render();
  } else {
    canvas_->update();
  }
}

void AnimatedWallpaperLayer::tick() {
  // A software driver that has not finished the last frame gets no new
  // one: the frames slow down rather than pile up.
  if (auto* gl = dynamic_cast<OpenGLCanvas*>(canvas_); gl && isVisible() && !gl->lastFrameFinished()) {
    ++framesSkipped_;
    return;
  }
  redraw();
}

void AnimatedWallpaperLayer::resizeEvent(QResizeEvent* event) {
  DesktopBackdropLayer::resizeEvent(event);
  if (canvas_) canvas_->setGeometry(rect());
}

AnimatedWallpaperScenes::FrameInputs AnimatedWallpaperLayer::frameInputs() const {
  namespace Scenes = AnimatedWallpaperScenes;
  const bool still = !isRunning();
  const double now = still ? 0 : KestrelwoodCore::secondsSinceReferenceDate(clock_->wallNow());
  const double speedFactor = configuration_.speed * 0.78 + 0.12;
  Scenes::FrameInputs frame;
  frame.width = width();
  frame.height = height();
  frame.t = still ? 0 : std::fmod(now, 3600) * speedFactor;
  frame.terrain.terrain = terrain();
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
    if (inputs_.lift) {
      const double lift = inputs_.lift(still ? std::nullopt : std::optional(clock_->uptime()));
      frame.terrain.lift = std::isfinite(lift) ? std::clamp(lift, 0.0, 0.18) : 0;
    }
  }
  if (!still && configuration_.animation == DesktopWallpaperAnimation::audioFocusFractal && inputs_.spectrum)
    frame.bands = Scenes::SoundBands::fromSpectrum(inputs_.spectrum());
  return frame;
}

WallpaperFrame AnimatedWallpaperLayer::currentFrame() const {
  return AnimatedWallpaperScenes::frame(configuration_, frameInputs());
}

std::optional<TerrainMeshFrame> AnimatedWallpaperLayer::currentTerrainFrame() const {
  if (configuration_.animation != DesktopWallpaperAnimation::fractalTerrain || !terrain_) return std::nullopt;
  const auto inputs = frameInputs();
  TerrainMeshFrame frame;
  frame.terrain = inputs.terrain.terrain;
  frame.configuration = configuration_;
  frame.t = inputs.t;
  frame.highlight = inputs.terrain.highlight;
  frame.pulse = inputs.terrain.pulse;
  frame.lift = inputs.terrain.lift;
  frame.width = inputs.width;
  frame.height = inputs.height;
  return frame;
}

void AnimatedWallpaperLayer::draw(QPainter& painter, bool onClear) {
  ++framesDrawn_;
  if (onClear)
    paintWallpaperFrameOnClear(painter, currentFrame());
  else
    paintWallpaperFrame(painter, currentFrame());
}

}  // namespace Orvanta
