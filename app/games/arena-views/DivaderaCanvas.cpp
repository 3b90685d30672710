#include "app/games/arena-views/DivaderaCanvas.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <set>

#include "app/kit/windows/FirstPictureHold.h"
#include "app/created-modules/programs/views/ModuleSceneEnvironment.h"
#include "app/platform/clocks/Clock.h"
#include "app/platform/desktop/PositionalKeys.h"
#include "app/platform/scene/SceneFrameThread.h"
#include "app/platform/scene/SceneOffscreenRenderer.h"

namespace Orvanta {
namespace {

// The widest picture drawn, painted scaled smoothly: the full-desktop view
// (about 1550 pixels wide) holds 30 pictures a second on two software
// rasteriser threads at 800, and about 200 % of a core at 960.
constexpr double maximumInternalWidth = 800;
// The match steps at the timer's rate and asks for a picture at every tick;
// a frame thread still drawing the last one skips it. On a software
// rasteriser only, a picture is asked for at most once a 30th of a second,
// less a little for the timer's jitter (every other tick of the 16 ms loop):
// its rasterisers would otherwise spend two cores on a few more.
constexpr double shortestSoftwarePictureSeconds = 1.0 / 30 - 0.004;

constexpr std::array<std::uint16_t, 18> gameKeys{0, 2, 13, 1, 49, 38, 40, 37, 15, 123, 124, 125, 126, 44, 45, 46, 43, 47};

// The previews that drive a match now: a playing surface takes over from them.
std::set<KestrelwoodCore::UUID>& drivingPreviews() {
  static std::set<KestrelwoodCore::UUID> owners;
  return owners;
}

}  // namespace

DivaderaCanvas::DivaderaCanvas(DivaderaSession& session, std::shared_ptr<Clock> clock,
                               std::shared_ptr<ModuleSceneEnvironment> environment, bool enabled, QWidget* parent)
    : QWidget(parent),
      session_(session),
      clock_(std::move(clock)),
      environment_(std::move(environment)),
      enabled_(enabled) {
  setObjectName(QStringLiteral("divaderaCanvas"));
  setAccessibleName(QStringLiteral("Arena view"));
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Covered in a column's launch reveal until the first picture is drawn.
  firstPicture_ = FirstPictureHold::attach(*this);
  setFocusPolicy(enabled ? Qt::StrongFocus : Qt::NoFocus);
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, &DivaderaCanvas::tick);
  // Starting, pausing and finishing refresh every surface; a still one
  // redraws each new revision.
  connect(&session_, &DivaderaSession::runningChanged, this, [this] {
    refresh();
    if (!timer_.isActive()) render();
  });
  connect(&session_, &DivaderaSession::revisionChanged, this, [this] {
    if (!timer_.isActive()) render();
  });
  connect(environment_.get(), &ModuleSceneEnvironment::keyWindowChanged, this, [this](QWidget* window) {
    if (!window || window == this->window()) refresh();
  });
  connect(environment_.get(), &ModuleSceneEnvironment::reducesMotionChanged, this, &DivaderaCanvas::refresh);
  // Any thermal change pauses, even one for the better.
  connect(environment_.get(), &ModuleSceneEnvironment::thermalStateChanged, this, &DivaderaCanvas::stop);
  connect(environment_.get(), &ModuleSceneEnvironment::suspended, this, &DivaderaCanvas::stop);
  render();
}

DivaderaCanvas::~DivaderaCanvas() {
  // A focused canvas gives its focus up in ~QWidget, which tells the
  // environment; by then this is no canvas any more, so it must not hear it.
  disconnect(environment_.get(), nullptr, this, nullptr);
  stop();
  if (frames_) {
    disconnect(frames_.get(), nullptr, this, nullptr);
    frames_.reset();
  }
}

bool DivaderaCanvas::isGameKey(std::uint16_t code) { return std::ranges::find(gameKeys, code) != gameKeys.end(); }

void DivaderaCanvas::letGo() {
  timer_.stop();
  keys_.clear();
  taps_.clear();
}

void DivaderaCanvas::setDrivesUnowned(bool drives) {
  drivesUnowned_ = drives;
  refresh();
}

void DivaderaCanvas::setCornerRadius(double radius, double below) {
  if (radius == cornerRadius_ && below == frameBelow_) return;
  cornerRadius_ = radius;
  frameBelow_ = below;
  // The rounded corners show what lies behind the canvas, which then paints under it.
  setAttribute(Qt::WA_OpaquePaintEvent, radius <= 0);
  update();
}

void DivaderaCanvas::release() {
  timer_.stop();
  drivingPreviews().erase(owner_);
  if (!enabled_ && session_.renderOwner == owner_) session_.renderOwner.reset();
}

void DivaderaCanvas::refresh() {
  const bool wanted = session_.running() || holdsFinish();
  if (!enabled_) {
    // A preview watches: seen is enough, it takes no keys.
    if (!drivesUnowned_ || !wanted || !moduleSceneIsSeen(*this, *environment_) ||
        (session_.renderOwner && *session_.renderOwner != owner_)) {
      release();
      return;
    }
    drive();
    return;
  }
  if (!moduleSceneMayPlay(*this, true, *environment_)) {
    stop();
    return;
  }
  if (!wanted) {
    letGo();
    if (session_.renderOwner == owner_) session_.renderOwner.reset();
    return;
  }
  if (session_.renderOwner && *session_.renderOwner != owner_ && !drivingPreviews().contains(*session_.renderOwner))
    return;
  drive();
}

