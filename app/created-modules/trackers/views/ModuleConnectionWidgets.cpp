/*
 * Makes push buttons with an object name, and empties layouts recursively so that views can refill
 * them.
 */
#include "app/created-modules/trackers/views/ModuleConnectionWidgets.h"

#include <QWidget>

namespace Orvanta {

QPushButton* moduleNamedButton(const QString& text, const QString& name, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(name);
  button->setAutoDefault(false);
  return button;
}

void clearModuleColumn(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* widget = item->widget()) {
      widget->hide();
      widget->setParent(nullptr);
      widget->deleteLater();
    } else if (QLayout* nested = item->layout()) {
      clearModuleColumn(nested);
    }
    // takeAt handed the item over, so it is freed here; a nested layout is its own item.
    delete item;
  }
}

}  // namespace Orvanta
