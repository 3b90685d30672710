#include "app/info/todo/TodoCompletionAnchor.h"

#include "app/info/todo/TodoCompletionEffect.h"

namespace Orvanta {

TodoCompletionAnchor::TodoCompletionAnchor(QWidget* row, std::shared_ptr<Clock> clock)
    : QObject(row), row_(row), clock_(clock ? std::move(clock) : std::make_shared<SystemClock>()) {}

void TodoCompletionAnchor::setCompleted(bool completed) {
  if (completed == completed_) return;
  completed_ = completed;
  pending_.reset();
  fired_ = false;
  if (!completed) return;
  pending_ = clock_->startTimer(todoDismissDelaySeconds, [self = QPointer<TodoCompletionAnchor>(this)] {
    if (self) self->fire();
  });
}

void TodoCompletionAnchor::fire() {
  // The handle stays until the next change: a timer is not destroyed from
  // inside its own callback.
  if (fired_ || !completed_) return;
  fired_ = true;
  if (!reduceMotion && row_) TodoCompletionEffect::shared().play(row_, color);
  if (dismiss) {
    auto callback = dismiss;
    callback();
  }
}

}  // namespace Orvanta
