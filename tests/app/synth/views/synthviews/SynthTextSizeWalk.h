#pragma once
// The shown texts under a view that are not at a given size: labels,
// buttons, tabs, pickers and fields, each named by its class and text.
#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabBar>
#include <QWidget>

#include <cmath>
#include <string>
#include <vector>

namespace OrvantaTest {

inline std::vector<std::string> textsNotAtSize(const QWidget& root, double pointSize) {
  std::vector<std::string> off;
  for (const QWidget* widget : root.findChildren<QWidget*>()) {
    if (!widget->isVisibleTo(&root)) continue;
    QString text;
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
      text = label->text();
    } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
      text = button->text();
    } else if (qobject_cast<const QTabBar*>(widget) || qobject_cast<const QComboBox*>(widget) ||
               qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget)) {
      text = widget->accessibleName();
    } else {
      continue;
    }
    if (std::abs(widget->font().pointSizeF() - pointSize) > 1e-6)
      off.push_back(std::string(widget->metaObject()->className()) + " '" + text.toStdString() + "' at " +
                    std::to_string(widget->font().pointSizeF()));
  }
  return off;
}

}  // namespace OrvantaTest
