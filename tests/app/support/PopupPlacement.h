#pragma once
// Whether a shown popup lies whole on its screen's available area. The
// offscreen platform shows a top-level window a frame's margin away from
// where it was moved: `offscreenPopupShift` measures that on a popup of its
// own (call it before the popup under test opens, since showing another
// popup closes it) and `liesOnScreen` takes it off first.
#include <QFrame>
#include <QPoint>
#include <QRect>
#include <QScreen>
#include <QWidget>

namespace OrvantaTest {

inline QPoint offscreenPopupShift() {
  QFrame probe(nullptr, Qt::Popup);
  probe.resize(10, 10);
  probe.move(100, 100);
  probe.show();
  const QPoint shift = probe.pos() - QPoint(100, 100);
  probe.hide();
  return shift;
}

inline bool liesOnScreen(const QWidget& popup, const QScreen& screen, QPoint shift) {
  return screen.availableGeometry().contains(QRect(popup.pos() - shift, popup.size()));
}

}  // namespace OrvantaTest
