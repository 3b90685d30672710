/*
 * Turns off automatic background filling on the viewport and, if set, its content widget.
 */
#include "app/kit/controls/SeeThroughScrollArea.h"

#include <QScrollArea>

namespace Orvanta {

void makeSeeThrough(QScrollArea& area) {
  area.viewport()->setAutoFillBackground(false);
  if (QWidget* content = area.widget()) content->setAutoFillBackground(false);
}

}  // namespace Orvanta
