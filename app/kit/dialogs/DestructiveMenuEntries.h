#pragma once
// Menu entries that delete something: marked on their action and drawn in
// the system red, symbol and title, by the menu's own style, so the entry
// reads as destructive wherever the menu opens.
#include <QString>

class QAbstractButton;
class QAction;
class QMenu;

namespace Orvanta {

// Marks `action` (an entry of `menu`) destructive: its symbol, if it has
// one, is drawn red and the menu draws its title red.
void markDestructive(QMenu& menu, QAction& action, const QString& symbolName = {});
bool isDestructive(const QAction& action);
// A button in the destructive role: its title in the same red.
void markDestructive(QAbstractButton& button);

}  // namespace Orvanta
