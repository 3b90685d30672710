/*
 * Turns window, focus, visibility and key events into what a subclass plays on: a tick timer and a
 * set of held keys. Changes that can open or close the play gate end in updateTimer(), where the
 * subclass can ask mayPlay() and then call startTicking() or dropTimer(). Key events pass through
 * trackKey(), and those it turns down go on to QWidget.
 */
#include "app/created-modules/programs/views/ModuleSceneCanvas.h"

#include <QKeyEvent>
#include <QPalette>

#include "app/created-modules/programs/views/ModuleSceneKeys.h"

namespace Orvanta {

ModuleSceneCanvas::ModuleSceneCanvas(QWidget* parent, std::shared_ptr<ModuleSceneEnvironment> environment,
                                     std::shared_ptr<const Clock> clock)
    : QWidget(parent),
      environment_(environment ? std::move(environment) : systemSceneEnvironment()),
      clock_(clock ? std::move(clock) : std::make_shared<const SystemClock>()),
      ink_(palette().color(QPalette::WindowText)) {
  setFocusPolicy(Qt::ClickFocus);
  // Of the environment's signals only this one is connected here; a change of thermal state,
  // motion setting or suspension does not reach updateTimer() through this class.
  connect(environment_.get(), &ModuleSceneEnvironment::keyWindowChanged, this, [this](QWidget* w) {
    if (!w || w == window()) updateTimer();
  });
}

ModuleSceneCanvas::~ModuleSceneCanvas() {
  // A focused scene gives its focus up in ~QWidget, which tells the
  // environment; by then this is no scene any more, so it must not hear it.
  disconnect(environment_.get(), nullptr, this, nullptr);
}

void ModuleSceneCanvas::configure(const QColor& ink, bool enabled) {
  ink_ = ink;
  enabled_ = enabled;
  updateTimer();
  update();
}

void ModuleSceneCanvas::startTicking(std::function<void()> fire) {
  // A repeated call while ticking changes nothing: the first callback stays and the focus is not
  // taken again.
  if (timer_) return;
  setFocus(Qt::OtherFocusReason);
  timer_ = std::make_unique<QTimer>();
  timer_->setTimerType(Qt::PreciseTimer);
  timer_->setInterval(tickIntervalMs);
  connect(timer_.get(), &QTimer::timeout, this, std::move(fire));
  timer_->start();
}

void ModuleSceneCanvas::dropTimer() {
  timer_.reset();
  keys_.clear();
}

void ModuleSceneCanvas::mousePressEvent(QMouseEvent* event) {
  setFocus(Qt::MouseFocusReason);
  event->accept();
}

void ModuleSceneCanvas::focusOutEvent(QFocusEvent* event) {
  // Once the focus is gone, the release of a held key is delivered elsewhere, so a name left here
  // would stay held.
  keys_.clear();
  QWidget::focusOutEvent(event);
}

bool ModuleSceneCanvas::trackKey(QKeyEvent* event, bool down) {
  const auto name = moduleSceneKeyName(*event);
  if (!name || !readsKey(*name)) return false;
  // A key held down can send auto-repeat releases between its presses; skipping those keeps the
  // name held until the real release.
  if (down) keys_.insert(std::string(*name));
  else if (!event->isAutoRepeat()) keys_.erase(std::string(*name));
  event->accept();
  return true;
}

void ModuleSceneCanvas::keyPressEvent(QKeyEvent* event) {
  if (!trackKey(event, true)) QWidget::keyPressEvent(event);
}

void ModuleSceneCanvas::keyReleaseEvent(QKeyEvent* event) {
  if (!trackKey(event, false)) QWidget::keyReleaseEvent(event);
}

void ModuleSceneCanvas::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::ActivationChange || event->type() == QEvent::WindowStateChange) updateTimer();
}

void ModuleSceneCanvas::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  updateTimer();
}

void ModuleSceneCanvas::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  updateTimer();
}

}  // namespace Orvanta
