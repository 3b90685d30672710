#pragma once
// What the synthesizer's views share of their look: a widget's text colour.
// Main thread.
#include <QColor>
#include <QWidget>

namespace Orvanta {

inline void setSynthTextColour(QWidget* widget, const QColor& colour) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, colour);
  palette.setColor(QPalette::ButtonText, colour);
  widget->setPalette(palette);
}

}  // namespace Orvanta
