#pragma once
// The file dialog shown as a window of its own, if any.
#include <QApplication>
#include <QFileDialog>

namespace OrvantaTest {

inline QFileDialog* shownFileDialog() {
  for (auto* widget : QApplication::topLevelWidgets()) {
    if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible()) return dialog;
  }
  return nullptr;
}

}  // namespace OrvantaTest
