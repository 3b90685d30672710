/*
 * Paints the brand symbol, with a rimmed dot for a badge, on a transparent square and collects
 * several sizes of it into one icon.
 */
#include "app/shell/status-item/StatusItemIcon.h"

#include <QPainter>

namespace Orvanta {

QImage statusIconImage(int size, StatusIconBadge badge, bool darkPanel) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  // All measures are in sixteenths of the picture, so one unit is 2 pixels at size 32.
  const double unit = size / 16.0;
  drawBrandSymbol(painter, unit, darkPanel ? Qt::white : Qt::black);
  if (badge != StatusIconBadge::none) {
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor dot = badge == StatusIconBadge::recording ? QColor(255, 59, 48) : QColor(50, 173, 230);
    QColor rim = darkPanel ? Qt::black : Qt::white;
    rim.setAlphaF(0.62);
    painter.setBrush(dot);
    painter.setPen(QPen(rim, 0.6 * unit));
    // The box shrinks by half the pen's width so that the rim stays inside the picture: at size 32
    // the pen is 1.2 wide, and the box from 22 to 32 is inset by 0.6.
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
