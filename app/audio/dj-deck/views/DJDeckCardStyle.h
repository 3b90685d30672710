#pragma once
// The card's and panels' shared look: ink at an opacity, a text size before
// the font scale, and a text colour. Main thread.
#include <QColor>
#include <QFont>
#include <QWidget>

namespace Orvanta {

inline QColor djInk(QColor ink, double opacity) {
  ink.setAlphaF(static_cast<float>(opacity));
  return ink;
}

inline void setDJFont(QWidget* widget, double size, QFont::Weight weight, double fontScale) {
  QFont font = widget->font();
  font.setPointSizeF(size * fontScale);
  font.setWeight(weight);
  widget->setFont(font);
}

inline void setDJTextColour(QWidget* widget, const QColor& colour) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, colour);
  palette.setColor(QPalette::ButtonText, colour);
  widget->setPalette(palette);
}

}  // namespace Orvanta
