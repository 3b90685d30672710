/*
 * Gives widgets a pixel-sized font and a text colour, and builds labels that pass through the same
 * styling step. The pixel size matters to ElidedLineLabel, whose shrinking works on pixelSize().
 * The scale is multiplied in once, so a later change of it needs another call to
 * setModuleTextStyle.
 */
#include "app/kit/text/ModuleTextStyle.h"

#include "app/kit/text/ModuleText.h"

#include <algorithm>
#include <cmath>

namespace Orvanta {

void setModuleTextStyle(QWidget* widget, const QColor& colour, double size, QFont::Weight weight, double scale) {
  // Starting from the widget's own font keeps its family and letter spacing.
  QFont font = widget->font();
  // Sizes are the desktop's points, one to a pixel at the default scale.
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(size * scale))));
  font.setWeight(weight);
  widget->setFont(font);
  QPalette colours = widget->palette();
  colours.setColor(QPalette::WindowText, colour);
  // Buttons draw their text with this role and labels with WindowText, so setting both lets one
  // function serve either.
  colours.setColor(QPalette::ButtonText, colour);
  widget->setPalette(colours);
}

void setWindowTextOpacity(QWidget& widget, double opacity) {
  QPalette colours = widget.palette();
  QColor ink = colours.color(QPalette::WindowText);
  // Replaces the alpha instead of multiplying it, so repeated calls do not compound: 0.5 followed
  // by 0.8 gives 0.8.
  ink.setAlphaF(static_cast<float>(opacity));
  colours.setColor(QPalette::WindowText, ink);
  widget.setPalette(colours);
}

namespace {

QLabel* styledModuleText(QLabel* label, const QColor& colour, double size, QFont::Weight weight, double scale) {
  label->setTextFormat(Qt::PlainText);
  setModuleTextStyle(label, colour, size, weight, scale);
  return label;
}

}  // namespace

QLabel* moduleTextLabel(const QString& text, const QColor& colour, double size, QFont::Weight weight, double scale,
                        QWidget* parent) {
  return styledModuleText(new QLabel(text, parent), colour, size, weight, scale);
}

QLabel* elidedModuleTextLabel(const QString& text, const QColor& colour, double size, QFont::Weight weight,
                              double scale, QWidget* parent) {
  return styledModuleText(new ElidedLineLabel(text, parent), colour, size, weight, scale);
}

}  // namespace Orvanta
