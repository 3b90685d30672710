/*
 * Looks for a tray in two ways, an X11 selection owner and a property read over D-Bus, and reports
 * the first one found after watch() is called. The service watcher, the host signal and the
 * MANAGER message all lead to reportIfAvailable(), which never trusts the event itself but queues
 * a new probe through hostAvailable(). watching_ ties this together: it is set by watch(), cleared
 * by the first probe that succeeds, and makes later triggers and late probe results fall away.
 */
#include "app/shell/status-item/StatusItemHost.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <qcoro/qcorodbuspendingcall.h>

#include <cstdlib>
#include <memory>

#include "app/kit/desktop-panels/X11Atoms.h"

namespace Orvanta {

namespace {

// Null when Qt runs on another platform than X11, such as Wayland; callers take that as "skip the
// X11 side".
xcb_connection_t* x11Connection() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

// The first screen, which matches the "_S0" of the tray selection; null if the server lists none.
xcb_screen_t* defaultScreen(xcb_connection_t* connection) {
  auto iterator = xcb_setup_roots_iterator(xcb_get_setup(connection));
  return iterator.rem > 0 ? iterator.data : nullptr;
}

}  // namespace

StatusItemHostWatcher::StatusItemHostWatcher(QDBusConnection bus, QObject* parent)
    : QObject(parent), bus_(std::move(bus)) {
  // Without a connection both atoms stay XCB_ATOM_NONE, which the tray check and the event filter
  // test before they use them.
  if (auto* connection = x11Connection()) {
    // Qt's screen number is 0 on the servers we run on.
    trayAtom_ = internX11Atom(connection, "_NET_SYSTEM_TRAY_S0");
    managerAtom_ = internX11Atom(connection, "MANAGER");
  }
}

StatusItemHostWatcher::~StatusItemHostWatcher() {
  // The application may already be gone when this runs, hence the check of its instance.
  if (watching_ && QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
}

QCoro::Task<bool> StatusItemHostWatcher::statusNotifierHostRegistered() const {
  // Nothing after the suspension below reads a member, so the object may go away while the call is
  // under way.
  QDBusConnection bus = bus_;
  if (!bus.isConnected()) co_return false;
  auto call = QDBusMessage::createMethodCall(QString::fromLatin1(statusNotifierWatcherService),
                                             QStringLiteral("/StatusNotifierWatcher"),
                                             QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
  call << QString::fromLatin1(statusNotifierWatcherService) << QStringLiteral("IsStatusNotifierHostRegistered");
  // Without a watcher the bus answers at once.
  QDBusPendingCall asking = bus.asyncCall(call, 2000);
  // A timeout after 2000 ms arrives as an error message, so it fails the type test below like any
  // other refusal.
  const QDBusMessage reply = co_await asking;
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) co_return false;
  // Get wraps its result in a D-Bus variant, so the value is unpacked twice before it is a bool.
  co_return reply.arguments().first().value<QDBusVariant>().variant().toBool();
}

QCoro::Task<bool> StatusItemHostWatcher::hostAvailable() const {
  // The X11 check comes first because its answer spares the call over the bus.
  if (xembedTrayPresent()) co_return true;
  auto asking = statusNotifierHostRegistered();
  co_return co_await asking;
}

bool StatusItemHostWatcher::xembedTrayPresent() const {
  auto* connection = x11Connection();
  if (!connection || trayAtom_ == XCB_ATOM_NONE) return false;
  const auto cookie = xcb_get_selection_owner(connection, trayAtom_);
  // xcb hands over a malloc'ed reply that the caller must free; a null one (failed request) counts
  // as no tray.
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
      // Setting the event mask replaces this client's whole mask on the root window, and Qt shares
      // the connection. The present mask is therefore read and extended; writing the new bit alone
      // would cut off events Qt has selected there.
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
  // A host that came while the caller asked announced itself unheard.
  reportIfAvailable();
}

void StatusItemHostWatcher::statusNotifierHostRegistered_() { reportIfAvailable(); }

void StatusItemHostWatcher::reportIfAvailable() {
  if (!watching_) return;
  // The watcher may register before its host: ask again shortly.
  QTimer::singleShot(0, this, [this] { reportWhenAvailable(); });
}

QCoro::Task<> StatusItemHostWatcher::reportWhenAvailable() {
  if (!watching_) co_return;
  // The watcher can be destroyed during the await, so `self` must be tested before any member is
  // read. watching_ is tested again because an overlapping probe may have reported meanwhile.
  const QPointer<StatusItemHostWatcher> self(this);
  auto asking = hostAvailable();
  const bool available = co_await asking;
  if (!self || !watching_ || !available) co_return;
  // Cleared before the signal, so probes still under way end silently and a slot already finds the
  // watch over.
  watching_ = false;
  QCoreApplication::instance()->removeNativeEventFilter(this);
  emit hostAppeared();
}

// Returns false in every case: the filter only listens, and Qt must still handle the event.
bool StatusItemHostWatcher::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
  if (eventType != "xcb_generic_event_t" || managerAtom_ == XCB_ATOM_NONE) return false;
  const auto* event = static_cast<xcb_generic_event_t*>(message);
  // The top bit marks events sent by another client, as MANAGER messages are: 161 & ~0x80 gives
  // 33, XCB_CLIENT_MESSAGE.
  if ((event->response_type & ~0x80) != XCB_CLIENT_MESSAGE) return false;
  const auto* client = reinterpret_cast<const xcb_client_message_event_t*>(event);
  // The second data word of a MANAGER message names the selection that was taken, so managers of
  // other selections are ignored.
  if (client->type == managerAtom_ && client->data.data32[1] == trayAtom_) reportIfAvailable();
  return false;
}

}  // namespace Orvanta
