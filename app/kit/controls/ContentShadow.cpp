#include "app/kit/controls/ContentShadow.h"

#include <QGraphicsDropShadowEffect>
#include <QImage>
#include <QPainter>
#include <QWidget>

namespace Orvanta {

void setContentShadow(QWidget& widget, const QColor& colour) {
  auto* shadow = qobject_cast<QGraphicsDropShadowEffect*>(widget.graphicsEffect());
  if (!shadow) {
    shadow = new QGraphicsDropShadowEffect(&widget);
    shadow->setBlurRadius(2);
    shadow->setOffset(0, 1);
    widget.setGraphicsEffect(shadow);
  }
  shadow->setColor(colour);
}

void paintWithContentShadow(QPainter& painter, QSize size, double devicePixelRatio, const QColor& colour,
                            const std::function<void(QPainter&)>& paint) {
  QImage frame(size * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
  frame.setDevicePixelRatio(devicePixelRatio);
  frame.fill(Qt::transparent);
  {
    QPainter offscreen(&frame);
    paint(offscreen);
  }
  QImage shape = frame;
  {
    QPainter tint(&shape);
    tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
    tint.fillRect(QRectF(QPointF(), QSizeF(size)), colour);
  }
  // The shape 1 down, spread over 2 by faint copies around it.
  constexpr struct {
    QPointF offset;
    double opacity;
  } spread[] = {{{0, 1}, 0.4}, {{-1, 1}, 0.2}, {{1, 1}, 0.2}, {{0, 0}, 0.2}, {{0, 2}, 0.2},
                {{-2, 1}, 0.1}, {{2, 1}, 0.1}, {{0, 3}, 0.1}, {{0, -1}, 0.1}};
  const double opacity = painter.opacity();
  for (const auto& copy : spread) {
    painter.setOpacity(opacity * copy.opacity);
    painter.drawImage(copy.offset, shape);
  }
  painter.setOpacity(opacity);
  painter.drawImage(QPointF(), frame);
}

}  // namespace Orvanta
