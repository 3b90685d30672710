#include "app/created-modules/programs/views/ModuleProgramCanvas.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QWindow>

#include <algorithm>
#include <cmath>

#include "app/created-modules/programs/ModuleWireframe.h"

namespace Orvanta {

namespace {

// Keys by position: X keycodes (evdev + 8), so any layout plays the same.
const char* keyAtScanCode(quint32 scanCode) {
  switch (scanCode) {
    case 113: return "left";
    case 114: return "right";
    case 116: return "down";
    case 111: return "up";
    case 65: return "space";
    default: return nullptr;
  }
}

// Platforms without scan codes (offscreen) report the key alone.
const char* keyAtQtKey(int key) {
  switch (key) {
    case Qt::Key_Left: return "left";
    case Qt::Key_Right: return "right";
    case Qt::Key_Down: return "down";
    case Qt::Key_Up: return "up";
    case Qt::Key_Space: return "space";
    default: return nullptr;
  }
}

QColor withAlpha(QColor colour, double alpha) {
  colour.setAlphaF(float(alpha));
  return colour;
}

bool isSolidShape(const std::string& shape) { return !ModuleWireframe::edges(shape).empty(); }

QPainterPath shapePath(const std::string& shape, const QRectF& r) {
  QPainterPath path;
  if (shape == "ellipse") {
    path.addEllipse(r);
  } else if (shape == "triangle") {
    path.moveTo(r.center().x(), r.top());
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
  } else {
    path.addRect(r);
  }
  return path;
}

}  // namespace

ModuleProgramCanvas::ModuleProgramCanvas(ModuleProgramRuntime* runtime, QWidget* parent,
                                         std::shared_ptr<ModuleSceneEnvironment> environment,
                                         std::shared_ptr<const Clock> clock)
    : QWidget(parent),
      runtime_(runtime),
      environment_(environment ? std::move(environment) : systemSceneEnvironment()),
      clock_(clock ? std::move(clock) : std::make_shared<const SystemClock>()),
      ink_(palette().color(QPalette::WindowText)) {
  setFocusPolicy(Qt::ClickFocus);
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  connect(environment_.get(), &ModuleSceneEnvironment::keyWindowChanged, this, [this](QWidget* w) {
    if (!w || w == window()) updateTimer();
  });
  connect(environment_.get(), &ModuleSceneEnvironment::thermalStateChanged, this,
          &ModuleProgramCanvas::thermalNotification);
  connect(environment_.get(), &ModuleSceneEnvironment::suspended, this, &ModuleProgramCanvas::suspendNotification);
  if (runtime_) {
    // Play and Pause arrive through the runtime; publications redraw.
    connect(runtime_, &ModuleProgramRuntime::runningChanged, this, &ModuleProgramCanvas::updateTimer);
    connect(runtime_, &ModuleProgramRuntime::revisionChanged, this, qOverload<>(&QWidget::update));
  }
}

ModuleProgramCanvas::~ModuleProgramCanvas() {
  if (runtime_) disconnect(runtime_, nullptr, this, nullptr);
  stopTimer();
  stopPlay();
}

void ModuleProgramCanvas::configure(const QColor& ink, bool enabled) {
  ink_ = ink;
  enabled_ = enabled;
  updateTimer();
  update();
}

void ModuleProgramCanvas::stopPlay() {
  if (runtime_) runtime_->setRunning(false);
}

bool ModuleProgramCanvas::mayPlay() const {
  const QWidget* w = window();
  return enabled_ && w && w->windowHandle() && environment_->isKeyWindow(*w) && w->windowHandle()->isExposed() &&
         !w->isMinimized() && isVisible() && !visibleRegion().isEmpty() && !environment_->isUnderThermalPressure();
}

void ModuleProgramCanvas::updateTimer() {
  if (!runtime_) return;
  if (!mayPlay()) {
    stopPlay();
    stopTimer();
    return;
  }
  if (runtime_->running() && runtime_->machine().program.mode == "game") {
    if (timer_) return;
    setFocus(Qt::OtherFocusReason);
    timer_ = std::make_unique<QTimer>();
    timer_->setTimerType(Qt::PreciseTimer);
    timer_->setInterval(tickIntervalMs);
    connect(timer_.get(), &QTimer::timeout, this, &ModuleProgramCanvas::timerFired);
    timer_->start();
  } else {
    stopTimer();
  }
}

void ModuleProgramCanvas::stopTimer() {
  timer_.reset();
  keys_.clear();
}

void ModuleProgramCanvas::timerFired() {
  updateTimer();
  if (runtime_ && runtime_->running()) {
    runtime_->tick(keys_);
    update();
  }
}

void ModuleProgramCanvas::thermalNotification() {
  if (!environment_->isUnderThermalPressure() || !runtime_) return;
  runtime_->setNotice(thermalPlayNotice);
  stopPlay();
  stopTimer();
}

void ModuleProgramCanvas::suspendNotification() {
  stopPlay();
  stopTimer();
}

void ModuleProgramCanvas::mousePressEvent(QMouseEvent* event) {
  setFocus(Qt::MouseFocusReason);
  event->accept();
}

void ModuleProgramCanvas::focusOutEvent(QFocusEvent* event) {
  keys_.clear();
  QWidget::focusOutEvent(event);
}

bool ModuleProgramCanvas::trackKey(QKeyEvent* event, bool down) {
  const char* name = event->nativeScanCode() != 0 ? keyAtScanCode(event->nativeScanCode()) : keyAtQtKey(event->key());
  if (!name) return false;
  if (down) keys_.insert(name);
  else if (!event->isAutoRepeat()) keys_.erase(std::string(name));
  event->accept();
  return true;
}

void ModuleProgramCanvas::keyPressEvent(QKeyEvent* event) {
  if (!trackKey(event, true)) QWidget::keyPressEvent(event);
}

void ModuleProgramCanvas::keyReleaseEvent(QKeyEvent* event) {
  if (!trackKey(event, false)) QWidget::keyReleaseEvent(event);
}

void ModuleProgramCanvas::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::ActivationChange || event->type() == QEvent::WindowStateChange) updateTimer();
}

