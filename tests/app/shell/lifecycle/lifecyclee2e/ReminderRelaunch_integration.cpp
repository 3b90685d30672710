// A todo reminder the last run left pending comes at its time after the
// program starts again: the started program schedules it anew with the
// desktop's notification server (a mock on the copies' private bus).
#include <QDateTime>
#include <QUuid>

#include "OffscreenApplicationTest.h"
#include "app/interfaces/info/DesktopTodoItem.h"
#include "app/platform/settings/SettingsJSON.h"
#include "app/support/MockNotifications.h"

namespace {

using namespace std::chrono_literals;

class ReminderRelaunch : public OrvantaTest::OffscreenApplicationTest {};

TEST_F(ReminderRelaunch, ATodoReminderPendingAtTheLastQuitComesAfterTheStart) {
  if (HasFatalFailure() || IsSkipped()) return;
  if (!OrvantaTest::privateBusToolsInstalled()) {
    if (OrvantaTest::runsInCI()) FAIL() << "python3-dbusmock is required under CI";
    GTEST_SKIP() << "python3-dbusmock is not installed";
  }
  ASSERT_TRUE(startNotificationServer());
  // Ahead by more than a sanitizer build takes to start.
  const QDateTime due = QDateTime::currentDateTimeUtc().addSecs(20);
  Orvanta::DesktopTodoItems items;
  items.append(Orvanta::DesktopTodoItem{QUuid::createUuid(), QStringLiteral("Water the plants"), false, due});
  items.append(Orvanta::DesktopTodoItem{QUuid::createUuid(), QStringLiteral("Already done"), true, due});
  storeSettings([&](Orvanta::UserDefaults& defaults) {
    defaults.set(QStringLiteral("todoItems"), *Orvanta::encodedData(Orvanta::encodeJSON(items)));
  });
  QProcess& copy = start();
  QStringList bodies;
  ASSERT_TRUE(waitFor(
      [&] {
        bodies = OrvantaTest::mockNotifiedBodies(bus());
        return !bodies.isEmpty() || hasEnded(copy);
      },
      90s))
      << "the reminder did not come after the start";
  ASSERT_FALSE(hasEnded(copy)) << copy.readAllStandardError().toStdString();
  EXPECT_GE(QDateTime::currentDateTimeUtc(), due);
  EXPECT_EQ(bodies, QStringList{QStringLiteral("Water the plants")});
  quitCleanly(copy);
}

}  // namespace
