/*
 * Draws the ring and spark as vector shapes whose coordinates are all multiples of one unit
 * length, so the same code serves any size. The pixmap function only prepares a transparent canvas
 * and hands it to the drawing function with a unit of a sixteenth of the side.
 */
#include "app/kit/symbols/BrandSymbol.h"

#include <QPainter>
#include <QPainterPath>

namespace Orvanta {

// The symbol on a 16-unit grid: a ring open at the upper right with a
// four-pointed spark in the opening.
void drawBrandSymbol(QPainter& painter, double unit, const QColor& ink) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  QPen ring(ink, 1.7 * unit, Qt::SolidLine, Qt::RoundCap);
  painter.setPen(ring);
  painter.setBrush(Qt::NoBrush);
  const QRectF circle(2.2 * unit, 2.6 * unit, 11.2 * unit, 11.2 * unit);
  // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock: starting
  // at 75 and sweeping 285 ends at 360, which leaves the upper right quarter open from 0 to 75 for
  // the spark.
  painter.drawArc(circle, 75 * 16, 285 * 16);
  QPainterPath spark;
  const QPointF centre(12.4 * unit, 3.6 * unit);
  const double arm = 3.2 * unit;
  const double waist = 0.8 * unit;
  spark.moveTo(centre + QPointF(0, -arm));
  spark.lineTo(centre + QPointF(waist, -waist));
  spark.lineTo(centre + QPointF(arm, 0));
  spark.lineTo(centre + QPointF(waist, waist));
  spark.lineTo(centre + QPointF(0, arm));
  spark.lineTo(centre + QPointF(-waist, waist));
  spark.lineTo(centre + QPointF(-arm, 0));
  spark.lineTo(centre + QPointF(-waist, -waist));
  spark.closeSubpath();
  painter.setPen(Qt::NoPen);
  painter.setBrush(ink);
  painter.drawPath(spark);
  painter.restore();
}

QPixmap brandSymbolPixmap(int size, const QColor& ink, qreal devicePixelRatio) {
  QPixmap pixmap(QSize(size, size) * devicePixelRatio);
  // With the ratio set before painting, the painter works in logical pixels: size 16 at ratio 2
  // gives 32 device pixels, yet the unit stays 1.
  pixmap.setDevicePixelRatio(devicePixelRatio);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  drawBrandSymbol(painter, size / 16.0, ink);
  return pixmap;
}

}  // namespace Orvanta
