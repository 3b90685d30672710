/*
 * Funnels four independent sources, Qt's application state, raw X11 events, a D-Bus signal and the
 * picture setting's callback, into one handler that takes no arguments. The handler learns that
 * something may have changed, not what, so it has to look up the pictures itself.
 */
#include "app/shell/lifecycle/DesktopWallpaperWorkspaceEvents.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include "app/platform/desktop/DesktopPictureSettings.h"
#include "app/kit/desktop-panels/X11Atoms.h"

namespace Orvanta {

SystemDesktopWorkspaceEvents::SystemDesktopWorkspaceEvents(std::shared_ptr<DesktopPictureSettings> pictures,
                                                           QDBusConnection systemBus)
    : pictures_(std::move(pictures)) {
  if (qGuiApp) {
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
      // Every state other than active counts, so one departure may report more than once, for
      // instance when passing through inactive to hidden.
      if (state != Qt::ApplicationActive) report();
    });
    // Qt already listens to the root window's property changes.
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>(); x11 && x11->connection()) {
      // The atom is looked up before the filter is installed, so the filter can compare plain
      // numbers for each event.
      currentDesktopAtom_ = internX11Atom(x11->connection(), "_NET_CURRENT_DESKTOP");
      qGuiApp->installNativeEventFilter(this);
    }
  }
  systemBus.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                    QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
                    SLOT(prepareForSleep(QDBusMessage)));
  // The callback holds a bare this, which is why the destructor must clear it: the shared setting
  // may outlive this object.
  if (pictures_) pictures_->setChangedHandler([this] { report(); });
}

SystemDesktopWorkspaceEvents::~SystemDesktopWorkspaceEvents() {
  if (pictures_) pictures_->setChangedHandler({});
  if (qGuiApp) qGuiApp->removeNativeEventFilter(this);
}

void SystemDesktopWorkspaceEvents::setHandler(std::function<void()> occurred) { occurred_ = std::move(occurred); }

bool SystemDesktopWorkspaceEvents::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
  // XCB_ATOM_NONE would match no real property, and other event types must not be cast to an xcb
  // event.
  if (currentDesktopAtom_ == XCB_ATOM_NONE || eventType != "xcb_generic_event_t") return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  // The top bit marks events sent by another client and is masked off: 0x9c becomes 0x1c, which is
  // 28, PropertyNotify.
  if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
  if (static_cast<const xcb_property_notify_event_t*>(message)->atom == currentDesktopAtom_) report();
  // Returning false even after a match lets Qt handle the event as well.
  return false;
}

void SystemDesktopWorkspaceEvents::prepareForSleep(const QDBusMessage& message) {
  const QVariantList arguments = message.arguments();
  // PrepareForSleep(false): the machine woke.
  if (arguments.size() == 1 && !arguments[0].toBool()) report();
}

void SystemDesktopWorkspaceEvents::report() {
  if (occurred_) occurred_();
}

}  // namespace Orvanta