void ModuleProgramCanvas::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  updateTimer();
}

void ModuleProgramCanvas::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  updateTimer();
}

void ModuleProgramCanvas::paintEvent(QPaintEvent*) {
  if (!runtime_) return;
  QPainter painter(this);
  if (!painter.isActive()) return;
  const double started = clock_->uptime();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.save();
  painter.setClipRect(rect());
  painter.fillRect(rect(), withAlpha(ink_, 0.045));

  const double s = std::min(width(), height()) / 1000.0;
  painter.translate((width() - 1000 * s) / 2, (height() - 1000 * s) / 2);
  painter.scale(s, s);
  painter.setClipRect(QRectF(0, 0, 1000, 1000), Qt::IntersectClip);

  const auto& machine = runtime_->machine();
  const bool threeD = machine.program.camera.has_value();
  const QColor fill = withAlpha(ink_, 0.8);
  const bool still = !runtime_->running() || environment_->reducesMotion();
  for (const auto& entity : machine.program.entities) {
    if (!(machine.resolve(entity.visible) > 0)) continue;
    const double x = std::clamp(machine.resolve(entity.x), -1000.0, 2000.0);
    const double y = std::clamp(machine.resolve(entity.y), -1000.0, 2000.0);
    const QRectF box(x, y, entity.width, entity.height);
    if (!entity.isWireSolid()) {
      if (threeD) {
        painter.setPen(QPen(withAlpha(ink_, 0.8), 3));
        painter.setBrush(withAlpha(ink_, 0.07));
      } else {
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
      }
      painter.drawPath(shapePath(entity.shape, box));
    } else if (isSolidShape(entity.shape)) {
      painter.save();
      painter.setPen(QPen(ink_, 3, Qt::SolidLine, Qt::RoundCap));
      ModuleWireframe::draw(entity, machine, still ? 0 : runtime_->tickCount(), still, painter);
      painter.restore();
    } else {
      painter.fillRect(box, fill);
    }
  }
  painter.restore();
  runtime_->recordFrame(clock_->uptime() - started);
  if (!runtime_->running()) stopTimer();
}

}  // namespace Orvanta
