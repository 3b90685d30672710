#include "app/kit/ModuleText.h"

#include <QLabel>

#include <algorithm>
#include <cmath>

namespace Orvanta {

QFont moduleTextFont(double points, QFont::Weight weight, double fontScale, double tracking) {
  QFont font;
  // Points at the desktop's 96 dpi.
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(points * fontScale * 1.2))));
  font.setWeight(weight);
  if (tracking != 0) font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
  return font;
}

QLabel* plainTextLabel(const QString& text, const QFont& font, const QColor& colour, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  label->setFont(font);
  QPalette colours = label->palette();
  colours.setColor(QPalette::WindowText, colour);
  label->setPalette(colours);
  return label;
}

}  // namespace Orvanta
