#pragma once
// What the mock notification server (python-dbusmock's notification_daemon
// template, see PrivateBus) was asked to show.
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>

namespace OrvantaTest {

// The bodies of the Notify calls the mock logged (its GetCalls: a(tsav)), in
// order; none when the mock does not answer.
inline QStringList mockNotifiedBodies(const QDBusConnection& bus) {
  const QDBusMessage reply = bus.call(QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
      QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("GetCalls")));
  QStringList bodies;
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return bodies;
  const auto log = reply.arguments().first().value<QDBusArgument>();
  log.beginArray();
  while (!log.atEnd()) {
    quint64 timestamp = 0;
    QString method;
    QVariantList arguments;
    log.beginStructure();
    log >> timestamp >> method >> arguments;
    log.endStructure();
    if (method == u"Notify" && arguments.size() >= 5) bodies.append(arguments[4].toString());
  }
  log.endArray();
  return bodies;
}

}  // namespace OrvantaTest
