/*
 * Each anchor filters the events of its control and of the window around it, and turns them into
 * calls to one shared sink. A shared list of weak pointers keeps the anchors in the order they
 * were made, so a sink installed late can still visit them.
 */
#include "app/kit/controls/TourAnchor.h"

#include "app/kit/controls/AccessibilityHidden.h"

#include <QEvent>

namespace Orvanta {

namespace {

TourAnchorSink& sharedSink() {
  static TourAnchorSink sink;
  return sink;
}

QList<QPointer<TourAnchor>>& liveAnchors() {
  static QList<QPointer<TourAnchor>> anchors;
  return anchors;
}

}  // namespace

void installTourAnchorSink(TourAnchorSink sink) { sharedSink() = std::move(sink); }

void forEachShownTourAnchor(const std::function<void(QWidget& anchor, DesktopTourStep step)>& visit) {
  auto& anchors = liveAnchors();
  anchors.removeAll(QPointer<TourAnchor>());
  // Walks a copy, so a visit may create anchors, which changes the shared list; an anchor
  // destroyed during the walk reads as null and is passed over.
  for (const auto& anchor : QList(anchors)) {
    if (anchor && anchor->window()->isVisible()) visit(*anchor, anchor->step());
  }
}

TourAnchor::TourAnchor(DesktopTourStep step, QWidget& control) : QWidget(&control), step_(step) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::NoFocus);
  // Only the tour reads where it lies; assistive technology reads the control.
  hideFromAccessibility(*this);
  setGeometry(control.rect());
  lower();
  control.installEventFilter(this);
  watchWindow();
  if (control.isVisible()) show();
  auto& anchors = liveAnchors();
  anchors.removeAll(QPointer<TourAnchor>());
  anchors.append(this);
}

void TourAnchor::watchWindow() {
  QWidget* window = parentWidget() ? parentWidget()->window() : nullptr;
  // A move to another parent in the same window keeps the filter in place.
  if (window == window_) return;
  if (window_) window_->removeEventFilter(this);
  window_ = window;
  if (window_ && window_ != parentWidget()) window_->installEventFilter(this);
}

bool TourAnchor::eventFilter(QObject* watched, QEvent* event) {
  const auto& sink = sharedSink();
  switch (event->type()) {
    case QEvent::Resize:
      // The anchor is resized before the sink hears of it, so the sink reads the new geometry.
      if (watched == parentWidget()) setGeometry(parentWidget()->rect());
      [[fallthrough]];
    case QEvent::Move:
      // Layout changes before the window shows are not told.
      if (sink.laidOut && window_ && window_->isVisible()) sink.laidOut();
      break;
    case QEvent::ParentChange:
      // The control moved into another window.
      if (watched == parentWidget()) watchWindow();
      break;
    case QEvent::Show:
      // On a window now: the control, or the window it is in, was shown.
      if (sink.registered && window_ && window_->isVisible()) sink.registered(*this, step_);
      break;
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace Orvanta
