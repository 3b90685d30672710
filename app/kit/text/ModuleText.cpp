#include "app/kit/text/ModuleText.h"

#include <QLabel>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "app/kit/text/ModuleContentStyle.h"

namespace Orvanta {

QFont moduleTextFont(double points, QFont::Weight weight, double fontScale, double tracking) {
  QFont font;
  // A point is a pixel at the desktop's 96 dpi; in pixels, so that an
  // ElidedLineLabel can shrink it.
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(points * fontScale))));
  font.setWeight(weight);
  return tracking != 0 ? withTracking(font, tracking) : font;
}

QLabel* styledPlainTextLabel(QLabel* label, const QString& text, const QFont& font, const QColor& colour) {
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  label->setFont(font);
  QPalette colours = label->palette();
  colours.setColor(QPalette::WindowText, colour);
  label->setPalette(colours);
  return label;
}

QLabel* plainTextLabel(const QString& text, const QFont& font, const QColor& colour, QWidget* parent) {
  return styledPlainTextLabel(new QLabel(parent), text, font, colour);
}

QLabel* elidedPlainTextLabel(const QString& text, const QFont& font, const QColor& colour, QWidget* parent) {
  return styledPlainTextLabel(new ElidedLineLabel(parent), text, font, colour);
}

namespace {

// Marks over capitals (the macron of "Ō", the ring of "Å") rise above the
// font's ascent at small pixel sizes; a label one line tall would cut them.
int riseAboveAscent(const QFont& font, const QString& text) {
  const QFontMetrics metrics(font);
  return std::max(0, -metrics.boundingRect(text).top() - metrics.ascent());
}

}  // namespace

QSize ElidedLineLabel::sizeHint() const {
  return QLabel::sizeHint() + QSize(0, riseAboveAscent(font(), text()));
}

QSize ElidedLineLabel::minimumSizeHint() const {
  return {0, QLabel::minimumSizeHint().height() + riseAboveAscent(font(), text())};
}

QFont ElidedLineLabel::shownFont() const {
  QFont shown = font();
  const int full = shown.pixelSize();
  const int room = contentsRect().width();
  if (smallestScale_ >= 1 || full <= 0 || room <= 0) return shown;
  const int least = std::max(1, static_cast<int>(std::ceil(full * smallestScale_)));
  for (int size = full; size >= least; --size) {
    shown.setPixelSize(size);
    if (QFontMetrics(shown).horizontalAdvance(text()) <= room) return shown;
  }
  shown.setPixelSize(least);
  return shown;
}

QString ElidedLineLabel::shownText() const {
  return QFontMetrics(shownFont()).elidedText(text(), Qt::ElideRight, contentsRect().width());
}

void ElidedLineLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::WindowText));
  const QFont font = shownFont();
  const QString shown = shownText();
  painter.setFont(font);
  // The line's box starts below the raised marks, and they are drawn
  // outside it.
  QRect box = contentsRect();
  if (!(alignment() & Qt::AlignBottom)) box.setTop(box.top() + riseAboveAscent(font, shown));
  painter.drawText(box, static_cast<int>(alignment()) | Qt::TextSingleLine | Qt::TextDontClip, shown);
}

}  // namespace Orvanta
