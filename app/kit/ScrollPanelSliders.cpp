#include "app/kit/ScrollPanelSliders.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QObject>

namespace Orvanta {

namespace {

// Hands the wheel of a control no click focused to the scroll area around it
// (a sent wheel event does not travel up by itself).
class SliderWheelPassing final : public QObject {
 public:
  explicit SliderWheelPassing(QWidget* slider) : QObject(slider), slider_(slider) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != slider_) return false;
    switch (event->type()) {
      case QEvent::MouseButtonPress:
        // Focused already (by the keyboard), a click gives no focus event.
        clickedIn_ = true;
        return false;
      case QEvent::FocusIn:
        clickedIn_ = static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason;
        return false;
      case QEvent::FocusOut:
        clickedIn_ = false;
        return false;
      case QEvent::Wheel:
        break;
      default:
        return false;
    }
    if (slider_->hasFocus() && clickedIn_) return false;
    for (QWidget* up = slider_->parentWidget(); up != nullptr; up = up->parentWidget()) {
      if (auto* area = qobject_cast<QAbstractScrollArea*>(up)) {
        QCoreApplication::sendEvent(area->viewport(), event);
        break;
      }
    }
    return true;
  }

 private:
  QWidget* slider_;
  bool clickedIn_ = false;
};

}  // namespace

void keepWheelForScrolling(QWidget* slider) {
  if (slider == nullptr) return;
  // A click or Tab focuses it; the wheel never does.
  slider->setFocusPolicy(Qt::StrongFocus);
  slider->installEventFilter(new SliderWheelPassing(slider));
}

}  // namespace Orvanta
