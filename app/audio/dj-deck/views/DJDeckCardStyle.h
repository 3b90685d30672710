#pragma once
// The card's and panels' shared look: ink at an opacity, a text size before
// the font scale, a text colour and a label's symbol. Main thread.
#include <QColor>
#include <QFont>
#include <QLabel>
#include <QString>
#include <QWidget>

#include "app/kit/hover/ControlHover.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/symbols/SymbolIcons.h"

#include <algorithm>
#include <cmath>

namespace Orvanta {

inline QColor djInk(QColor ink, double opacity) {
  ink.setAlphaF(static_cast<float>(opacity));
  return ink;
}

// A length in the desktop's points, one to a pixel at the default scale,
// in whole pixels, at least one.
inline int djPixels(double size, double fontScale) {
  return std::max(1, static_cast<int>(std::lround(size * fontScale)));
}

// `tracking` is the space between letters.
inline void setDJFont(QWidget* widget, double size, QFont::Weight weight, double fontScale, double tracking = 0) {
  widget->setFont(withTracking(fixedFont(size * fontScale, weight), tracking * fontScale));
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

// What a label's symbol was last drawn as: the card refreshes often while a
// deck plays, and a symbol is drawn again only when it changes.
struct DJDrawnSymbol {
  QString name;
  QColor ink;
  int size = 0;
};

// Shows the symbol `size` pixels square in the label unless `drawn` says it
// already does; true where it drew.
inline bool setDJSymbol(QLabel* label, DJDrawnSymbol& drawn, const QString& name, const QColor& ink, int size,
                        QFont::Weight weight) {
  if (name == drawn.name && ink == drawn.ink && size == drawn.size) return false;
  drawn = {name, ink, size};
  label->setPixmap(symbolIcon(name, ink, size, weight).pixmap(size, size));
  return true;
}

}  // namespace Orvanta
