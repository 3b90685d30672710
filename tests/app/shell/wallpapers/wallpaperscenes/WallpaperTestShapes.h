#pragma once
// Paths that try the wallpaper's fans: a ten-pointed star, star-shaped
// around its centre but not convex, and a hook that no fan from its mean
// point covers.
#include <QPainterPath>
#include <QRectF>

#include <cmath>
#include <numbers>

namespace OrvantaTest {

inline QPainterPath starPath(QPointF centre, double outer, double inner) {
  QPainterPath star;
  for (int k = 0; k < 10; ++k) {
    const double angle = std::numbers::pi / 5 * k, length = k % 2 == 0 ? outer : inner;
    const QPointF vertex = centre + length * QPointF(std::cos(angle), std::sin(angle));
    if (k == 0)
      star.moveTo(vertex);
    else
      star.lineTo(vertex);
  }
  star.closeSubpath();
  return star;
}

// An arm along the top of `bounds` `thickness` deep, and one down its right.
inline QPainterPath hookPath(QRectF bounds, double thickness) {
  QPainterPath hook;
  hook.moveTo(bounds.topLeft());
  hook.lineTo(bounds.topRight());
  hook.lineTo(bounds.bottomRight());
  hook.lineTo(bounds.right() - thickness, bounds.bottom());
  hook.lineTo(bounds.right() - thickness, bounds.top() + thickness);
  hook.lineTo(bounds.left(), bounds.top() + thickness);
  hook.closeSubpath();
  return hook;
}

}  // namespace OrvantaTest
