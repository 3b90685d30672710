/*
 * Marks menu actions and buttons with a dynamic property and colours them red. A marked button
 * gets its red through its own palette at once, while a marked action turns its menu over to a
 * shared proxy style, which looks the property up again at each paint. One style object serves
 * every marked menu.
 */
#include "app/kit/dialogs/DestructiveMenuEntries.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>

#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/symbols/SymbolIcons.h"

namespace Orvanta {

namespace {

const char* const destructiveProperty = "orvantaDestructive";

// The application's menu look, with the titles of marked entries in red
// while they are not highlighted (a highlighted entry keeps the
// highlight's text colour, readable on it).
class DestructiveMenuStyle final : public QProxyStyle {
 public:
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override {
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    const auto* menu = qobject_cast<const QMenu*>(widget);
    if (element == CE_MenuItem && item && menu && !(item->state & State_Selected)) {
      // The style option carries no action, so the entry is found by its position in the menu.
      if (const QAction* action = menu->actionAt(item->rect.center()); action && isDestructive(*action)) {
        QStyleOptionMenuItem red = *item;
        for (const auto role : {QPalette::Text, QPalette::ButtonText, QPalette::WindowText}) {
          red.palette.setColor(role, systemRed());
        }
        // The copy differs in palette only, so layout and state still come from the base style.
        QProxyStyle::drawControl(element, &red, painter, widget);
        return;
      }
    }
    QProxyStyle::drawControl(element, option, painter, widget);
  }
};

QStyle* destructiveMenuStyle() {
  // setStyle() takes no ownership, so the application object owns the style. The QPointer turns
  // null when that goes, and a later call makes a new one instead of returning a dangling pointer.
  static QPointer<DestructiveMenuStyle> style;
  if (!style) {
    style = new DestructiveMenuStyle;
    style->setParent(qApp);
  }
  return style;
}

}  // namespace

void markDestructive(QMenu& menu, QAction& action, const QString& symbolName) {
  action.setProperty(destructiveProperty, true);
  if (!symbolName.isEmpty()) action.setIcon(symbolIcon(symbolName, systemRed()));
  if (menu.style() != destructiveMenuStyle()) menu.setStyle(destructiveMenuStyle());
}

bool isDestructive(const QAction& action) { return action.property(destructiveProperty).toBool(); }

void markDestructive(QAbstractButton& button) {
  button.setProperty(destructiveProperty, true);
  QPalette colours = button.palette();
  colours.setColor(QPalette::ButtonText, systemRed());
  button.setPalette(colours);
}

}  // namespace Orvanta
