#include "app/kit/controls/ScrollPanelSliders.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QObject>

namespace Orvanta {

namespace {

// Hands the wheel of a control no click focused to the scroll area around it
// (a sent wheel event does not travel up by itself).
class WheelPassing final : public QObject {
 public:
  explicit WheelPassing(QWidget* control) : QObject(control), control_(control) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != control_) return false;
    switch (event->type()) {
      case QEvent::MouseButtonPress:
        // Focused already (by the keyboard), a click gives no focus event.
        clickedIn_ = true;
        return false;
      case QEvent::FocusIn:
        // A window's activation hands back the focus it holds: the click
        // that activated it came first and still counts.
        if (const auto reason = static_cast<QFocusEvent*>(event)->reason(); reason != Qt::ActiveWindowFocusReason)
          clickedIn_ = reason == Qt::MouseFocusReason;
        return false;
      case QEvent::FocusOut:
        clickedIn_ = false;
        return false;
      case QEvent::Wheel:
        break;
      default:
        return false;
    }
    if (control_->hasFocus() && clickedIn_) return false;
    for (QWidget* up = control_->parentWidget(); up != nullptr; up = up->parentWidget()) {
      if (auto* area = qobject_cast<QAbstractScrollArea*>(up)) {
        QCoreApplication::sendEvent(area->viewport(), event);
        break;
      }
    }
    return true;
  }

 private:
  QWidget* control_;
  bool clickedIn_ = false;
};

}  // namespace

void keepWheelForScrolling(QWidget* control) {
  if (control == nullptr) return;
  // A click or Tab focuses it; the wheel never does.
  control->setFocusPolicy(Qt::StrongFocus);
  control->installEventFilter(new WheelPassing(control));
}

}  // namespace Orvanta
