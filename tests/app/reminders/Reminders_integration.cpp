// Reminders delivered to a mock notification server on a private session
// bus: a reminder scheduled twice under one identifier arrives once, with
// the newer request's text.
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/support/TestProcesses.h"

#include <cstdlib>
#include <string_view>

#include "app/platform/ReminderNotificationService.h"
#include "app/reminders/ReminderFixture.h"

namespace {

using namespace Orvanta;
using namespace OrvantaTest;

// An absolute path, used for the probe and for the server alike, so the interpreter that was
// checked for dbusmock is the one that runs it.
const QString python = QStringLiteral("/usr/bin/python3");
const QString notificationsName = QStringLiteral("org.freedesktop.Notifications");
const QString notificationsPath = QStringLiteral("/org/freedesktop/Notifications");



// Tries the import in a separate interpreter. A missing interpreter, a crash, a nonzero exit code
// or a run of more than ten seconds all count as not installed.
bool dbusmockIsInstalled() {
  if (!QFile::exists(python)) return false;
  QProcess probe;
  probe.start(python, {QStringLiteral("-c"), QStringLiteral("import dbusmock")});
  return probe.waitForFinished(10000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
}

struct MockCall {
  QString method;
  QVariantList arguments;
};

// The calls the mock has logged, from its GetCalls: a(tsav).
std::optional<QList<MockCall>> loggedCalls(const QDBusConnection& bus) {
  // Blocks until the reply comes. An error reply or one without arguments gives nullopt, which
  // keeps a failed query apart from an empty log.
  const QDBusMessage reply = bus.call(QDBusMessage::createMethodCall(
      notificationsName, notificationsPath, QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("GetCalls")));
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
  // The const matters: on a non-const QDBusArgument, beginStructure() picks the overload that
  // writes instead of the one that reads.
  const auto log = reply.arguments().first().value<QDBusArgument>();
  QList<MockCall> calls;
  log.beginArray();
  while (!log.atEnd()) {
    quint64 timestamp = 0;
    MockCall call;
    log.beginStructure();
    // Fields have to be read in the order of the signature, so the timestamp is taken out although
    // nothing uses it.
    log >> timestamp >> call.method >> call.arguments;
    log.endStructure();
    calls.append(call);
  }
  log.endArray();
  return calls;
}

QList<MockCall> notifyCalls(const QList<MockCall>& calls) {
  QList<MockCall> notifies;
  for (const auto& call : calls) {
    if (call.method == u"Notify") notifies.append(call);
  }
  return notifies;
}

TEST(ReminderNotificationDelivery, ARescheduledReminderReachesTheServerOnceWithTheNewestText) {
  const QString dbusDaemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
  if (dbusDaemon.isEmpty() || !dbusmockIsInstalled()) {
    if (runsInCI()) FAIL() << "dbus-daemon and python3-dbusmock are required under CI";
    GTEST_SKIP() << "dbus-daemon or python3-dbusmock is not installed";
  }

  // A session bus without service files, so that nothing real is started.
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  const QString config = root.filePath(QStringLiteral("bus.conf"));
  {
    // The file is closed at the end of this block, which flushes the configuration before the
    // daemon reads it.
    QFile file(config);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(privateSessionBusConfig(root.filePath(QStringLiteral("bus"))));
  }
  // Declared ahead of the mock server and the connection, so it is destroyed after both.
  ChildProcess daemon;
  // --nofork keeps the bus in the process started here, and --print-address=1 sends its address to
  // standard output, where readLine picks it up.
  daemon.process.start(dbusDaemon, {QStringLiteral("--nofork"), QStringLiteral("--config-file=") + config,
                                    QStringLiteral("--print-address=1")});
  ASSERT_TRUE(daemon.process.waitForStarted(5000));
  ASSERT_TRUE(daemon.process.waitForReadyRead(5000)) << "the bus printed no address";
  const QString address = QString::fromUtf8(daemon.process.readLine().trimmed());
  ::setenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8().constData(), 1);

  ChildProcess server;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
  server.process.setProcessEnvironment(environment);
  // Passes the mock's error output on to the test's own, so a Python traceback is seen when the
  // server fails to start.
  server.process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  server.process.start(python, {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--template"),
                                QStringLiteral("notification_daemon")});
  ASSERT_TRUE(server.process.waitForStarted(5000));

  const QString connectionName = QStringLiteral("reminders-integration");
  // Qt keeps a named connection until it is disconnected by name. The destructor does that on
  // every way out, including an ASSERT that returns early, and runs after bus and service are gone
  // because it is declared before them.
  struct Disconnect {
    QString name;
    ~Disconnect() { QDBusConnection::disconnectFromBus(name); }
  } disconnect{connectionName};
  const QDBusConnection bus = QDBusConnection::connectToBus(address, connectionName);
  ASSERT_TRUE(bus.isConnected());
  // A started process has not yet claimed its bus name, so the test polls for the name before it
  // schedules anything.
  ASSERT_TRUE(processEventsUntil([&] { return bus.interface()->isServiceRegistered(notificationsName).value(); },
                                 10000))
      << "the mock notification server did not take its name";

  ReminderNotificationService service(bus);
  const QString identifier = QStringLiteral("tessarine.todo.") + QUuid::createUuid().toString(QUuid::WithoutBraces);
  const QDateTime due = QDateTime::currentDateTimeUtc().addSecs(1);
  auto first = service.schedule(identifier, QStringLiteral("TO DO reminder"), QStringLiteral("Old text"), due);
  // Same identifier, title and due time; only the text differs, so the text that arrives tells
  // which request was kept. The call is made before the first result is awaited.
  auto second = service.schedule(identifier, QStringLiteral("TO DO reminder"), QStringLiteral("Water plants"), due);
  const auto firstResult = finish(first, 5000);
  const auto secondResult = finish(second, 5000);
  // Being replaced is no error: the first request reports success too.
  EXPECT_TRUE(firstResult.has_value());
  ASSERT_TRUE(secondResult.has_value());
  EXPECT_TRUE(service.hasPendingReminder(identifier));

  // Refreshed on each poll; a failed query counts as not yet delivered.
  std::optional<QList<MockCall>> calls;
  ASSERT_TRUE(processEventsUntil(
      [&] {
        calls = loggedCalls(bus);
        return calls && !notifyCalls(*calls).isEmpty();
      },
      5000))
      << "no Notify reached the server";
  // A Notify that arrived ahead of its time could end the wait before due, and this would catch
  // it.
  EXPECT_GE(QDateTime::currentDateTimeUtc(), due);
  EXPECT_FALSE(service.hasPendingReminder(identifier));

  // Long enough for a second delivery of the superseded request to show.
  processEventsFor(1500);
  // The earlier list stops at the first delivery, so the log is fetched again after the wait.
  calls = loggedCalls(bus);
  ASSERT_TRUE(calls);
  const auto notifies = notifyCalls(*calls);
  ASSERT_EQ(notifies.size(), 1);
  const QVariantList& arguments = notifies.first().arguments;
  // Notify takes the application name, replaced id, icon, summary and body in that order, so index
  // 3 is the title and index 4 the text.
  ASSERT_GE(arguments.size(), 5);
  EXPECT_EQ(arguments[3].toString(), QStringLiteral("TO DO reminder"));
  EXPECT_EQ(arguments[4].toString(), QStringLiteral("Water plants"));
}

}  // namespace
