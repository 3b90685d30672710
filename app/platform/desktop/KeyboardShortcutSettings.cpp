/*
 * Turns the desktop names in XDG_CURRENT_DESKTOP into an ordered list of settings programs, then
 * tries them until one starts. Building the list touches nothing on the system; only the opening
 * step looks for installed programs.
 */
#include "app/platform/desktop/KeyboardShortcutSettings.h"

#include <QStandardPaths>

#include "app/platform/runtime/SoftwareRasteriser.h"

namespace Orvanta {

std::vector<KeyboardShortcutSettingsCommand> keyboardShortcutSettingsCommands(const QString& currentDesktop) {
  std::vector<KeyboardShortcutSettingsCommand> commands;
  // Skips a command already listed: "GNOME:Unity" names the same program twice, and it should be
  // tried once.
  const auto add = [&commands](QString program, QStringList arguments) {
    KeyboardShortcutSettingsCommand command{std::move(program), std::move(arguments)};
    for (const auto& known : commands) {
      if (known == command) return;
    }
    commands.push_back(std::move(command));
  };
  for (const auto& name : currentDesktop.split(u':', Qt::SkipEmptyParts)) {
    const QString desktop = name.trimmed().toLower();
    if (desktop == u"gnome" || desktop == u"unity" || desktop == u"budgie" || desktop == u"pantheon") {
      add(QStringLiteral("gnome-control-center"), {QStringLiteral("keyboard")});
    } else if (desktop == u"kde") {
      // Both program names are listed because an installation may have only one; the unsuffixed
      // one is preferred.
      add(QStringLiteral("systemsettings"), {QStringLiteral("kcm_keys")});
      add(QStringLiteral("systemsettings5"), {QStringLiteral("kcm_keys")});
    } else if (desktop == u"xfce") {
      add(QStringLiteral("xfce4-keyboard-settings"), {});
    } else if (desktop == u"x-cinnamon" || desktop == u"cinnamon") {
      add(QStringLiteral("cinnamon-settings"), {QStringLiteral("keyboard")});
    } else if (desktop == u"mate") {
      add(QStringLiteral("mate-keybinding-properties"), {});
    } else if (desktop == u"lxqt") {
      add(QStringLiteral("lxqt-config-globalkeyshortcuts"), {});
    }
  }
  return commands;
}

bool openKeyboardShortcutSettings() {
  const QString desktop = qEnvironmentVariable("XDG_CURRENT_DESKTOP");
  for (const auto& command : keyboardShortcutSettingsCommands(desktop)) {
    // Started by its full path: the program is looked up once, here.
    const QString path = QStandardPaths::findExecutable(command.program);
    if (path.isEmpty()) continue;
    // A program that is found but fails to start does not end the search; the next one gets its
    // turn.
    if (startDetachedChild(path, command.arguments)) return true;
  }
  return false;
}

}  // namespace Orvanta
