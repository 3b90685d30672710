/*
 * Turns D-Bus signals about sleep, the screen saver and the login session into suspended and
 * resumed calls on one handler. The constructor subscribes on whichever bus is connected; the
 * login session takes one step more, because its object path must come back from logind before its
 * property changes can be followed. Every slot reduces its message to a bool and hands it with its
 * reason to report(), which keeps the set of reasons now in force. The reasons are independent, so
 * sleep can end while the session is still switched out.
 */
#include "app/platform/desktop/SessionActivityEvents.h"

#include <unistd.h>

#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QVariantMap>

namespace Orvanta {

namespace {

const QString login1 = QStringLiteral("org.freedesktop.login1");

// A message without arguments counts as false, so a malformed signal can at most end a reason, not
// start one.
bool firstBool(const QDBusMessage& message) {
  const auto arguments = message.arguments();
  return !arguments.isEmpty() && arguments.front().toBool();
}

}  // namespace

SessionActivityEvents::SessionActivityEvents(Handler handler)
    : SessionActivityEvents(QDBusConnection::systemBus(), QDBusConnection::sessionBus(), std::move(handler)) {}

SessionActivityEvents::SessionActivityEvents(QDBusConnection systemBus, QDBusConnection sessionBus, Handler handler)
    : handler_(std::move(handler)) {
  // Slots take the whole message: QtDBus 6.4 silently refuses some typed
  // signatures.
  if (systemBus.isConnected()) {
    systemBus.connect(login1, QStringLiteral("/org/freedesktop/login1"), QStringLiteral("org.freedesktop.login1.Manager"),
                      QStringLiteral("PrepareForSleep"), this, SLOT(prepareForSleep(QDBusMessage)));
    // Signals carry the session's real path, not the "auto" alias, so it is
    // looked up once, without waiting for logind on the GUI thread.
    QDBusMessage lookup = QDBusMessage::createMethodCall(login1, QStringLiteral("/org/freedesktop/login1"),
                                                         QStringLiteral("org.freedesktop.login1.Manager"),
                                                         QStringLiteral("GetSessionByPID"));
    lookup << static_cast<quint32>(::getpid());
    auto* lookingUp = new QDBusPendingCallWatcher(systemBus.asyncCall(lookup, 2000), this);
    // The connection is captured by value because the answer arrives after the constructor has
    // returned; mutable lets the copy be used for the non-const connect().
    connect(lookingUp, &QDBusPendingCallWatcher::finished, this, [this, systemBus](QDBusPendingCallWatcher* call) mutable {
      const QDBusPendingReply<QDBusObjectPath> session = *call;
      call->deleteLater();
      // Without a session path there is nothing to subscribe to: watchesSession() stays false,
      // while sleep and screen saver signals still arrive.
      if (!session.isValid()) return;
      watchesSession_ = systemBus.connect(login1, session.value().path(), QStringLiteral("org.freedesktop.DBus.Properties"),
                                          QStringLiteral("PropertiesChanged"), this,
                                          SLOT(sessionPropertiesChanged(QDBusMessage)));
    });
  }
  if (sessionBus.isConnected()) {
    // GNOME names its screen saver apart; other desktops use the freedesktop name.
    sessionBus.connect(QString(), QString(), QStringLiteral("org.freedesktop.ScreenSaver"),
                       QStringLiteral("ActiveChanged"), this, SLOT(screenSaverChanged(QDBusMessage)));
    sessionBus.connect(QString(), QString(), QStringLiteral("org.gnome.ScreenSaver"), QStringLiteral("ActiveChanged"),
                       this, SLOT(screenSaverChanged(QDBusMessage)));
  }
}

void SessionActivityEvents::prepareForSleep(const QDBusMessage& message) { report(sleepReason, firstBool(message)); }

void SessionActivityEvents::screenSaverChanged(const QDBusMessage& message) {
  report(screensReason, firstBool(message));
}

void SessionActivityEvents::sessionPropertiesChanged(const QDBusMessage& message) {
  const auto arguments = message.arguments();
  // PropertiesChanged carries the interface name, then a map of changed properties. The same
  // signal serves every interface of the object, hence the check of the name.
  if (arguments.size() < 2 || arguments.at(0).toString() != QStringLiteral("org.freedesktop.login1.Session")) return;
  const auto changed = qdbus_cast<QVariantMap>(arguments.at(1));
  const auto active = changed.find(QStringLiteral("Active"));
  // A change of some other property says nothing about activity, so the last known state stands.
  if (active == changed.end()) return;
  // Inverted: Active going to false means the session is suspended.
  report(sessionReason, !active->toBool());
}

// The set starts empty, so a first false is dropped and a first true is passed on.
void SessionActivityEvents::report(const QString& reason, bool suspended) {
  // Both screen-saver names may announce one change; each reason is told once.
  if (suspended == suspended_.contains(reason)) return;
  if (suspended) {
    suspended_.insert(reason);
  } else {
    suspended_.remove(reason);
  }
  // Runs after the set is updated, so a repeat arriving from inside the handler is already seen as
  // known.
  if (handler_) handler_(reason, suspended);
}

}  // namespace Orvanta
