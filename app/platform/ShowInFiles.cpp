#include "app/platform/ShowInFiles.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>
#include <QString>
#include <QUrl>

#include <system_error>

namespace Orvanta {

void showInFiles(const std::filesystem::path& path) {
  const QUrl url = QUrl::fromLocalFile(QString::fromStdString(path.string()));
  auto bus = QDBusConnection::sessionBus();
  const QString fileManager = QStringLiteral("org.freedesktop.FileManager1");
  if (bus.isConnected() && bus.interface() && bus.interface()->isServiceRegistered(fileManager)) {
    auto call = QDBusMessage::createMethodCall(fileManager, QStringLiteral("/org/freedesktop/FileManager1"),
                                               fileManager, QStringLiteral("ShowItems"));
    call << QStringList{url.toString()} << QString();
    if (bus.send(call)) return;
  }
  std::error_code error;
  const bool folder = std::filesystem::is_directory(path, error);
  const QString shown = QString::fromStdString((folder ? path : path.parent_path()).string());
  // The desktop's own handler for a folder, as a plain argument.
  QProcess::startDetached(QStringLiteral("xdg-open"), {shown});
}

}  // namespace Orvanta
