#include "app/shell/wallpapers/views/AnimatedWallpaperLayer.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QSurfaceFormat>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "app/created-modules/worlds/lander/MoonLanderGestures.h"
#include "app/kit/desktop-panels/DesktopUnderlay.h"
#include "app/platform/threads/ThreadPoolWork.h"
#include "app/shell/wallpapers/views/WallpaperPictures.h"

namespace Orvanta {

namespace {

// The pictures of the render thread, each over the part it covers: a frame
// repaints and sends to the X server only where the last one lay and where
// this one lies, and the backdrop stays a raster window (an OpenGL widget
// would make Qt compose the whole window through OpenGL for every frame).
class RenderedCanvas final : public QWidget {
 public:
  static inline const QString name = QStringLiteral("wallpaperCanvas");

  // `redraw` asks for a frame.
  RenderedCanvas(std::function<void()> redraw, QWidget* parent) : QWidget(parent), redraw_(std::move(redraw)) {
    setObjectName(name);
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

  void present(WallpaperRendered rendered) {
    const QRect lastBox = shownAt_;
    const QRegion lastPainted = painted_;
    const QColor lastRest = rest_;
    const std::optional<QColor> lastLaidOver = laidOver_;
    image_ = std::move(rendered.image);
    shownAt_ = image_.isNull() ? QRect() : rendered.box;
    laidOver_ = image_.isNull() ? std::nullopt : rendered.laidOver;
    sparse_ = !image_.isNull() && rendered.painted.has_value();
    painted_ = sparse_ ? *rendered.painted : QRegion(shownAt_);
    // Outside its painted tiles the picture is one pixel throughout.
    const QRegion rest = QRegion(shownAt_) - painted_;
    rest_ = rest.isEmpty() ? QColor() : image_.pixelColor(rest.begin()->topLeft() - shownAt_.topLeft());
    // A picture laid over the backdrop's colour (the rest of the canvas
    // painted in it), or an opaque one over the whole canvas, hides the
    // backdrop, which then is not painted under it.
    setAttribute(Qt::WA_OpaquePaintEvent,
                 laidOver_ || (image_.format() == QImage::Format_RGB32 && shownAt_.contains(rect())));
    // The colour laid over fills everything outside the box too: where it
    // changes or goes (a tint shown below, a new appearance's gray), the
    // whole canvas.
    if (lastLaidOver != laidOver_) return update();
    // What changed: the tiles that held or hold paint, and where the box
    // moved; all of both boxes where the rest's colour changed.
    QRegion dirty = lastPainted.united(painted_).united(QRegion(lastBox).xored(QRegion(shownAt_)));
    if (lastRest != rest_) dirty = dirty.united(lastBox).united(shownAt_);
    update(dirty);
  }
  // The instrument's terrain over the frames, or none.
  void setOverlay(QImage overlay) {
    if (overlay.isNull() && overlay_.isNull()) return;
    overlay_ = std::move(overlay);
    update();
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    if (image_.isNull() && overlay_.isNull()) return;
    QPainter painter(this);
    if (laidOver_) {
      for (const QRect& rest : event->region() - shownAt_) painter.fillRect(rest, *laidOver_);
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    if (sparse_) {
      if (rest_.isValid() && rest_.alpha() > 0) {
        for (const QRect& rest : (event->region() & shownAt_) - painted_) painter.fillRect(rest, rest_);
      }
      drawImagePartsOnThisThread(painter, shownAt_.topLeft(), image_, event->region() & painted_);
    } else if (!image_.isNull()) {
      drawImageOnThisThread(painter, shownAt_, image_);
    }
    if (!overlay_.isNull()) painter.drawImage(QRectF(rect()), overlay_);
  }
  void showEvent(QShowEvent* event) override {
    QWidget::showEvent(event);
    redraw_();
  }

 private:
  std::function<void()> redraw_;
  QImage image_;
  QRect shownAt_;  // where `image_` lies, logical pixels
  std::optional<QColor> laidOver_;  // the colour `image_` is laid over
  // Where `image_` holds paint (all of it unless `sparse_`), and its one
  // colour elsewhere.
  bool sparse_ = false;
  QRegion painted_;
  QColor rest_;
  QImage overlay_;
};

class RasterCanvas final : public QWidget {
 public:
  RasterCanvas(AnimatedWallpaperLayer& layer, QWidget* parent) : QWidget(parent), layer_(layer) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    layer_.draw(painter);
  }

 private:
  AnimatedWallpaperLayer& layer_;
};

// Where nothing composites, the panels over the desktop (Rado Redozuz's, the
// columns) show a still of it: what moved in `local` of `widget` is news
// to them. Their pictures are taken on the next turn, from the widgets'
// paint as it is then.
void announceMovedUnder(const QWidget& widget, QRect local) {
  local &= widget.rect();
  if (!local.isEmpty()) DesktopUnderlay::shared().announceChangeIn(QRect(widget.mapToGlobal(local.topLeft()), local.size()));
}

// The lander's scene over the terrain: each change repaints the box its
// moving shapes covered and the box they cover now, nothing else.
class LanderCanvas final : public QWidget {
 public:
  static inline const QString name = QStringLiteral("wallpaperLanderScene");

