#pragma once
// The pointer entering and leaving a widget, as the window system reports
// them, for tests of hover looks.
#include <QCoreApplication>
#include <QEnterEvent>
#include <QWidget>

namespace OrvantaTest {

inline void pointerEnters(QWidget& widget) {
  QEnterEvent event(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
  QCoreApplication::sendEvent(&widget, &event);
}

inline void pointerLeaves(QWidget& widget) {
  QEvent event(QEvent::Leave);
  QCoreApplication::sendEvent(&widget, &event);
}

}  // namespace OrvantaTest
