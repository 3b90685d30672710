/*
 * Keeps the autostart registration entirely in one desktop entry file, with no state in memory.
 * Enabling, disabling and the status query all derive the same path from the environment on each
 * call, so a change made by the user or the session is seen at the next query.
 */
#include "app/platform/desktop/LaunchAtLogin.h"
#include "core/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstdlib>
#include <system_error>

namespace Orvanta {

std::string_view message(LaunchAtLoginError error) {
  switch (error) {
    case LaunchAtLoginError::folderUnavailable: return "The autostart folder could not be created.";
    case LaunchAtLoginError::invalidExecutable: return "The application's location cannot be used to start it.";
    case LaunchAtLoginError::writeFailed: return "The autostart entry could not be written.";
    case LaunchAtLoginError::removeFailed: return "The autostart entry could not be removed.";
  }
  // Reached only by a value outside the enumeration; with no default case, compilers can warn when
  // a new error lacks its text.
  return "The autostart entry could not be written.";
}

namespace LaunchAtLogin {

namespace {

std::filesystem::path configHome() {
  const char* configured = std::getenv("XDG_CONFIG_HOME");
  // A relative value is ignored, as the XDG rules ask, and an empty one fails the same test.
  if (configured && *configured == '/') return configured;
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home ? home : "") / ".config";
}

// The Exec key's quoting: the whole path in double quotes with the four
// reserved characters escaped, then the value's own backslash escaping.
QString quotedExec(const QString& executable) {
  QString quoted;
  for (const QChar c : executable) {
    if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') quoted += u'\\';
    quoted += c;
  }
  quoted = u'"' + quoted + u'"';
  // Must follow the quoting, since it doubles the backslashes added there: /opt/a$b becomes
  // "/opt/a\$b" and then "/opt/a\\$b".
  quoted.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
  return quoted;
}

}  // namespace

std::filesystem::path entryPath() { return configHome() / "autostart" / "com.kestrelwood.Tessarine.desktop"; }

bool isEnabled() {
  const auto path = entryPath();
  std::error_code error;
  // symlink_status does not follow links, so an entry that is a symbolic link counts as not
  // registered.
  if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(path, error))) return false;
  QFile file(QString::fromStdString(path.string()));
  if (!file.open(QIODevice::ReadOnly)) return false;
  for (const auto& rawLine : file.readAll().split('\n')) {
    const QByteArray line = rawLine.trimmed();
    if (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false") return false;
  }
  return true;
}

std::expected<void, LaunchAtLoginError> enable(const QString& executable) {
  // A line break in the path would end the Exec line and let the remainder be read as further
  // keys.
  if (!QFileInfo(executable).isAbsolute() || executable.contains(u'\n') || executable.contains(u'\r')) {
    return std::unexpected(LaunchAtLoginError::invalidExecutable);
  }
  const auto path = entryPath();
  if (!KestrelwoodCore::createDirectories(path.parent_path())) {
    return std::unexpected(LaunchAtLoginError::folderUnavailable);
  }
  // Data goes to a temporary file that replaces the entry only on commit; returning earlier
  // discards it.
  QSaveFile file(QString::fromStdString(path.string()));
  // The umask may leave the entry open to others.
  if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
    return std::unexpected(LaunchAtLoginError::writeFailed);
  }
  // Name, comment and icon as in the installed launcher entry, so the
  // session's autostart list shows the same application.
  const QString entry = QStringLiteral(
                            "[Desktop Entry]\n"
                            "Type=Application\n"
                            "Name=Orvanta\n"
                            "Comment=Modules on the desktop of every screen\n"
                            "Exec=%1\n"
                            "Icon=com.kestrelwood.Tessarine\n"
                            "Terminal=false\n"
                            "X-GNOME-Autostart-enabled=true\n")
                            .arg(quotedExec(executable));
  file.write(entry.toUtf8());
  // Also reports an error from the write above, whose result is not checked there.
  if (!file.commit()) return std::unexpected(LaunchAtLoginError::writeFailed);
  return {};
}

std::expected<void, LaunchAtLoginError> disable() {
  std::error_code error;
  // Removing a file that does not exist sets no error, so disabling twice succeeds.
  std::filesystem::remove(entryPath(), error);
  if (error) return std::unexpected(LaunchAtLoginError::removeFailed);
  return {};
}

}  // namespace LaunchAtLogin

}  // namespace Orvanta
