/*
 * Drives a world session from the scene's timer and paints its engine, timing the drawing for the
 * session's frame budget. The session's running flag is the shared state: its change signal leads
 * to updateTimer, which starts or drops the timer, while stopTimer clears the flag as well.
 */
#include "app/created-modules/worlds/views/ModuleWorldCanvas.h"

#include <QPainter>

namespace Orvanta {

ModuleWorldCanvas::ModuleWorldCanvas(ModuleWorldSession* session, QWidget* parent,
                                     std::shared_ptr<ModuleSceneEnvironment> environment,
                                     std::shared_ptr<const Clock> clock)
    : ModuleSceneCanvas(parent, std::move(environment), std::move(clock)), session_(session) {
  // Any change of the thermal state, sleeping screens or a switched-out
  // session stop the world; Play alone checks whether it may start again.
  connect(environment_.get(), &ModuleSceneEnvironment::thermalStateChanged, this, &ModuleWorldCanvas::stopTimer);
  connect(environment_.get(), &ModuleSceneEnvironment::suspended, this, &ModuleWorldCanvas::stopTimer);
  if (session_) {
    connect(session_, &ModuleWorldSession::runningChanged, this, &ModuleWorldCanvas::updateTimer);
    connect(session_, &ModuleWorldSession::revisionChanged, this, qOverload<>(&QWidget::update));
  }
}

// Disconnecting first keeps the change signal raised by stopTimer from calling updateTimer on a
// canvas being destroyed.
ModuleWorldCanvas::~ModuleWorldCanvas() {
  if (session_) disconnect(session_, nullptr, this, nullptr);
  stopTimer();
}

// stopTimer changes the running flag and so re-enters this method once; the second pass changes
// nothing, raises no signal and ends there.
void ModuleWorldCanvas::updateTimer() {
  if (!session_) return;
  if (!mayPlay()) {
    stopTimer();
  } else if (session_->running()) {
    startTicking([this] { tick(); });
  } else {
    dropTimer();
  }
}

void ModuleWorldCanvas::stopTimer() {
  if (session_) session_->setRunning(false);
  dropTimer();
}

// updateTimer may stop the session, so running is tested again before the step.
void ModuleWorldCanvas::tick() {
  updateTimer();
  if (session_ && session_->running()) {
    session_->tick(keys());
    update();
  }
}

void ModuleWorldCanvas::paintEvent(QPaintEvent*) {
  if (!session_) return;
  QPainter painter(this);
  if (!painter.isActive()) return;
  const double started = clock_->uptime();
  session_->engine().draw(painter, ink_, width(), height());
  session_->recordFrame(clock_->uptime() - started);
  if (!session_->running()) dropTimer();
}

}  // namespace Orvanta
