#pragma once
// One notch of the wheel over a control, as a pointer passing over it on
// its way down a scrolling panel gives it; turned the way the control's
// value could still move, so a control that takes it shows a change.
#include <QAbstractSlider>
#include <QComboBox>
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

}  // namespace OrvantaTest
