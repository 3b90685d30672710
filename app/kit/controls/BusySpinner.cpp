/*
 * Builds a small progress bar without text that runs as a busy indicator; the tinted overload
 * makes the plain one and recolours it through its palette.
 */
#include "app/kit/controls/BusySpinner.h"

#include <QColor>
#include <QPalette>
#include <QProgressBar>

namespace Orvanta {

QProgressBar* smallBusySpinner(QWidget* parent) {
  auto* spinner = new QProgressBar(parent);
  // A minimum and maximum both zero put the bar in its busy state.
  spinner->setRange(0, 0);
  spinner->setTextVisible(false);
  spinner->setFixedSize(16, 16);
  return spinner;
}

QProgressBar* smallBusySpinner(QWidget* parent, const QColor& tint) {
  auto* spinner = smallBusySpinner(parent);
  QPalette colours = spinner->palette();
  colours.setColor(QPalette::Highlight, tint);
  spinner->setPalette(colours);
  return spinner;
}

}  // namespace Orvanta
