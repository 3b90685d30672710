/*
 * Builds fonts and single-colour plain-text labels. Both label makers go through
 * styledPlainTextLabel() and differ only in the widget they hand it. The eliding label paints
 * itself from the text, font, palette and alignment set on it, so later changes to those show at
 * the next paint.
 */
#include "app/kit/ModuleText.h"

#include <QLabel>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace Orvanta {

// Starts from the application's default font. 10 points at scale 1 become 12 pixels; the floor of
// 1 keeps a tiny scale from asking for a size Qt rejects.
QFont moduleTextFont(double points, QFont::Weight weight, double fontScale, double tracking) {
  QFont font;
  // Points at the desktop's 96 dpi.
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(points * fontScale * 1.2))));
  font.setWeight(weight);
  if (tracking != 0) font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
  return font;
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

// A minimum width of zero lets a layout squeeze the label below its text's width; the height stays
// the label's own.
QSize ElidedLineLabel::minimumSizeHint() const { return {0, QLabel::minimumSizeHint().height()}; }

void ElidedLineLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::WindowText));
  painter.setFont(font());
  const QRect area = contentsRect();
  painter.drawText(area, static_cast<int>(alignment()) | Qt::TextSingleLine,
                   fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
}

}  // namespace Orvanta
