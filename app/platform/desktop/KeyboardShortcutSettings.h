#pragma once
// Opens the desktop environment's keyboard-shortcut settings, where the
// user sets up the shortcut that shows the desktop. Each desktop ships its
// own settings program; the desktop is named by XDG_CURRENT_DESKTOP.
//
// Thread: main thread. Fails (false) when the desktop is unknown, its
// settings program is not installed or it cannot be started.
#include <QString>
#include <QStringList>

#include <vector>

namespace Orvanta {

struct KeyboardShortcutSettingsCommand {
  QString program;
  QStringList arguments;
  bool operator==(const KeyboardShortcutSettingsCommand&) const = default;
};

// The programs that open the shortcut settings of `currentDesktop` (the
// value of XDG_CURRENT_DESKTOP: names separated by ":"), best first; empty
// for a desktop without one.
std::vector<KeyboardShortcutSettingsCommand> keyboardShortcutSettingsCommands(const QString& currentDesktop);

// Starts the first of those programs that is installed, detached.
bool openKeyboardShortcutSettings();

}  // namespace Orvanta
