/*
 * Sets colour, size and weight on a widget while keeping the rest of its own font, such as the
 * family, and of its palette.
 */
#include "app/kit/ModuleTextStyle.h"

#include <algorithm>
#include <cmath>

namespace Orvanta {

void setModuleTextStyle(QWidget* widget, const QColor& colour, double size, QFont::Weight weight, double scale) {
  QFont font = widget->font();
  // Sizes are the desktop's points, one to a pixel at the default scale.
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(size * scale))));
  font.setWeight(weight);
  widget->setFont(font);
  QPalette colours = widget->palette();
  colours.setColor(QPalette::WindowText, colour);
  // Buttons draw their text with ButtonText and labels with WindowText, so setting both lets one
  // call serve either kind.
  colours.setColor(QPalette::ButtonText, colour);
  widget->setPalette(colours);
}

QLabel* moduleTextLabel(const QString& text, const QColor& colour, double size, QFont::Weight weight, double scale,
                        QWidget* parent) {
  auto* label = new QLabel(text, parent);
  // QLabel's default format guesses whether a text is markup; this shows tags as typed.
  label->setTextFormat(Qt::PlainText);
  setModuleTextStyle(label, colour, size, weight, scale);
  return label;
}

}  // namespace Orvanta
