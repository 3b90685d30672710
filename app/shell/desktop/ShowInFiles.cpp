/*
 * Shows a path in the file manager, over the session bus where a file manager answers there, else
 * by opening a folder.
 */
#include "app/shell/desktop/ShowInFiles.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QString>
#include <QUrl>

#include <system_error>

namespace Orvanta {

void showInFiles(const std::filesystem::path& path) {
  const QUrl url = QUrl::fromLocalFile(QString::fromStdString(path.string()));
  const QString service = QStringLiteral("org.freedesktop.FileManager1");
  auto bus = QDBusConnection::sessionBus();
  if (bus.isConnected() && bus.interface() && bus.interface()->isServiceRegistered(service)) {
    auto call = QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/FileManager1"), service,
                                               QStringLiteral("ShowItems"));
    call << QStringList{url.toString()} << QString();
    // True means only that the message was queued; no reply is awaited.
    if (bus.send(call)) return;
  }
  std::error_code error;
  // With the error code a missing path does not throw but counts as no folder, so its parent is
  // opened.
  const bool folder = std::filesystem::is_directory(path, error);
  QDesktopServices::openUrl(folder ? url : QUrl::fromLocalFile(QString::fromStdString(path.parent_path().string())));
}

}  // namespace Orvanta
