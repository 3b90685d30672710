#include "app/kit/hover/LinkButton.h"

#include <QPalette>

#include "app/kit/hover/ControlHover.h"
#include "app/kit/symbols/PaletteSymbols.h"

namespace Orvanta {

// Drawn by the hover button rather than a style sheet, which would keep the
// font it was made with when the text size changes.
HoverButton* linkButton(const QString& title, QWidget* parent) {
  auto* button = new HoverButton(title, parent);
  button->setCursor(Qt::PointingHandCursor);
  followPalette(*button, [button] {
    button->setLightInk(button->palette().color(QPalette::Window).lightnessF() < 0.5);
    button->setTitleColor(button->palette().color(QPalette::Link));
  });
  return button;
}

}  // namespace Orvanta
