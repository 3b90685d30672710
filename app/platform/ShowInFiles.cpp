/*
 * Shows an item or opens a folder in the desktop's file manager over the session bus. When no such
 * service is registered, or the message cannot be sent, the folder goes to xdg-open instead.
 */
#include "app/platform/ShowInFiles.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>
#include <QString>
#include <QUrl>

#include <system_error>

namespace Orvanta {

namespace {

// FileManager1's `method` with the one item, else the folder through the
// desktop's own handler, as a plain argument.
void callFileManager(const QString& method, const std::filesystem::path& item, const std::filesystem::path& folder) {
  auto bus = QDBusConnection::sessionBus();
  const QString fileManager = QStringLiteral("org.freedesktop.FileManager1");
  if (bus.isConnected() && bus.interface() && bus.interface()->isServiceRegistered(fileManager)) {
    auto call = QDBusMessage::createMethodCall(fileManager, QStringLiteral("/org/freedesktop/FileManager1"),
                                               fileManager, method);
    call << QStringList{QUrl::fromLocalFile(QString::fromStdString(item.string())).toString()} << QString();
    // Sending does not wait for a reply, so an error the file manager answers with does not lead
    // to xdg-open.
    if (bus.send(call)) return;
  }
  QProcess::startDetached(QStringLiteral("xdg-open"), {QString::fromStdString(folder.string())});
}

}  // namespace

void showInFiles(const std::filesystem::path& path) {
  std::error_code error;
  // With the error code nothing throws; a path that does not exist counts as no folder, so
  // /a/b.wav falls back to /a.
  const bool folder = std::filesystem::is_directory(path, error);
  callFileManager(QStringLiteral("ShowItems"), path, folder ? path : path.parent_path());
}

void openInFiles(const std::filesystem::path& folder) { callFileManager(QStringLiteral("ShowFolders"), folder, folder); }

}  // namespace Orvanta
