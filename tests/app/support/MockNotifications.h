#pragma once
// What the mock notification server (python-dbusmock's notification_daemon
// template, see PrivateBus) was asked to show.
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QStringList>
#include <QVariantList>

#include <optional>

namespace OrvantaTest {

struct MockCall {
  QString method;
  QVariantList arguments;
};

// The calls the mock has logged, from its GetCalls: a(tsav); none when the
// mock does not answer.
inline std::optional<QList<MockCall>> loggedCalls(const QDBusConnection& bus) {
  const QDBusMessage reply = bus.call(QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
      QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("GetCalls")));
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
  const auto log = reply.arguments().first().value<QDBusArgument>();
  QList<MockCall> calls;
  log.beginArray();
  while (!log.atEnd()) {
    quint64 timestamp = 0;
    MockCall call;
    log.beginStructure();
    log >> timestamp >> call.method >> call.arguments;
    log.endStructure();
    calls.append(call);
  }
  log.endArray();
  return calls;
}

inline QList<MockCall> notifyCalls(const QList<MockCall>& calls) {
  QList<MockCall> notifies;
  for (const auto& call : calls) {
    if (call.method == u"Notify") notifies.append(call);
  }
  return notifies;
}

// The bodies of the Notify calls the mock logged, in order.
inline QStringList mockNotifiedBodies(const QDBusConnection& bus) {
  QStringList bodies;
  for (const auto& call : notifyCalls(loggedCalls(bus).value_or(QList<MockCall>{}))) {
    if (call.arguments.size() >= 5) bodies.append(call.arguments[4].toString());
  }
  return bodies;
}

}  // namespace OrvantaTest