void DivaderaCanvas::drive() {
  // A card's small preview, which nobody plays, draws at the slower rate.
  const bool slow = !enabled_ || environment_->thermalState() != KestrelwoodCore::SystemThermalState::nominal ||
                    environment_->reducesMotion();
  const int interval = slow ? 1000 / 30 : 1000 / 60;
  if (timer_.isActive() && timer_.interval() == interval && session_.renderOwner == owner_) return;
  timer_.stop();
  session_.renderOwner = owner_;
  if (!enabled_) drivingPreviews().insert(owner_);
  // Every new timer, a re-timed one too, takes the keys back for the match.
  if (enabled_) setFocus(Qt::OtherFocusReason);
  timer_.start(interval);
}

void DivaderaCanvas::tick() {
  refresh();
  if (!timer_.isActive()) return;
  if (session_.running()) {
    DivaderaSession::Keys held = keys_;
    held.insert(taps_.begin(), taps_.end());
    session_.tick(held, clock_->uptime());
  }
  taps_.clear();
  const double now = clock_->uptime();
  const bool software = frames_ && frames_->drawsInSoftware();
  if (software && lastPicture_ && now - *lastPicture_ < shortestSoftwarePictureSeconds) return;
  lastPicture_ = now;
  ++picturesAsked_;
  render();
}

void DivaderaCanvas::render() {
  const auto& live = session_.engine();
  double finishAge = 0;
  if (live.finished) {
    if (!finishClock_) finishClock_ = clock_->uptime();
    finishAge = std::max(0.0, clock_->uptime() - *finishClock_);
  } else {
    finishClock_.reset();
  }
  if (!frames_ || !isVisible()) return;
  // The software renderers' cost grows with the pixels.
  const qreal ratio = devicePixelRatioF();
  const qreal scale = std::min(1.0, maximumInternalWidth / std::max(1.0, width() * ratio));
  const QSize size = (QSizeF(this->size()) * ratio * scale).toSize();
  if (size.isEmpty()) return;
  const double aspect = double(size.width()) / double(size.height());
  frames_->request(
      [scene = scene_, engine = session_.presentedEngine(), running = enabled_ && session_.running(),
       reduce = environment_->reducesMotion(), finishAge, aspect] {
        if (!*scene) *scene = std::make_unique<Arena::DivaderaScene>();
        (*scene)->update(engine, running, reduce, finishAge, aspect);
        return SceneFrameThread::View{(*scene)->scene().get(), (*scene)->camera().get()};
      },
      size);
}

void DivaderaCanvas::startFrames() {
  // The offscreen platform has no OpenGL: there the surface runs without
  // drawing its scene.
  if (framesAsked_ || QGuiApplication::platformName() == QStringLiteral("offscreen")) return;
  framesAsked_ = true;
  whenOpenGLIsLoaded(this, [this] {
    scene_ = std::make_shared<std::unique_ptr<Arena::DivaderaScene>>();
    frames_ = std::make_unique<SceneFrameThread>();
    connect(frames_.get(), &SceneFrameThread::frameDrawn, this, [this](const QImage& picture) {
      picture_ = picture;
      update();
    });
    render();
  });
}

bool DivaderaCanvas::holdsFinish() const {
  const auto& live = session_.engine();
  if (!live.finished || !finishClock_) return false;
  double longest = 0;
  for (const auto& effect : live.effects) longest = std::max(longest, effect.life);
  return clock_->uptime() - *finishClock_ < longest;
}

void DivaderaCanvas::stop() {
  if (enabled_ && (!session_.renderOwner || *session_.renderOwner == owner_)) {
    session_.stop();
    session_.renderOwner.reset();
  }
  release();
  letGo();
  finishClock_.reset();
}

void DivaderaCanvas::keyPressEvent(QKeyEvent* event) {
  const auto code = macVirtualKeyCode(event->nativeScanCode(), event->key());
  if (code == pauseKey) {
    session_.stop();
    refresh();
    return;
  }
  if (!code || !isGameKey(*code)) {
    QWidget::keyPressEvent(event);
    return;
  }
  keys_.insert(*code);
  if (!event->isAutoRepeat()) taps_.insert(*code);
}

void DivaderaCanvas::keyReleaseEvent(QKeyEvent* event) {
  // X11 reports auto-repeat as release-press pairs: a repeated release lets nothing go.
  if (event->isAutoRepeat()) return;
  if (const auto code = macVirtualKeyCode(event->nativeScanCode(), event->key())) keys_.erase(*code);
}

void DivaderaCanvas::focusOutEvent(QFocusEvent* event) {
  keys_.clear();
  taps_.clear();
  QWidget::focusOutEvent(event);
}

void DivaderaCanvas::mousePressEvent(QMouseEvent*) {
  if (enabled_) setFocus(Qt::MouseFocusReason);
}

void DivaderaCanvas::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  refresh();
  render();
}

void DivaderaCanvas::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  stop();
}

void DivaderaCanvas::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  render();
}

void DivaderaCanvas::paintEvent(QPaintEvent*) {
  // The frame thread and its driver context are made at the first paint,
  // when part of the canvas is on screen: a card below the end of a long
  // column makes none.
  startFrames();
  QPainter painter(this);
  if (cornerRadius_ > 0) {
    // The corners stay clear; the frame's lower corners may fall below the
    // canvas, which then ends square.
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath frame;
    frame.addRoundedRect(QRectF(0, 0, width(), height() + frameBelow_), cornerRadius_, cornerRadius_);
    painter.setClipPath(frame);
  }
  if (picture_.isNull()) {
    painter.fillRect(rect(), QColor(12, 16, 30));
    return;
  }
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(QRectF(rect()), picture_);
  ++framesPainted_;
  if (firstPicture_) firstPicture_->release();
}

}  // namespace Orvanta
