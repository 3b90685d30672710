/*
 * Binds Escape, within a view and its children, to a callback; while a popup is active the press
 * closes that instead, and leaving takes another press.
 */
#include "app/kit/windows/LeavingEscape.h"

#include <QApplication>
#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

namespace Orvanta {

void installLeavingEscape(QWidget& view, std::function<void()> leave) {
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), &view);
  escape->setContext(Qt::WidgetWithChildrenShortcut);
  QObject::connect(escape, &QShortcut::activated, &view, [leave = std::move(leave)] {
    if (auto* popup = QApplication::activePopupWidget()) {
      popup->close();
      return;
    }
    leave();
  });
}

}  // namespace Orvanta
