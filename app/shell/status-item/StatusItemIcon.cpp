#include "app/shell/status-item/StatusItemIcon.h"

#include <QPainter>
#include <QPainterPath>

namespace Orvanta {

namespace {

// The symbol on a 16-unit grid: a ring open at the upper right with a
// four-pointed spark in the opening.
void drawSymbol(QPainter& painter, double unit, const QColor& ink) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  QPen ring(ink, 1.7 * unit, Qt::SolidLine, Qt::RoundCap);
  painter.setPen(ring);
  painter.setBrush(Qt::NoBrush);
  const QRectF circle(2.2 * unit, 2.6 * unit, 11.2 * unit, 11.2 * unit);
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

}  // namespace

QPixmap brandSymbolPixmap(int size, const QColor& ink, qreal devicePixelRatio) {
  QPixmap pixmap(QSize(size, size) * devicePixelRatio);
  pixmap.setDevicePixelRatio(devicePixelRatio);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  drawSymbol(painter, size / 16.0, ink);
  return pixmap;
}

QImage statusIconImage(int size, StatusIconBadge badge, bool darkPanel) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  const double unit = size / 16.0;
  drawSymbol(painter, unit, darkPanel ? Qt::white : Qt::black);
  if (badge != StatusIconBadge::none) {
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor dot = badge == StatusIconBadge::recording ? QColor(255, 59, 48) : QColor(50, 173, 230);
    QColor rim = darkPanel ? Qt::black : Qt::white;
    rim.setAlphaF(0.62);
    painter.setBrush(dot);
    painter.setPen(QPen(rim, 0.6 * unit));
    painter.drawEllipse(QRectF(11 * unit, 11 * unit, 5 * unit, 5 * unit).adjusted(0.3 * unit, 0.3 * unit,
                                                                                     -0.3 * unit, -0.3 * unit));
  }
  return image;
}

QIcon statusItemIcon(StatusIconBadge badge, bool darkPanel) {
  QIcon icon;
  for (int size : {16, 22, 24, 32}) icon.addPixmap(QPixmap::fromImage(statusIconImage(size, badge, darkPanel)));
  return icon;
}

}  // namespace Orvanta
