/*
 * Draws one line of text, choosing the font size afresh from the current width at each paint.
 * Measuring, eliding and painting share that one choice, so they agree.
 */
#include "app/info/astronomy/views/PlaceNameLabel.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace Orvanta {

PlaceNameLabel::PlaceNameLabel(QWidget* parent) : QLabel(parent) { setTextFormat(Qt::PlainText); }

// Zero width lets a layout squeeze the label below its text.
QSize PlaceNameLabel::minimumSizeHint() const { return {0, QLabel::minimumSizeHint().height()}; }

QFont PlaceNameLabel::shownFont() const {
  QFont shown = font();
  const int full = shown.pixelSize();
  const int room = contentsRect().width();
  // A font set in points reports a pixel size of -1 and is left as it is.
  if (full <= 0 || room <= 0) return shown;
  // Rounded up: 15 pixels may shrink to 12, not 11.
  const int least = std::max(1, static_cast<int>(std::ceil(full * 0.75)));
  for (int size = full; size >= least; --size) {
    shown.setPixelSize(size);
    if (QFontMetrics(shown).horizontalAdvance(text()) <= room) return shown;
  }
  shown.setPixelSize(least);
  return shown;
}

int PlaceNameLabel::shownPixelSize() const { return shownFont().pixelSize(); }

QString PlaceNameLabel::shownText() const {
  return QFontMetrics(shownFont()).elidedText(text(), Qt::ElideRight, contentsRect().width());
}

void PlaceNameLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::WindowText));
  painter.setFont(shownFont());
  painter.drawText(contentsRect(), static_cast<int>(alignment()) | Qt::TextSingleLine, shownText());
}

}  // namespace Orvanta
