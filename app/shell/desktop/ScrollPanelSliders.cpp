#include "app/shell/desktop/ScrollPanelSliders.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QEvent>
#include <QObject>

namespace Orvanta {

namespace {

// Hands an unfocused slider's wheel to the scroll area around it (a sent
// wheel event does not travel up by itself).
class SliderWheelPassing final : public QObject {
 public:
  explicit SliderWheelPassing(QAbstractSlider* slider) : QObject(slider), slider_(slider) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != slider_ || event->type() != QEvent::Wheel || slider_->hasFocus()) return false;
    for (QWidget* up = slider_->parentWidget(); up != nullptr; up = up->parentWidget()) {
      if (auto* area = qobject_cast<QAbstractScrollArea*>(up)) {
        QCoreApplication::sendEvent(area->viewport(), event);
        break;
      }
    }
    return true;
  }

 private:
  QAbstractSlider* slider_;
};

}  // namespace

void keepWheelForScrolling(QAbstractSlider* slider) {
  if (slider == nullptr) return;
  // A click or Tab focuses it; the wheel never does.
  slider->setFocusPolicy(Qt::StrongFocus);
  slider->installEventFilter(new SliderWheelPassing(slider));
}

}  // namespace Orvanta
