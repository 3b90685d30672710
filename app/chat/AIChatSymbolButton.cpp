/*
 * Shows either a named symbol or a progress picture. While progress_ holds a pixmap, painting
 * bypasses the base button; showSymbol clears it and so hands painting back.
 */
#include "app/chat/AIChatSymbolButton.h"

#include <QPainter>

#include <algorithm>

namespace Orvanta {

AIChatSymbolButton::AIChatSymbolButton(QWidget* parent) : HoverButton(QString(), parent) {
  setCentersContent(true);
  setContentPadding(2, 2);
}

QSize AIChatSymbolButton::minimumSizeHint() const { return sizeHint(); }

void AIChatSymbolButton::showSymbol(const QString& name, const QColor& tone, int side) {
  progress_ = QPixmap();
  QColor shown = tone;
  // Divides out the dimming of a disabled button: at an opacity of 0.5, alpha 0.4 is passed as
  // 0.8. The enabled state is read now, so set it before calling.
  if (!isEnabled()) shown.setAlphaF(std::min(1.0, tone.alphaF() / disabledOpacity));
  setSymbolSize(side);
  setLeadingSymbolColor(shown);
  setLeadingSymbol(name);
  update();
}

void AIChatSymbolButton::showProgress(const QPixmap& arc, int side) {
  progress_ = arc;
  setSymbolSize(side);
  update();
}

void AIChatSymbolButton::paintEvent(QPaintEvent* event) {
  if (progress_.isNull()) return HoverButton::paintEvent(event);
  QPainter painter(this);
  const QSizeF size = progress_.deviceIndependentSize();
  const QRectF box(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
  painter.drawPixmap(box, progress_, QRectF(progress_.rect()));
}

}  // namespace Orvanta
