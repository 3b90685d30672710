/*
 * Asks a running file manager over the session bus to show items or folders, and starts xdg-open
 * when that is not possible. The three file manager entry points differ only in the method, the
 * items and the fallback folder they give callFileManager(), a coroutine whose task they drop, so
 * they return without learning the outcome. Opening a file in its default application skips the
 * bus.
 */
#include "app/platform/desktop/ShowInFiles.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusReply>
#include <QString>
#include <QUrl>
#include <qcoro/qcorodbuspendingcall.h>
#include <qcoro/qcorotask.h>

#include <system_error>
#include <vector>

#include "app/platform/runtime/SoftwareRasteriser.h"

namespace Orvanta {

namespace {

constexpr int fileManagerAskMilliseconds = 2000;

// FileManager1's `method` with the items, else the folder through the
// desktop's own handler, as a plain argument. The bus is asked without
// waiting: a busy bus would hold the click for its whole timeout.
QCoro::Task<> callFileManager(QString method, std::vector<std::filesystem::path> items, std::filesystem::path folder) {
  // The parameters are taken by value because the coroutine goes on after its caller has returned.
  auto bus = QDBusConnection::sessionBus();
  const QString fileManager = QStringLiteral("org.freedesktop.FileManager1");
  if (bus.isConnected()) {
    auto owner = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                                QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    owner << fileManager;
    QDBusPendingCall asking = bus.asyncCall(owner, fileManagerAskMilliseconds);
    const QDBusReply<bool> running = co_await asking;
    // Only a file manager that already owns the name is called. One that is installed but not
    // running, an error and a timeout all lead to xdg-open.
    if (running.isValid() && running.value()) {
      auto call = QDBusMessage::createMethodCall(fileManager, QStringLiteral("/org/freedesktop/FileManager1"),
                                                 fileManager, method);
      QStringList uris;
      for (const auto& item : items) uris << QUrl::fromLocalFile(QString::fromStdString(item.string())).toString();
      call << uris << QString();
      // True means the message was queued, not that the file manager obeyed: an error it answers
      // with later does not bring the fallback.
      if (bus.send(call)) co_return;
    }
  }
  startDetachedChild(QStringLiteral("xdg-open"), {QString::fromStdString(folder.string())});
}

}  // namespace

void showInFiles(const std::filesystem::path& path) {
  std::error_code error;
  const bool folder = std::filesystem::is_directory(path, error);
  callFileManager(QStringLiteral("ShowItems"), {path}, folder ? path : path.parent_path());
}

void showItemsInFiles(const std::vector<std::filesystem::path>& items) {
  if (items.empty()) return;
  if (items.size() == 1) {
    showInFiles(items.front());
    return;
  }
  // The fallback can open one folder only, so the first item's parent stands for all of them.
  callFileManager(QStringLiteral("ShowItems"), items, items.front().parent_path());
}

void openInFiles(const std::filesystem::path& folder) { callFileManager(QStringLiteral("ShowFolders"), {folder}, folder); }

void openWithDefaultApplication(const std::filesystem::path& file) {
  startDetachedChild(QStringLiteral("xdg-open"), {QString::fromStdString(file.string())});
}

}  // namespace Orvanta
