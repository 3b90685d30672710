// Reminders delivered to a mock notification server on a private session
// bus: a reminder scheduled twice under one identifier arrives once, with
// the newer request's text, and the overtaken or cancelled one says so. A server that never answers, or none at all, is
// reported as such within seconds, not as notifications turned off. A todo
// reminder set before a quit comes at its time after the next launch.
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>

#include <gtest/gtest.h>

#include "app/platform/reminders/ReminderNotificationService.h"
#include "app/model/reminders/ReminderFixture.h"
#include "app/support/MockNotifications.h"
#include "app/support/PrivateBus.h"

namespace {

using namespace Orvanta;
using namespace OrvantaTest;

const QString notificationsName = QStringLiteral("org.freedesktop.Notifications");

// A connection to the private bus, dropped by name at the end of the test.
struct NamedConnection {
  NamedConnection(const QString& address, QString connectionName)
      : name(std::move(connectionName)), bus(QDBusConnection::connectToBus(address, name)) {}
  ~NamedConnection() { QDBusConnection::disconnectFromBus(name); }
  NamedConnection(const NamedConnection&) = delete;
  NamedConnection& operator=(const NamedConnection&) = delete;

  QString name;
  QDBusConnection bus;
};

// The Notify calls the mock has logged, once there is one; none when none
// came within the time.
QList<MockCall> notifiesWithin(const QDBusConnection& bus, int timeoutMs) {
  QList<MockCall> notifies;
  static_cast<void>(processEventsUntil(
      [&] {
        const auto calls = loggedCalls(bus);
        if (calls) notifies = notifyCalls(*calls);
        return !notifies.isEmpty();
      },
      timeoutMs));
  return notifies;
}

// The mock notification server on a private session bus, and a connection
// to it; start fails the test when the server does not take its name.
struct MockNotificationServer {
  void start(const QString& connectionName) {
    const QString address = privateBus.start();
    ASSERT_FALSE(address.isEmpty()) << privateBus.failure();
    privateBus.makeSessionBus();
    ASSERT_TRUE(privateBus.startMock({QStringLiteral("--template"), QStringLiteral("notification_daemon")}));
    connection = std::make_unique<NamedConnection>(address, connectionName);
    ASSERT_TRUE(connection->bus.isConnected());
    ASSERT_TRUE(processEventsUntil(
        [&] { return connection->bus.interface()->isServiceRegistered(notificationsName).value(); }, 10000))
        << "the mock notification server did not take its name";
  }
  const QDBusConnection& bus() const { return connection->bus; }

