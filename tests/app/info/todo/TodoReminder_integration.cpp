// The assistant's set_reminder two seconds ahead, delivered to a mock
// notification server on a private session bus: the row's bell shows the
// reminder at once, and the server's Notify carries the item's text. The
// wait for the delivery is the mock's own MethodCalled signal.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/commands/control/AIModuleHandlers.h"
#include "app/info/todo/DesktopTodoListModule.h"
#include "app/platform/reminders/ReminderNotificationService.h"
#include "app/kit/desktop-panels/DesktopPanelViews.h"
#include "app/model/reminders/ReminderFixture.h"
#include "app/support/MockNotifications.h"
#include "app/support/ModelFixture.h"
#include "app/support/PrivateBus.h"

namespace {

using namespace Orvanta;
using namespace OrvantaTest;

const QString mockName = QStringLiteral("org.freedesktop.Notifications");
const QString mockPath = QStringLiteral("/org/freedesktop/Notifications");
const QString mockInterface = QStringLiteral("org.freedesktop.DBus.Mock");

class TodoReminderDelivery : public ModelFixture {
 protected:
  void SetUp() override {
    // GSettings' dconf worker shares the session bus, and GLib ends the whole
    // process when that bus goes away at the test's end.
    qputenv("GSETTINGS_BACKEND", "memory");
    ModelFixture::SetUp();
  }

  // Outlives the model (torn down first), which withdraws its reminders on
  // the bus as it goes.
  PrivateBus privateBus;
};

TEST_F(TodoReminderDelivery, TheAssistantsReminderRingsTheBellAndReachesTheServer) {
  if (!privateBusToolsInstalled()) {
    if (runsInCI()) FAIL() << "dbus-daemon and python3-dbusmock are required under CI";
    GTEST_SKIP() << "dbus-daemon or python3-dbusmock is not installed";
  }
  const QString address = privateBus.start();
  ASSERT_FALSE(address.isEmpty()) << privateBus.failure();
  privateBus.makeSessionBus();
  ASSERT_TRUE(privateBus.startMock({QStringLiteral("--template"), QStringLiteral("notification_daemon")}));
  const QString connectionName = QStringLiteral("todo-reminder-integration");
  struct Disconnect {
    QString name;
    ~Disconnect() { QDBusConnection::disconnectFromBus(name); }
  } disconnect{connectionName};
  QDBusConnection bus = QDBusConnection::connectToBus(address, connectionName);
  ASSERT_TRUE(bus.isConnected());
  ASSERT_TRUE(processEventsUntil([&] { return bus.interface()->isServiceRegistered(mockName).value(); }, 10000));

  // Every call the mock takes starts this timer, so its timeout is the event.
  QTimer called;
  called.setSingleShot(true);
  called.setInterval(0);
  int calls = 0;
  QObject::connect(&called, &QTimer::timeout, [&] { ++calls; });
  ASSERT_TRUE(bus.connect(mockName, mockPath, mockInterface, QStringLiteral("MethodCalled"), &called, SLOT(start())));

  model().reminderNotifications = std::make_shared<ReminderNotificationService>(bus);
  model().addTodoItem(QStringLiteral("Water the plants"));
  const QUuid id = model().todoItems().front().id;
  DesktopTodoListModule view(model());
  view.show();
  const QString due = QDateTime::currentDateTimeUtc().addSecs(2).toString(Qt::ISODate);
  const QString arguments = QStringLiteral(R"({"id":"%1","reminder_at":"%2"})")
                                .arg(id.toString(QUuid::WithoutBraces), due);
  auto answer = finish(controlTodoList(model(), QStringLiteral("set_reminder"),
                                       AIJSONValue::parse(arguments.toStdString())),
                       5000);
  ASSERT_TRUE(answer.has_value()) << message(answer.error()).toStdString();
  ASSERT_TRUE(OrvantaTest::waitForPostedEvents());
  const auto* bell = view.findChild<DesktopIconButton*>(QStringLiteral("todoBellButton"));
  ASSERT_NE(bell, nullptr);
  EXPECT_EQ(bell->accessibleName(), QStringLiteral("Edit reminder"));
  EXPECT_TRUE(bell->toolTip().startsWith(QStringLiteral("Reminder: ")));

  ASSERT_TRUE(processEventsUntil([&] { return mockNotifiedBodies(bus).contains(QStringLiteral("Water the plants")); }, 8000))
      << "no Notify with the item's text reached the server";
  EXPECT_GE(calls, 1);
}

}  // namespace
