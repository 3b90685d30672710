/*
 * Runs a loop as a chain of timers: a pass receives a completion call, and that call arms the next
 * timer. A pass that does not complete stalls the loop.
 */
#include "app/model/MonitoringTasks.h"

namespace Orvanta {

MonitoringTask::MonitoringTask(std::shared_ptr<Clock> clock, double periodSeconds, Pass pass)
    : clock_(std::move(clock)),
      periodSeconds_(periodSeconds),
      pass_(std::move(pass)),
      self_(std::make_shared<MonitoringTask*>(this)) {
  pauseThenRun(0);
}

MonitoringTask::~MonitoringTask() { cancel(); }

void MonitoringTask::cancel() {
  // From here on pauseThenRun and runPass return at once, so a late completion arms no timer.
  stop_.request_stop();
  timer_.reset();
}

void MonitoringTask::pauseThenRun(double delaySeconds) {
  if (isCancelled()) return;
  timer_ = clock_->startTimer(delaySeconds, [this] { runPass(); });
}

void MonitoringTask::runPass() {
  if (isCancelled()) return;
  std::weak_ptr<MonitoringTask*> self = self_;
  pass_(stop_.get_token(), [self] {
    const auto task = self.lock();
    if (task) (*task)->pauseThenRun((*task)->periodSeconds_);
  });
}

}  // namespace Orvanta
