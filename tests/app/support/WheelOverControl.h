#pragma once
// One notch of the wheel over a control, as a pointer passing over it on
// its way down a scrolling panel gives it; turned the way the control's
// value could still move, so a control that takes it shows a change.
#include <QAbstractSlider>
#include <QComboBox>
#include <QScrollBar>
#include <QSpinBox>
#include <QStringList>
#include <QCoreApplication>
#include <QWheelEvent>
#include <QWidget>

namespace OrvantaTest {

// One notch up (away from the user) or down.
inline void turnWheelOver(QWidget* control, bool up) {
  const QPointF at(control->width() / 2.0, control->height() / 2.0);
  QWheelEvent wheel(at, control->mapToGlobal(at), QPoint(), QPoint(0, up ? 120 : -120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(control, &wheel);
}

inline void turnWheelOver(QWidget* control) {
  // Up raises a slider and steps a picker back.
  bool up = true;
  if (auto* slider = qobject_cast<QAbstractSlider*>(control)) up = slider->value() < slider->maximum();
  if (auto* picker = qobject_cast<QComboBox*>(control)) up = picker->currentIndex() > 0;
  turnWheelOver(control, up);
}

// Every shown, enabled slider, picker and stepper under `area` (its scroll
// bars aside) given one notch; `turned` counts them, and the names of those
// whose value moved come back.
inline QStringList controlsTheWheelMoved(QWidget* area, int& turned) {
  QStringList moved;
  turned = 0;
  const auto value = [](QWidget* control) {
    if (auto* slider = qobject_cast<QAbstractSlider*>(control)) return slider->value();
    if (auto* picker = qobject_cast<QComboBox*>(control)) return picker->currentIndex();
    return static_cast<QSpinBox*>(control)->value();
  };
  for (QWidget* control : area->findChildren<QWidget*>()) {
    const bool known = (qobject_cast<QAbstractSlider*>(control) && !qobject_cast<QScrollBar*>(control)) ||
                       qobject_cast<QComboBox*>(control) || qobject_cast<QSpinBox*>(control);
    if (!known || !control->isVisibleTo(area->window()) || !control->isEnabled()) continue;
    const int before = value(control);
    turnWheelOver(control);
    ++turned;
    if (value(control) != before) moved.append(control->accessibleName());
  }
  return moved;
}

}  // namespace OrvantaTest
