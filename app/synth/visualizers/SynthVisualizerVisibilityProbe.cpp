/*
 * Follows a widget, its top-level window and the native handle through event filters, and turns
 * their events and coverage changes into one visibility answer. The constructor reports nothing
 * itself; the first answer comes with the first refresh.
 */
#include "app/synth/visualizers/SynthVisualizerVisibilityProbe.h"

#include <QEvent>
#include <QTimer>
#include <QWindow>

#include "app/synth/visualizers/SynthVisualizerEnvironment.h"

namespace Orvanta {

SynthVisualizerVisibilityProbe::SynthVisualizerVisibilityProbe(QWidget& watched, std::function<void(bool)> changed)
    : QObject(&watched), watched_(watched), changed_(std::move(changed)) {
  watched_.installEventFilter(this);
  connect(&SynthVisualizerEnvironment::shared(), &SynthVisualizerEnvironment::coverageChanged, this,
          &SynthVisualizerVisibilityProbe::refresh);
  watchWindow();
}

// Moves the filters when the widget gets another window or handle. The handle is null until the
// native window exists, which is why Show and WinIdChange come through here again.
void SynthVisualizerVisibilityProbe::watchWindow() {
  QWidget* window = watched_.window();
  if (window != window_) {
    if (window_) window_->removeEventFilter(this);
    window_ = window;
    if (window_ && window_ != &watched_) window_->installEventFilter(this);
  }
  QWindow* handle = window_ ? window_->windowHandle() : nullptr;
  if (handle != handle_) {
    if (handle_) handle_->removeEventFilter(this);
    handle_ = handle;
    if (handle_) handle_->installEventFilter(this);
  }
}

bool SynthVisualizerVisibilityProbe::computeVisibility() const {
  if (!watched_.isVisible() || !window_) return false;
  if (window_->isMinimized()) return false;
  QWindow* handle = window_->windowHandle();
  if (!handle || !handle->isExposed()) return false;
  return !SynthVisualizerEnvironment::shared().isCovered(handle);
}

void SynthVisualizerVisibilityProbe::refresh() {
  const bool visible = computeVisibility();
  if (delivered_ == visible) return;
  delivered_ = visible;
  // Deferred so that the callback does not run inside event delivery. The answer is computed
  // afresh then, and the call lapses if the probe is destroyed first.
  QTimer::singleShot(0, this, [this] {
    if (changed_) changed_(computeVisibility());
  });
}

bool SynthVisualizerVisibilityProbe::eventFilter(QObject* object, QEvent* event) {
  switch (event->type()) {
    case QEvent::ParentChange:
    case QEvent::Show:
    case QEvent::WinIdChange:
      // Must precede refresh, which reads window_.
      watchWindow();
      refresh();
      break;
    case QEvent::Hide:
    case QEvent::WindowStateChange:
    case QEvent::Expose:
      refresh();
      break;
    default:
      break;
  }
  // The base returns false, so watched objects still receive their events.
  return QObject::eventFilter(object, event);
}

}  // namespace Orvanta
