/*
 * Queues work behind the first paint of a set of windows. A watcher parented to the context
 * filters their events, strikes each window off at its first paint, and finishes when none is left
 * or the fallback timer fires, whichever comes first. Finishing posts the work to the event loop
 * and lets the watcher go.
 */
#include "app/kit/windows/FirstFrame.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace Orvanta {

namespace {

// Watches the windows' paint events and goes with the work.
class FirstFrameWatch final : public QObject {
 public:
  FirstFrameWatch(const QList<QWidget*>& windows, QObject* context, std::function<void()> work,
                  std::chrono::milliseconds fallback)
      : QObject(context), work_(std::move(work)) {
    for (QWidget* window : windows) {
      if (!window || !window->isVisible()) continue;
      waiting_.append(window);
      window->installEventFilter(this);
    }
    if (waiting_.isEmpty()) {
      finish();
      return;
    }
    QTimer::singleShot(fallback, this, [this] { finish(); });
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && waiting_.removeAll(watched) > 0) {
      watched->removeEventFilter(this);
      if (waiting_.isEmpty()) finish();
    }
    return false;
  }

 private:
  // Queued: the frame being painted is flushed to the screen first.
  void finish() {
    // The fallback timer can still fire between the last paint and the deferred deletion; the work
    // must run once.
    if (finished_) return;
    finished_ = true;
    for (const auto& window : std::as_const(waiting_)) {
      if (window) window->removeEventFilter(this);
    }
    waiting_.clear();
    // Bound to the context, not to this object, whose own deletion is queued next.
    QTimer::singleShot(0, parent(), [work = std::move(work_)] { work(); });
    deleteLater();
  }

  QList<QPointer<QObject>> waiting_;
  std::function<void()> work_;
  bool finished_ = false;
};

}  // namespace

void afterFirstFrame(const QList<QWidget*>& windows, QObject* context, std::function<void()> work,
                     std::chrono::milliseconds fallback) {
  new FirstFrameWatch(windows, context, std::move(work), fallback);
}

}  // namespace Orvanta
