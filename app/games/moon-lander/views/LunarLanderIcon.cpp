/*
 * Turns the game's lander mesh into three unit-square paths and paints them at any size in one
 * tint. The mesh is projected twice: first to find its bounds, then to build the normalised paths,
 * sorted into fill, front and faint strokes. The result is kept for the whole run, so painting
 * only maps and strokes it.
 */
#include "app/games/moon-lander/views/LunarLanderIcon.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <limits>

#include "app/games/moon-lander/flight/LunarLanderCrash.h"

namespace Orvanta {

namespace {

// Seen from above at an elevation whose tangent is 0.52.
constexpr double elevation = 0.52;

// Screen y grows downwards, so height is subtracted: a point one unit up lands at -1, one a unit
// along z at 0.52.
QPointF projected(const LanderVector& point) { return {point.x, elevation * point.z - point.y}; }

LunarLanderIconShapes buildShapes() {
  const auto parts = lunarLanderMesh();
  double minU = std::numeric_limits<double>::infinity(), minV = minU;
  double maxU = -minU, maxV = -minU;
  for (const auto& part : parts) {
    for (const auto& point : part.points) {
      const QPointF p = projected(point);
      minU = std::min(minU, p.x());
      maxU = std::max(maxU, p.x());
      minV = std::min(minV, p.y());
      maxV = std::max(maxV, p.y());
    }
  }
  LunarLanderIconShapes shapes;
  const double extent = std::max(maxU - minU, maxV - minV);
  // With no points the bounds stay infinite and the extent is negative infinity, so this also
  // returns empty shapes for an empty mesh, before the division below.
  if (!(extent > 0)) return shapes;
  const QPointF centre((minU + maxU) / 2, (minV + maxV) / 2);
  const auto normalised = [&](const LanderVector& point) {
    // One divisor for both axes keeps the proportions: a model 4 wide and 2 high fills x 0 to 1
    // and y 0.25 to 0.75.
    return (projected(point) - centre) / extent + QPointF(0.5, 0.5);
  };
  for (const auto& part : parts) {
    if (part.points.empty()) continue;
    QPainterPath path(normalised(part.points.front()));
    LanderVector sum;
    for (std::size_t index = 0; index < part.points.size(); ++index) {
      if (index > 0) path.lineTo(normalised(part.points[index]));
      sum = sum + part.points[index];
    }
    if (part.filled) {
      path.closeSubpath();
      shapes.fill.addPath(path);
    }
    const LanderVector mean = (1.0 / static_cast<double>(part.points.size())) * sum;
    // The factors form a unit vector towards the viewer, their ratio being the elevation's 0.52. A
    // negative product puts the part's mean point beyond the model's origin: y 1, z -1 gives about
    // -0.43, so faint.
    const bool behind = 0.8872168012345951 * mean.z + 0.4613527366419895 * mean.y < 0;
    (behind ? shapes.faintStrokes : shapes.frontStrokes).addPath(path);
  }
  return shapes;
}

}  // namespace

const LunarLanderIconShapes& lunarLanderIconShapes() {
  static const LunarLanderIconShapes shapes = buildShapes();
  return shapes;
}

void paintLunarLanderIcon(QPainter& painter, const QRectF& bounds, const QColor& tint) {
  // Bounds of 20 by 16 give a side of 15, offset by 2.5 and 0.5; tiny bounds stop at 0 rather than
  // going negative.
  const double side = std::max(std::min(bounds.width(), bounds.height()) - 1, 0.0);
  QTransform place;
  place.translate(bounds.x() + (bounds.width() - side) / 2, bounds.y() + (bounds.height() - side) / 2);
  place.scale(side, side);
  const auto& shapes = lunarLanderIconShapes();
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  QColor fill = tint;
  fill.setAlphaF(tint.alphaF() * 0.12);
  painter.fillPath(place.map(shapes.fill), fill);
  // The paths are mapped, not the painter scaled, so the width is in the painter's units: 0.7 at
  // side 20, and 0.5 at the least.
  QPen pen(tint, std::max(side * 0.035, 0.5), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  pen.setMiterLimit(10);
  painter.setBrush(Qt::NoBrush);
  QColor faint = tint;
  faint.setAlphaF(tint.alphaF() * 0.3);
  pen.setColor(faint);
  painter.setPen(pen);
  painter.drawPath(place.map(shapes.faintStrokes));
  pen.setColor(tint);
  painter.setPen(pen);
  painter.drawPath(place.map(shapes.frontStrokes));
  painter.restore();
}

}  // namespace Orvanta
