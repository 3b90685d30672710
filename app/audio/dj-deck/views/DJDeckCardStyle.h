#pragma once
// The card's and panels' shared look: ink at an opacity, a text size before
// the font scale, and a text colour. Main thread.
#include <QColor>
#include <QFont>
#include <QWidget>

#include "app/kit/ControlHover.h"

#include <algorithm>
#include <cmath>

namespace Orvanta {

inline QColor djInk(QColor ink, double opacity) {
  ink.setAlphaF(static_cast<float>(opacity));
  return ink;
}

// Sizes are the desktop's points, one to a pixel at the default scale, as
// the module cards' texts; `tracking` is the space between letters.
inline void setDJFont(QWidget* widget, double size, QFont::Weight weight, double fontScale, double tracking = 0) {
  QFont font = widget->font();
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(size * fontScale))));
  font.setWeight(weight);
  font.setLetterSpacing(QFont::AbsoluteSpacing, tracking * fontScale);
  widget->setFont(font);
}

inline void setDJTextColour(QWidget* widget, const QColor& colour) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, colour);
  palette.setColor(QPalette::ButtonText, colour);
  widget->setPalette(palette);
  // A desktop button draws its own colours, not the palette's: it gets the
  // colour as its title, and its hover follows the ink's brightness.
  if (auto* button = qobject_cast<HoverButton*>(widget)) {
    button->setLightInk(colour.lightnessF() > 0.5);
    button->setTitleColor(colour);
  }
}

}  // namespace Orvanta
