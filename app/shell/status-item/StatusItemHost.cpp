#include "app/shell/status-item/StatusItemHost.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QTimer>

#include <cstdlib>
#include <memory>

#include "app/shell/desktop/X11Atoms.h"

namespace Orvanta {

namespace {

xcb_connection_t* x11Connection() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

xcb_screen_t* defaultScreen(xcb_connection_t* connection) {
  auto iterator = xcb_setup_roots_iterator(xcb_get_setup(connection));
  return iterator.rem > 0 ? iterator.data : nullptr;
}

}  // namespace

StatusItemHostWatcher::StatusItemHostWatcher(QDBusConnection bus, QObject* parent)
    : QObject(parent), bus_(std::move(bus)) {
  if (auto* connection = x11Connection()) {
    // Qt's screen number is 0 on the servers we run on.
    trayAtom_ = internX11Atom(connection, "_NET_SYSTEM_TRAY_S0");
    managerAtom_ = internX11Atom(connection, "MANAGER");
  }
}

StatusItemHostWatcher::~StatusItemHostWatcher() {
  if (watching_ && QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool StatusItemHostWatcher::statusNotifierHostRegistered() const {
  if (!bus_.isConnected()) return false;
  auto call = QDBusMessage::createMethodCall(QString::fromLatin1(statusNotifierWatcherService),
                                             QStringLiteral("/StatusNotifierWatcher"),
                                             QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
  call << QString::fromLatin1(statusNotifierWatcherService) << QStringLiteral("IsStatusNotifierHostRegistered");
  // A short wait: without a watcher the bus answers at once.
  const auto reply = bus_.call(call, QDBus::Block, 2000);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return false;
  return reply.arguments().first().value<QDBusVariant>().variant().toBool();
}

bool StatusItemHostWatcher::xembedTrayPresent() const {
  auto* connection = x11Connection();
  if (!connection || trayAtom_ == XCB_ATOM_NONE) return false;
  const auto cookie = xcb_get_selection_owner(connection, trayAtom_);
  std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> reply(
      xcb_get_selection_owner_reply(connection, cookie, nullptr), &std::free);
  return reply && reply->owner != XCB_WINDOW_NONE;
}

void StatusItemHostWatcher::watch() {
  if (watching_) return;
  watching_ = true;
  if (bus_.isConnected()) {
    serviceWatcher_ = new QDBusServiceWatcher(QString::fromLatin1(statusNotifierWatcherService), bus_,
                                              QDBusServiceWatcher::WatchForRegistration, this);
    connect(serviceWatcher_, &QDBusServiceWatcher::serviceRegistered, this, &StatusItemHostWatcher::reportIfAvailable);
    bus_.connect(QString(), QStringLiteral("/StatusNotifierWatcher"),
                 QString::fromLatin1(statusNotifierWatcherService), QStringLiteral("StatusNotifierHostRegistered"),
                 this, SLOT(statusNotifierHostRegistered_()));
  }
  if (auto* connection = x11Connection()) {
    // A new tray announces itself with a MANAGER message to the root window,
    // which reaches clients that listen for structure changes there.
    if (auto* screen = defaultScreen(connection)) {
      const auto cookie = xcb_get_window_attributes(connection, screen->root);
      std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
          xcb_get_window_attributes_reply(connection, cookie, nullptr), &std::free);
      const std::uint32_t mask =
          (attributes ? attributes->your_event_mask : 0u) | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
      xcb_change_window_attributes(connection, screen->root, XCB_CW_EVENT_MASK, &mask);
      xcb_flush(connection);
    }
    QCoreApplication::instance()->installNativeEventFilter(this);
  }
}

void StatusItemHostWatcher::statusNotifierHostRegistered_() { reportIfAvailable(); }

void StatusItemHostWatcher::reportIfAvailable() {
  if (!watching_) return;
  // The watcher may register before its host: ask again shortly.
  QTimer::singleShot(0, this, [this] {
    if (!watching_ || !hostAvailable()) return;
    watching_ = false;
    QCoreApplication::instance()->removeNativeEventFilter(this);
    emit hostAppeared();
  });
}

bool StatusItemHostWatcher::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
  if (eventType != "xcb_generic_event_t" || managerAtom_ == XCB_ATOM_NONE) return false;
  const auto* event = static_cast<xcb_generic_event_t*>(message);
  if ((event->response_type & ~0x80) != XCB_CLIENT_MESSAGE) return false;
  const auto* client = reinterpret_cast<const xcb_client_message_event_t*>(event);
  if (client->type == managerAtom_ && client->data.data32[1] == trayAtom_) reportIfAvailable();
  return false;
}

}  // namespace Orvanta
