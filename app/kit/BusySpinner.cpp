/*
 * Makes a 16 by 16 pixel progress bar whose 0 to 0 range puts Qt's bar in its busy state.
 */
#include "app/kit/BusySpinner.h"

#include <QProgressBar>

namespace Orvanta {

QProgressBar* smallBusySpinner(QWidget* parent) {
  auto* spinner = new QProgressBar(parent);
  spinner->setRange(0, 0);
  spinner->setTextVisible(false);
  spinner->setFixedSize(16, 16);
  return spinner;
}

}  // namespace Orvanta
