#pragma once
// What sits behind each todo row: two seconds after the item is ticked it
// bursts the row (unless motion is reduced) and then always calls
// `dismiss`, which removes the item. Unticking within the two seconds, or
// the row going away, cancels both; setting the same state again neither
// restarts nor cancels the wait.
// Owner: the row (a QObject child). Thread: main thread only.
#include <QColor>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

#include "app/platform/clocks/Clock.h"

namespace Orvanta {

inline constexpr double todoDismissDelaySeconds = 2;

class TodoCompletionAnchor : public QObject {
 public:
  TodoCompletionAnchor(QWidget* row, std::shared_ptr<Clock> clock);

  QColor color = QColor(10, 132, 255);
  bool reduceMotion = false;
  std::function<void()> dismiss;

  void setCompleted(bool completed);
  bool isCompleted() const { return completed_; }
  bool isWaiting() const { return pending_ != nullptr && !fired_; }

 private:
  void fire();

  QPointer<QWidget> row_;
  std::shared_ptr<Clock> clock_;
  bool completed_ = false;
  bool fired_ = false;
  std::unique_ptr<ClockTimer> pending_;
};

}  // namespace Orvanta