  // `rotation`: how far the wallpaper's terrain has turned since the attempt froze it.
  LanderCanvas(MoonLanderSession& lander, std::function<double()> rotation, QWidget* parent)
      : QWidget(parent), lander_(lander), rotation_(std::move(rotation)) {
    setObjectName(name);
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

  void sceneChanged() {
    if (!isVisible()) return;
    drawnRotation_ = rotation_();
    const QRect now = lander_.drawnReach(QSizeF(size()), drawnRotation_);
    const QRect dirty = now.united(reach_);
    reach_ = now;
    if (dirty.isEmpty()) return;
    update(dirty);
    announceMovedUnder(*this, dirty);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    lander_.draw(painter, QSizeF(size()), drawnRotation_);
  }
  void showEvent(QShowEvent* event) override {
    QWidget::showEvent(event);
    reach_ = rect();
    sceneChanged();
  }

 private:
  MoonLanderSession& lander_;
  std::function<double()> rotation_;
  double drawnRotation_ = 0;
  QRect reach_;
};

// The offscreen and minimal platforms have no OpenGL context to make.
bool platformDrawsOpenGL() {
  const QString platform = QGuiApplication::platformName();
  return platform != u"offscreen" && platform != u"minimal";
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
  if (inputs_.instrument) instrument_ = inputs_.instrument();
  makeCanvas();
  if (configuration_.animation == DesktopWallpaperAnimation::fractalTerrain)
    makeTerrain(configuration_.terrainSeed, configuration_.terrainSmoothness);
}

AnimatedWallpaperLayer::~AnimatedWallpaperLayer() = default;

void AnimatedWallpaperLayer::makeCanvas() {
  if (canvas_) return;
  if (!platformDrawsOpenGL()) return useRasterCanvas();
  canvasKind_ = CanvasKind::rendered;
  auto* canvas = new RenderedCanvas([this] { redraw(); }, this);
  canvas_ = canvas;
  renderer_ = std::make_unique<WallpaperRenderThread>(
      [this](WallpaperRendered rendered) { showRendered(std::move(rendered)); },
      [this] {
        // A software renderer's frame costs several milliseconds of the CPU
        // even for the terrain's box alone: it gets half the frames.
        if (timer_ && renderer_->isSoftware()) timer_->setInterval(softwareFrameInterval);
        redraw();
      },
      [this] {
        // Not inside the render thread's own answer, which its end deletes.
        QMetaObject::invokeMethod(this, [this] { useRasterCanvas(); }, Qt::QueuedConnection);
      });
  canvas_->setGeometry(rect());
  if (isVisible()) canvas_->show();
}

void AnimatedWallpaperLayer::useRasterCanvas() {
  renderer_.reset();
  delete canvas_;
  canvasKind_ = CanvasKind::raster;
  canvas_ = new RasterCanvas(*this, this);
  canvas_->setGeometry(rect());
  if (isVisible()) canvas_->show();
  if (landerCanvas_) landerCanvas_->raise();
}

void AnimatedWallpaperLayer::backdropChanged() {
  // A picture laid over the old colour hides the new backdrop: a still
  // scene is drawn again too.
  redraw();
}

std::optional<QColor> AnimatedWallpaperLayer::plainBackdrop() const {
  const auto* window = dynamic_cast<const DesktopBackdropWindow*>(parentWidget());
  return window ? window->plainColorUnder(*this) : std::nullopt;
}

void AnimatedWallpaperLayer::showRendered(WallpaperRendered rendered) {
  ++framesDrawn_;
  if (auto* canvas = dynamic_cast<RenderedCanvas*>(canvas_)) canvas->present(std::move(rendered));
  // The columns over the desktop keep a still of it where nothing composites:
  // the first frame of a new scene is a change for them, later frames not.
  if (std::exchange(announcesNextFrame_, false)) DesktopUnderlay::shared().announceChange();
  // The lander's ground is drawn again only when it or its camera moved.
  if (presentsLander()) announceMovedUnder(*this, rect());
  if (std::exchange(redrawWaits_, false)) redraw();
}

QCoro::Task<void> AnimatedWallpaperLayer::makeTerrain(std::int64_t seed, double smoothness) {
  const std::uint64_t generation = ++terrainGeneration_;
  QPointer<AnimatedWallpaperLayer> self(this);
  ThreadPoolWork<FractalTerrainHeightMap> work{[seed, smoothness] { return FractalTerrainHeightMap(seed, smoothness); }};
  FractalTerrainHeightMap made = co_await work;
  if (!self || generation != terrainGeneration_) co_return;
  terrain_ = std::make_shared<const FractalTerrainHeightMap>(std::move(made));
  announceNewScene();
  redraw();
}

void AnimatedWallpaperLayer::announceNewScene() {
  // A rendered scene is a change once its first frame is there; a painted
  // one at once.
  if (renderer_) {
    announcesNextFrame_ = true;
  } else {
    DesktopUnderlay::shared().announceChange();
  }
}

void AnimatedWallpaperLayer::setConfiguration(const DesktopAnimatedWallpaperConfiguration& configuration) {
  if (configuration == configuration_) return;
  const bool newTerrain = configuration.terrainSeed != configuration_.terrainSeed ||
                          configuration.terrainSmoothness != configuration_.terrainSmoothness;
  const bool newScene = configuration.animation != configuration_.animation || newTerrain;
  configuration_ = configuration;
  if (newScene) announceNewScene();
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
  if (active && landerCanvas_) landerCanvas_->update();
}

void AnimatedWallpaperLayer::setReducesMotion(bool reduces) {
  if (reduces == reducesMotion_) return;
  reducesMotion_ = reduces;
  updateTimeline();
  redraw();
}

WallpaperInstrumentForm AnimatedWallpaperLayer::instrumentForm() const {
  if (presentsLander()) return WallpaperInstrumentForm::none;
  return instrument_ ? instrument_->form(configuration_) : WallpaperInstrumentForm::none;
}

void AnimatedWallpaperLayer::refreshInstrument() {
  updateTimeline();
  redraw();
}

QImage AnimatedWallpaperLayer::instrumentPicture(WallpaperInstrumentForm form, double t) {
  // A soft picture: half the pixels to fill on the CPU, stretched over the
  // layer where it is painted.
  const double scale = devicePixelRatioF() / 2;
  QImage picture(QSize(static_cast<int>(std::ceil(width() * scale)), static_cast<int>(std::ceil(height() * scale))),
                 QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.scale(scale, scale);
  const std::optional<double> uptime = isRunning() ? std::optional(clock_->uptime()) : std::nullopt;
  instrument_->draw(painter, QSizeF(size()), form, configuration_, t, uptime, usesDarkAppearance_);
  return picture;
}

void AnimatedWallpaperLayer::updateTimeline() {
  // The lander's own changes redraw while it is presented.
  // Once an ended attempt lets the terrain turn again, and the lander's own
  // frames have stopped, the wallpaper turns it.
  const bool landerTurns = presentsLander() && lander_->resumedAt() && !lander_->isLoopRunning();
  // The synthesizer's full-desktop visualizer drives its own redraws.
  const bool heldStill = instrument_ && instrument_->holdsWallpaperStill();
  const bool runs = isActive_ && !reducesMotion_ &&
                    (presentsLander() ? landerTurns
                                      : !heldStill && (sceneMoves(configuration_) ||
                                                       instrumentForm() == WallpaperInstrumentForm::abstract));
  if (runs == isRunning()) return;
  if (!runs) {
    timer_.reset();
    return;
  }
  timer_ = std::make_unique<QTimer>();
  timer_->setInterval(renderer_ && renderer_->isReady() && renderer_->isSoftware() ? softwareFrameInterval
                                                                                   : frameInterval);
  timer_->setTimerType(Qt::PreciseTimer);
  QObject::connect(timer_.get(), &QTimer::timeout, this, [this] { tick(); });
  timer_->start();
}

bool AnimatedWallpaperLayer::isDrawing() const { return renderer_ && (renderer_->isBusy() || redrawWaits_); }

void AnimatedWallpaperLayer::redraw() {
  if (!canvas_ || !isVisible()) return;
  // What the lander's ground is drawn from now (a busy or unready renderer
  // draws it when it is free).
  if (lander_) drawnGround_ = landerGround();
  if (!renderer_) {
    canvas_->update();
    if (presentsLander()) announceMovedUnder(*this, rect());
    return;
  }
  if (renderer_->isBusy()) {
    redrawWaits_ = true;
    return;
  }
  if (!renderer_->isReady()) return;
  auto* canvas = dynamic_cast<RenderedCanvas*>(canvas_);
  const WallpaperInstrumentForm form = instrumentForm();
  if (form == WallpaperInstrumentForm::none && instrument_) instrument_->reset();
  if (form == WallpaperInstrumentForm::abstract) {
    // The instrument's picture takes the animation's place.
    ++framesDrawn_;
    if (canvas) {
      canvas->setOverlay({});
      canvas->present({instrumentPicture(form, 0), rect(), std::nullopt, std::nullopt});
    }
    return;
  }
  if (canvas) canvas->setOverlay(form == WallpaperInstrumentForm::terrain ? instrumentPicture(form, frameInputs().t)
                                                                          : QImage());
  WallpaperRenderJob job;
  job.size = size();
  job.devicePixelRatio = devicePixelRatioF();
  job.backdrop = plainBackdrop();
  if (frameConfiguration().animation == DesktopWallpaperAnimation::fractalTerrain) {
    job.terrain = currentTerrainFrame();
    // Nothing to draw until the height map is there.
    if (!job.terrain) {
      if (canvas) canvas->present({});
      return;
    }
    if (job.terrain->terrain == terrain_.get()) {
      job.heights = terrain_;
    } else {
      // The lander's ground, seen through its camera from the mesh's
      // buffers (made once per ground). It is copied, as the lander may
      // replace its ground meanwhile.
      job.heights = std::make_shared<const FractalTerrainHeightMap>(*job.terrain->terrain);
      job.terrain->terrain = job.heights.get();
    }
    // Under the presented lander the ground mostly stands still: drawn only
    // when camera, turn or ground change, and sharp.
    job.sharp = presentsLander();
  } else {
    job.frame = currentFrame();
  }
  renderer_->render(std::move(job));
}

void AnimatedWallpaperLayer::tick() {
  // A frame still being drawn gets no new one: the frames slow down
  // rather than pile up.
  if (renderer_ && renderer_->isBusy()) {
    ++framesSkipped_;
    return;
  }
  if (presentsLander() && landerCanvas_) static_cast<LanderCanvas*>(landerCanvas_)->sceneChanged();
  redraw();
}

void AnimatedWallpaperLayer::resizeEvent(QResizeEvent* event) {
  DesktopBackdropLayer::resizeEvent(event);
  if (canvas_) canvas_->setGeometry(rect());
  if (landerCanvas_) landerCanvas_->setGeometry(rect());
  if (renderer_) redraw();
}

AnimatedWallpaperScenes::FrameInputs AnimatedWallpaperLayer::frameInputs() const {
  namespace Scenes = AnimatedWallpaperScenes;
  const bool still = !isRunning();
  const double now = still ? 0 : KestrelwoodCore::secondsSinceReferenceDate(clock_->wallNow());
  const double speedFactor = frameConfiguration().speed * 0.78 + 0.12;
  Scenes::FrameInputs frame;
  frame.width = width();
  frame.height = height();
  frame.t = still ? 0 : std::fmod(now, 3600) * speedFactor;
  frame.terrain.terrain = terrain_.get();
  // The lander's ground when it is this wallpaper's terrain (also once the
  // game is closed, as long as the lander keeps it): through the lander's
  // camera, turning by its clock.
  const LanderGround ground = landerGround();
  if (ground.terrain) {
    frame.t = ground.t;
    frame.terrain.terrain = ground.terrain;
    landerCamera_ = ground.camera;
    frame.terrain.camera = &landerCamera_;
  }
  // No ripple, voice or lift while the lander flies.
  if (presentsLander()) return frame;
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
  return AnimatedWallpaperScenes::frame(frameConfiguration(), frameInputs());
}

std::optional<TerrainMeshFrame> AnimatedWallpaperLayer::currentTerrainFrame() const {
  const DesktopAnimatedWallpaperConfiguration configuration = frameConfiguration();
  if (configuration.animation != DesktopWallpaperAnimation::fractalTerrain) return std::nullopt;
  const auto inputs = frameInputs();
  if (!inputs.terrain.terrain) return std::nullopt;
  TerrainMeshFrame frame;
  frame.terrain = inputs.terrain.terrain;
  frame.configuration = configuration;
  frame.t = inputs.t;
  frame.highlight = inputs.terrain.highlight;
  frame.pulse = inputs.terrain.pulse;
  frame.lift = inputs.terrain.lift;
  frame.width = inputs.width;
  frame.height = inputs.height;
  if (inputs.terrain.camera) frame.camera = *inputs.terrain.camera;
  return frame;
}

void AnimatedWallpaperLayer::draw(QPainter& painter) {
  ++framesDrawn_;
  const WallpaperInstrumentForm form = instrumentForm();
  if (form == WallpaperInstrumentForm::none && instrument_) instrument_->reset();
  if (form != WallpaperInstrumentForm::abstract) paintWallpaperFrame(painter, currentFrame());
  if (form != WallpaperInstrumentForm::none) {
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(QRectF(rect()), instrumentPicture(form, frameInputs().t));
  }
}

void AnimatedWallpaperLayer::setMoonLander(MoonLanderSession* lander) {
  if (lander == lander_) return;
  delete landerCanvas_;
  landerCanvas_ = nullptr;
  lander_ = lander;
  if (lander_) {
    lander_->observe(this, [this] { landerPresentationChanged(); });
    lander_->observeScene(this, [this] { landerSceneChanged(); });
  }
  landerPresentationChanged();
}

bool AnimatedWallpaperLayer::presentsLander() const { return lander_ && lander_->isPresented(); }

DesktopAnimatedWallpaperConfiguration AnimatedWallpaperLayer::frameConfiguration() const {
  return presentsLander() ? lander_->renderConfiguration() : configuration_;
}

const FractalTerrainHeightMap* AnimatedWallpaperLayer::landerTerrain() const {
  if (!lander_) return nullptr;
  const DesktopAnimatedWallpaperConfiguration frame = frameConfiguration();
  const DesktopAnimatedWallpaperConfiguration& landers = lander_->configuration();
  if (frame.animation != DesktopWallpaperAnimation::fractalTerrain || landers.terrainSeed != frame.terrainSeed ||
      landers.terrainSmoothness != frame.terrainSmoothness)
    return nullptr;
  return lander_->terrainHeightMap();
}

double AnimatedWallpaperLayer::landerClock() const {
  // Now while a timeline draws: the wallpaper's, or, with motion allowed,
  // the presented lander's own. Its frames arrive from inside its loop's
  // tick, where the loop reads as stopped, and an ended attempt's debris
  // keeps that loop going with the terrain turning again. A still frame's
  // date is the distant past.
  const bool moving = isRunning() || (!reducesMotion_ && (presentsLander() || lander_->isLoopRunning()));
  const KestrelwoodCore::Date date = moving ? clock_->wallNow() : KestrelwoodCore::distantPast();
  return lander_->surfaceClock(KestrelwoodCore::secondsSinceReferenceDate(date));
}

AnimatedWallpaperLayer::LanderGround AnimatedWallpaperLayer::landerGround() const {
  LanderGround ground;
  ground.size = size();
  // The lander's own ground (pad and valley in it) when it is this
  // wallpaper's terrain; a crawler drives on it too.
  ground.terrain = landerTerrain();
  if (!ground.terrain) return ground;
  const DesktopAnimatedWallpaperConfiguration configuration = frameConfiguration();
  ground.hue = configuration.hue;
  ground.t = landerClock() * (configuration.speed * 0.78 + 0.12);
  if (!std::isfinite(ground.t)) ground.t = 0;
  ground.camera = lander_->currentCamera();
  return ground;
}

double AnimatedWallpaperLayer::landerRotation() const {
  if (!presentsLander()) return 0;
  const double turn =
      (landerClock() - lander_->frozenTime()) * (lander_->renderConfiguration().speed * 0.78 + 0.12) * 0.34;
  return std::isfinite(turn) ? turn : 0;
}

void AnimatedWallpaperLayer::landerPresentationChanged() {
  const bool presents = presentsLander();
  // Input only while the lander is shown: otherwise clicks pass through.
  setAttribute(Qt::WA_TransparentForMouseEvents, !presents);
  setFocusPolicy(presents ? Qt::ClickFocus : Qt::NoFocus);
  if (presents && !landerCanvas_) {
    landerCanvas_ = new LanderCanvas(*lander_, [this] { return landerRotation(); }, this);
    landerCanvas_->setGeometry(rect());
    landerCanvas_->raise();
  }
  if (landerCanvas_) landerCanvas_->setVisible(presents);
  if (!presents) {
    dragStart_.reset();
    drawnGround_.reset();
    if (hasFocus()) clearFocus();
  }
  updateTimeline();
  redraw();
}

void AnimatedWallpaperLayer::landerSceneChanged() {
  // A covered or sleeping screen draws nothing; it catches up when seen.
  if (!isActive_) return;
  if (presentsLander()) {
    if (landerCanvas_) static_cast<LanderCanvas*>(landerCanvas_)->sceneChanged();
  } else if (isRunning()) {
    // The next tick draws the lander's ground as it is then.
    return;
  }
  // The terrain only when what it was drawn from moved (a drag, a zoom,
  // the celebration's camera, a new ground).
  if (!drawnGround_ || landerGround() != *drawnGround_) redraw();
}

void AnimatedWallpaperLayer::mousePressEvent(QMouseEvent* event) {
  if (!presentsLander()) return DesktopBackdropLayer::mousePressEvent(event);
  if (event->button() == Qt::LeftButton) dragStart_ = event->position();
  // A click gives the lander the keys.
  activateWindow();
  setFocus(Qt::MouseFocusReason);
}

void AnimatedWallpaperLayer::mouseMoveEvent(QMouseEvent* event) {
  if (!presentsLander() || !dragStart_) return DesktopBackdropLayer::mouseMoveEvent(event);
  const QPointF delta = event->position() - *dragStart_;
  if (std::hypot(delta.x(), delta.y()) < 3) return;
  lander_->orbitCamera(delta.x(), delta.y());
}

void AnimatedWallpaperLayer::mouseReleaseEvent(QMouseEvent* event) {
  if (!presentsLander()) return DesktopBackdropLayer::mouseReleaseEvent(event);
  dragStart_.reset();
  lander_->endCameraGesture();
}

bool AnimatedWallpaperLayer::event(QEvent* event) {
  if (event->type() == QEvent::NativeGesture && presentsLander() &&
      pinchLanderCamera(*lander_, *static_cast<QNativeGestureEvent*>(event), pinchScale_)) {
    event->accept();
    return true;
  }
  return DesktopBackdropLayer::event(event);
}

void AnimatedWallpaperLayer::wheelEvent(QWheelEvent* event) {
  if (!presentsLander() || !wheelZoomLanderCamera(*lander_, *event)) event->ignore();
}

bool AnimatedWallpaperLayer::handleLanderKey(QKeyEvent* event, bool isDown) {
  if (!presentsLander() || !inputs_.landerKeyName) return false;
  const auto name = inputs_.landerKeyName(*event);
  if (!name) return false;
  // Held keys repeat: the lander keeps them held until their release.
  if (event->isAutoRepeat()) return true;
  return lander_->handleKey(*name, isDown);
}

void AnimatedWallpaperLayer::keyPressEvent(QKeyEvent* event) {
  if (!handleLanderKey(event, true)) DesktopBackdropLayer::keyPressEvent(event);
}

void AnimatedWallpaperLayer::keyReleaseEvent(QKeyEvent* event) {
  if (!handleLanderKey(event, false)) DesktopBackdropLayer::keyReleaseEvent(event);
}

void AnimatedWallpaperLayer::focusOutEvent(QFocusEvent* event) {
  DesktopBackdropLayer::focusOutEvent(event);
  dragStart_.reset();
  if (presentsLander()) lander_->cameraFocusLost();
}

}  // namespace Orvanta
