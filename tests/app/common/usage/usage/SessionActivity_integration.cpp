// Sleep, the screen saver and a switched-out session, from a mock logind on a
// private bus, reach the usage recorder's suspend and resume once each.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "app/platform/desktop/SessionActivityEvents.h"
#include "app/model/reminders/ReminderFixture.h"
#include "app/support/PrivateBus.h"

namespace {

using namespace Orvanta;
using namespace OrvantaTest;

// Drives a SessionActivityEvents object from a python-dbusmock logind that runs on a bus started
// for the test. SetUp brings up bus, connection and mock in that order, then teaches the mock the
// session and the objects the watcher asks about. The test has the mock emit signals through
// emitSignal, which goes through call, and the watcher's callback appends what it hears to a
// vector. Signals arrive only while the event loop runs, so checks wait with processEventsUntil
// before comparing.
const QString mockInterface = QStringLiteral("org.freedesktop.DBus.Mock");
const QString login = QStringLiteral("org.freedesktop.login1");
const QString managerPath = QStringLiteral("/org/freedesktop/login1");
const QString sessionPath = QStringLiteral("/org/freedesktop/login1/session/c1");

// Wraps a value as D-Bus type v, the form in which the signal arguments below are handed to the
// mock.
QVariant variant(const QVariant& value) { return QVariant::fromValue(QDBusVariant(value)); }

class SessionActivity : public ::testing::Test {
 protected:
  void SetUp() override {
    ORVANTA_REQUIRE_PRIVATE_BUS_TOOLS()
    const QString address = bus.start();
    ASSERT_FALSE(address.isEmpty()) << "the private bus did not start";
    connection = QDBusConnection::connectToBus(address, connectionName);
    ASSERT_TRUE(connection.isConnected());
    ASSERT_TRUE(bus.startMock({QStringLiteral("--template"), QStringLiteral("logind")}));
    // The mock's process may be running before it owns its name, and a call made earlier would get
    // an error reply.
    ASSERT_TRUE(processEventsUntil([&] { return connection.interface()->isServiceRegistered(login).value(); }, 10000));
    // The id c1 must agree with the end of sessionPath. The user id is an unsigned literal because
    // QtDBus sends it as type u, where a plain 1000 would go out as i.
    call(managerPath, QStringLiteral("AddSession"),
         {QStringLiteral("c1"), QStringLiteral("seat0"), 1000u, QStringLiteral("user"), true});
    // Whatever process id is asked for, the answer is sessionPath, so the test process counts as
    // part of session c1.
    call(managerPath, QStringLiteral("AddMethod"),
         {QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("GetSessionByPID"), QStringLiteral("u"),
          QStringLiteral("o"), QStringLiteral("ret = dbus.ObjectPath('%1')").arg(sessionPath)});
    // The mock can emit only from an object it has. This one needs no properties or methods, and
    // it sits on the login1 service because call addresses nothing else.
    call(managerPath, QStringLiteral("AddObject"),
         {QStringLiteral("/org/freedesktop/ScreenSaver"), QStringLiteral("org.freedesktop.ScreenSaver"),
          QVariant::fromValue(QVariantMap{}), QVariant::fromValue(QVariantList{})});
  }
  // Qt keeps connections by name for the whole process, so the name is released for the next
  // SetUp.
  void TearDown() override { QDBusConnection::disconnectFromBus(connectionName); }

  // Blocks until the mock replies. A failed assertion leaves only this helper, not its caller, but
  // still marks the test as failed.
  void call(const QString& path, const QString& method, const QVariantList& arguments) {
    auto message = QDBusMessage::createMethodCall(login, path, mockInterface, method);
    message.setArguments(arguments);
    const QDBusMessage reply = connection.call(message);
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << method.toStdString() << ": "
                                                        << reply.errorMessage().toStdString();
  }
  // The reply says that the mock has emitted the signal, not that the watcher has handled it.
  void emitSignal(const QString& path, const QString& interface, const QString& name, const QString& signature,
                  const QVariantList& arguments) {
    call(path, QStringLiteral("EmitSignal"), {interface, name, signature, QVariant::fromValue(arguments)});
  }

  PrivateBus bus;
  const QString connectionName = QStringLiteral("session-activity");
  // QDBusConnection has no default constructor, so an unconnected one stands here until SetUp
  // assigns the real one. Declared after bus, it is destroyed first.
  QDBusConnection connection{QString()};
};

TEST_F(SessionActivity, EachReasonIsSuspendedAndResumedOnce) {
  std::vector<std::pair<QString, bool>> reported;
  // One connection fills both parameters, so all signals come from the same mock.
  SessionActivityEvents events(connection, connection,
                               [&](const QString& reason, bool suspended) { reported.emplace_back(reason, suspended); });
  // Until the session is known, a change of its Active property could go by unheard.
  ASSERT_TRUE(processEventsUntil([&] { return events.watchesSession(); }, 5000)) << "the session was not looked up";
  const auto sleep = [&](bool goingToSleep) {
    emitSignal(managerPath, QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"),
               QStringLiteral("b"), {variant(goingToSleep)});
  };
  const auto screenSaver = [&](bool active) {
    emitSignal(QStringLiteral("/org/freedesktop/ScreenSaver"), QStringLiteral("org.freedesktop.ScreenSaver"),
               QStringLiteral("ActiveChanged"), QStringLiteral("b"), {variant(active)});
  };
  // The three arguments are the interface, its changed properties and the names of invalidated
  // ones. Active false is expected as suspended true.
  const auto sessionActive = [&](bool active) {
    const QVariantList arguments{variant(QStringLiteral("org.freedesktop.login1.Session")),
                                 variant(QVariant::fromValue(QVariantMap{{QStringLiteral("Active"), active}})),
                                 variant(QStringList{})};
    emitSignal(sessionPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"),
               QStringLiteral("sa{sv}as"), arguments);
  };

  // The reasons overlap: sleep ends while screens and session are still suspended, and is reported
  // all the same. Seven signals go out and six changes are expected.
  sleep(true);
  sleep(true);  // told once
  screenSaver(true);
  sessionActive(false);
  sleep(false);
  screenSaver(false);
  sessionActive(true);
  const std::vector<std::pair<QString, bool>> expected{
      {QStringLiteral("sleep"), true},    {QStringLiteral("screens"), true}, {QStringLiteral("session"), true},
      {QStringLiteral("sleep"), false},   {QStringLiteral("screens"), false},
      {QStringLiteral("session"), false},
  };
  ASSERT_TRUE(processEventsUntil([&] { return reported.size() >= expected.size(); }, 5000))
      << "only " << reported.size() << " changes arrived";
  // Gives a surplus report time to arrive, which the wait for six entries alone would miss.
  processEventsFor(200);
  EXPECT_EQ(reported, expected);
}

}  // namespace
