#pragma once
// Where a window of its own (a popover, a panel) may stand on a screen.
#include <QPoint>
#include <QRect>
#include <QScreen>
#include <QSize>

#include <algorithm>

namespace Orvanta {

// `origin` moved as little as needed for a window of `size` to lie inside
// `screen`'s available area; one larger than the area keeps its top-left
// corner on it. Without a screen, `origin` as it is.
inline QPoint keptInsideScreen(QPoint origin, QSize size, const QScreen* screen) {
  if (!screen) return origin;
  const QRect area = screen->availableGeometry();
  origin.setX(std::clamp(origin.x(), area.left(), std::max(area.left(), area.right() + 1 - size.width())));
  origin.setY(std::clamp(origin.y(), area.top(), std::max(area.top(), area.bottom() + 1 - size.height())));
  return origin;
}

}  // namespace Orvanta