  PrivateBus privateBus;
  // Dropped before the bus it is on.
  std::unique_ptr<NamedConnection> connection;
};

TEST(ReminderNotificationDelivery, ARescheduledReminderReachesTheServerOnceWithTheNewestText) {
  ORVANTA_REQUIRE_PRIVATE_BUS_TOOLS()

  MockNotificationServer server;
  server.start(QStringLiteral("reminders-integration"));
  if (HasFatalFailure()) return;
  const QDBusConnection& bus = server.bus();

  ReminderNotificationService service(bus);
  const QString identifier = QStringLiteral("tessarine.todo.") + QUuid::createUuid().toString(QUuid::WithoutBraces);
  const QDateTime due = QDateTime::currentDateTimeUtc().addSecs(1);
  auto first = service.schedule(identifier, QStringLiteral("TO DO reminder"), QStringLiteral("Old text"), due);
  // On a busy machine the server's answer can be in before the schedule
  // awaits it (the bus reads on its own thread): then the first is set
  // before the second is asked, and the second replaces it.
  const bool firstEndedBeforeTheSecond = first.isReady();
  auto second = service.schedule(identifier, QStringLiteral("TO DO reminder"), QStringLiteral("Water plants"), due);
  const auto firstResult = finish(first, 5000);
  const auto secondResult = finish(second, 5000);
  if (firstEndedBeforeTheSecond) {
    EXPECT_TRUE(firstResult.has_value());
  } else {
    // The overtaken request is not reported as set.
    ASSERT_FALSE(firstResult.has_value());
    EXPECT_EQ(firstResult.error(), ReminderNotificationError::replaced);
  }
  ASSERT_TRUE(secondResult.has_value());
  EXPECT_TRUE(service.hasPendingReminder(identifier));
  // Nor is one cancelled while the server is asked. The server's answer may
  // already be in when the schedule awaits it (the bus reads on its own
  // thread), and then the schedule ends before the cancel, which removes it:
  // either way nothing stays armed.
  const QString cancelled = identifier + QStringLiteral(".cancelled");
  auto dropped = service.schedule(cancelled, QStringLiteral("TO DO reminder"), QStringLiteral("Never"), due.addSecs(60));
  service.cancel(cancelled);
  const auto droppedResult = finish(dropped, 5000);
  if (!droppedResult) EXPECT_EQ(droppedResult.error(), ReminderNotificationError::replaced);
  EXPECT_FALSE(service.hasPendingReminder(cancelled));

  ASSERT_FALSE(notifiesWithin(bus, 5000).isEmpty()) << "no Notify reached the server";
  EXPECT_GE(QDateTime::currentDateTimeUtc(), due);
  EXPECT_FALSE(service.hasPendingReminder(identifier));

  // Long enough for a second delivery of the superseded request to show.
  processEventsFor(1500);
  const auto calls = loggedCalls(bus);
  ASSERT_TRUE(calls);
  const auto notifies = notifyCalls(*calls);
  ASSERT_EQ(notifies.size(), 1);
  const QVariantList& arguments = notifies.first().arguments;
  ASSERT_GE(arguments.size(), 5);
  EXPECT_EQ(arguments[3].toString(), QStringLiteral("TO DO reminder"));
  EXPECT_EQ(arguments[4].toString(), QStringLiteral("Water plants"));
}

TEST(ReminderNotificationDelivery, AServerThatNeverAnswersOrNoneIsReportedSoonAndArmsNothing) {
  ORVANTA_REQUIRE_PRIVATE_BUS_TOOLS()

  for (const bool silentServer : {true, false}) {
    SCOPED_TRACE(silentServer ? "a server that never answers" : "no server");
    PrivateBus privateBus;
    const QString address = privateBus.start();
    ASSERT_FALSE(address.isEmpty()) << privateBus.failure();
    if (silentServer) {
      ASSERT_TRUE(privateBus.startSilentService(notificationsName));
    }
    const NamedConnection connection(address, QStringLiteral("reminders-silent-server"));
    const QDBusConnection& bus = connection.bus;
    ASSERT_TRUE(bus.isConnected());

    ReminderNotificationService service(bus);
    const QString identifier = QStringLiteral("tessarine.todo.silent");
    auto scheduling = service.schedule(identifier, QStringLiteral("TO DO reminder"), QStringLiteral("Water plants"),
                                       QDateTime::currentDateTimeUtc().addSecs(3600));
    // Well inside the bus's own 25 s.
    const auto scheduled = finish(scheduling, 15'000);
    ASSERT_FALSE(scheduled.has_value());
    EXPECT_EQ(scheduled.error(), ReminderNotificationError::notificationServiceDidNotAnswer);
    EXPECT_FALSE(service.hasPendingReminder(identifier));
  }
}

class ReminderRelaunch : public ::testing::Test, protected ReminderFixture {};

TEST_F(ReminderRelaunch, ATodoReminderSetBeforeAQuitComesAtItsTimeAfterTheNextLaunch) {
  ORVANTA_REQUIRE_PRIVATE_BUS_TOOLS()

  MockNotificationServer server;
  server.start(QStringLiteral("reminders-relaunch"));
  if (HasFatalFailure()) return;
  const QDBusConnection& bus = server.bus();

  // The run before the quit: its own notifications end with it.
  auto& before = makeReminderModel();
  before.addTodoItem(QStringLiteral("Water the plants"));
  const QDateTime due = QDateTime::currentDateTimeUtc().addSecs(3);
  ASSERT_TRUE(finish(before.setTodoReminder(before.todoItems().front().id, due)));
  relaunch();

  auto& launched = makeModel();
  launched.reminderNotifications = std::make_shared<ReminderNotificationService>(bus);
  launched.scheduleSavedReminders();
  const auto notifies = notifiesWithin(bus, 10000);
  ASSERT_FALSE(notifies.isEmpty()) << "the reminder did not come after the launch";
  EXPECT_GE(QDateTime::currentDateTimeUtc(), due);
  const QVariantList arguments = notifies.first().arguments;
  ASSERT_GE(arguments.size(), 5);
  EXPECT_EQ(arguments[4].toString(), QStringLiteral("Water the plants"));
  // The model withdraws its reminders while the bus is still there.
  relaunch();
}

}  // namespace
