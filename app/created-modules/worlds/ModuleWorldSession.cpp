/*
 * Wraps the world engine for a view: it steps the engine while running, announces state changes by
 * signals and stops itself when work takes too long. Ticks and drawn frames are timed against
 * separate budgets, and three slow ones in a row of either sort pause the run. The setters emit
 * only on a real change, after storing the new value, and reset clears the pause, the notice and
 * the slow counts.
 */
#include "app/created-modules/worlds/ModuleWorldSession.h"

#include <QCoreApplication>

namespace Orvanta {

namespace {

QString budgetNotice() {
  return QCoreApplication::translate("ModuleWorldSession",
                                     "Paused after exceeding the processing budget. Reset to continue.");
}

}  // namespace

ModuleWorldSession::ModuleWorldSession(const ModuleWorld& definition, std::int64_t fallbackSeed,
                                       std::shared_ptr<const Clock> clock, QObject* parent)
    : QObject(parent),
      clock_(clock ? std::move(clock) : std::make_shared<const SystemClock>()),
      engine_(definition, fallbackSeed) {}

void ModuleWorldSession::setRunning(bool running) {
  if (running_ == running) return;
  running_ = running;
  Q_EMIT runningChanged();
}

void ModuleWorldSession::advanceRevision() {
  ++revision_;
  Q_EMIT revisionChanged();
}

void ModuleWorldSession::setNotice(const QString& notice) {
  if (notice_ == notice) return;
  notice_ = notice;
  Q_EMIT noticeChanged();
}

void ModuleWorldSession::setPerformancePaused(bool paused) {
  if (performancePaused_ == paused) return;
  performancePaused_ = paused;
  Q_EMIT performancePausedChanged();
}

void ModuleWorldSession::pauseForBudget() {
  // Set before the run stops, so a listener to runningChanged already finds the reason.
  setPerformancePaused(true);
  setRunning(false);
  setNotice(budgetNotice());
}

void ModuleWorldSession::tick(const ModuleWorldKeys& keys) {
  if (!running_) return;
  const double started = clock_->uptime();
  engine_.step(keys);
  // Two steps make a tick 1/30 s of world time, and every third tick raises the revision, that is,
  // each 0.1 s. If the first step finishes the world, the second does nothing.
  engine_.step(keys);
  ++ticks_;
  if (ticks_ % 3 == 0) advanceRevision();
  if (clock_->uptime() - started > tickBudgetSeconds) {
    if (++slowTicks_ >= 3) pauseForBudget();
  } else {
    // One tick within budget starts the count again, so scattered hiccups never pause the run.
    slowTicks_ = 0;
  }
  if (engine_.finished) {
    setRunning(false);
    // Shows the final state even when this tick is not a third one. The result also replaces a
    // budget notice set just above.
    advanceRevision();
    setNotice(engine_.winner ? winnerNotice(*engine_.winner)
                             : QCoreApplication::translate("ModuleWorldSession", "No vehicles remain. Reset to try again."));
  }
}

void ModuleWorldSession::recordFrame(double durationSeconds) {
  if (!running_) return;
  if (durationSeconds > frameBudgetSeconds) {
    if (++slowFrames_ >= 3) pauseForBudget();
  } else {
    slowFrames_ = 0;
  }
}

void ModuleWorldSession::reset() {
  setRunning(false);
  engine_.reset();
  setNotice({});
  setPerformancePaused(false);
  // After a pause a count stands at 3 or more; left there, the first slow tick or frame would
  // pause the new run at once.
  slowTicks_ = slowFrames_ = 0;
  advanceRevision();
}

QString ModuleWorldSession::winnerNotice(std::int64_t vehicle) const {
  const auto& vehicles = engine_.definition.vehicles;
  const QString label = vehicle >= 0 && static_cast<std::size_t>(vehicle) < vehicles.size()
                            ? QString::fromStdString(vehicles[static_cast<std::size_t>(vehicle)].label)
                            : QString();
  return QCoreApplication::translate("ModuleWorldSession", "%1 wins").arg(label);
}

}  // namespace Orvanta
