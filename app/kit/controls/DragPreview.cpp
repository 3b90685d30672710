/*
 * Measures the text and one line of the font, sizes the capsule around them in logical pixels,
 * then paints the ground, the optional symbol and the text over it in that order.
 */
#include "app/kit/controls/DragPreview.h"

#include <QFontMetrics>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>

#include "app/kit/symbols/SymbolIcons.h"

namespace Orvanta {

QPixmap capsuleDragPreview(const CapsuleDragPreview& preview, qreal devicePixelRatio) {
  const QFontMetrics metrics(preview.font);
  const int line = metrics.height();
  // The symbol takes a square as high as the line: with a line of 16 and a spacing of 7 the text
  // starts 23 after the padding, without a symbol right at it.
  const int glyph = preview.symbol.isEmpty() ? 0 : line + preview.spacing;
  const QSize size(preview.horizontalPadding + glyph + metrics.horizontalAdvance(preview.text) +
                       preview.horizontalPadding,
                   preview.verticalPadding + line + preview.verticalPadding);
  QPixmap pixmap(size * devicePixelRatio);
  // Set before the painter opens, so all painting below stays in logical pixels.
  pixmap.setDevicePixelRatio(devicePixelRatio);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath capsule;
  capsule.addRoundedRect(QRectF(QPointF(0, 0), size), size.height() / 2.0, size.height() / 2.0);
  painter.fillPath(capsule, preview.ground);
  if (!preview.symbol.isEmpty()) {
    painter.drawPixmap(preview.horizontalPadding, preview.verticalPadding,
                       symbolIcon(preview.symbol, preview.ink, line).pixmap(line, line));
  }
  painter.setPen(preview.ink);
  painter.setFont(preview.font);
  painter.drawText(QRect(preview.horizontalPadding + glyph, preview.verticalPadding, size.width(), line),
                   Qt::AlignLeft | Qt::AlignVCenter, preview.text);
  return pixmap;
}

}  // namespace Orvanta
