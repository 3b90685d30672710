// A calendar source registry that answers and a calendar factory that takes
// its name on the session bus and never replies, with the mirror on: the
// launch refresh, a save and the month's events all answer by their own
// deadlines, the GUI thread never stalls, and the entry stays saved locally.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>

#include "app/model/settings-store/settings/SettingsFixture.h"
#include "app/support/GUIStalls.h"
#include "app/support/PrivateBus.h"
#include "app/support/StepWatchdog.h"
#include "app/system/CalendarSyncServiceLoader.h"

// The source registry's own threads keep GLib allocations until exit.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libedataserver-1.2.so\nleak:libecal-2.0.so\nleak:libglib-2.0.so\nleak:libgio-2.0.so\n";
}

namespace {

using Orvanta::CalendarEntrySaveOutcome;

class CalendarFactoryHangTest : public ::testing::Test, protected OrvantaTest::SettingsFixture {};

TEST_F(CalendarFactoryHangTest, AFactoryThatNeverAnswersHoldsNoWindow) {
  ORVANTA_REQUIRE_PRIVATE_BUS_TOOLS()
  if (!QFile::exists(QStringLiteral("/usr/libexec/evolution-source-registry"))) {
    if (OrvantaTest::runsInCI()) FAIL() << "evolution-data-server is required under CI";
    GTEST_SKIP() << "evolution-data-server is not installed";
  }
  // A blocked GUI thread cannot end the test itself.
  OrvantaTest::StepWatchdog watchdog(std::chrono::seconds(90), "starting the registry");
  // The registry, started by the bus, keeps its sources in folders of its own.
  QTemporaryDir folder;
  for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
    const QString path = folder.filePath(QString::fromLatin1(name));
    QDir().mkpath(path);
    qputenv(name, path.toLocal8Bit());
  }
  OrvantaTest::PrivateBus bus;
  ASSERT_FALSE(bus.start(true).isEmpty()) << bus.failure();
  bus.makeSessionBus();
  ASSERT_TRUE(bus.startSilentService(QStringLiteral("org.gnome.evolution.dataserver.Calendar8")));

  // Fails at its end for any stall of the GUI thread over half a second.
  OrvantaTest::LongStallCheck stalls;
  storeValues({{QStringLiteral("syncsCalendarEntriesToApple"), Orvanta::DefaultsValue(true)}});
  auto& model = makeModel();
  ASSERT_TRUE(model.syncsCalendarEntriesToApple());
  model.calendarSyncService = Orvanta::makeEvolutionCalendarSyncService();

  watchdog.step("the launch refresh");
  auto refreshing = model.refreshAppleCalendarState();
  ASSERT_TRUE(QTest::qWaitFor([&] { return refreshing.isReady(); }, 40'000));
  EXPECT_TRUE(model.hasFullCalendarAccess());
  EXPECT_FALSE(model.isUpdatingCalendarSync());
  // The calendar that never opened is not offered as writable.
  EXPECT_TRUE(model.availableAppleCalendars().isEmpty());

  watchdog.step("a save");
  const QDateTime day(QDate(2030, 3, 14), QTime(12, 0));
  auto saving = model.saveCalendarEntry(QStringLiteral("Dentist"), day, std::nullopt);
  ASSERT_TRUE(QTest::qWaitFor([&] { return saving.isReady(); }, 40'000));
  const auto outcome = QCoro::waitFor(saving);
  EXPECT_EQ(outcome.kind, CalendarEntrySaveOutcome::Kind::failed);
  EXPECT_EQ(model.calendarEntryText(day), QStringLiteral("Dentist"));

  watchdog.step("the month's events");
  auto reading = model.refreshAppleCalendarEvents(day);
  ASSERT_TRUE(QTest::qWaitFor([&] { return reading.isReady(); }, 40'000));
  EXPECT_TRUE(model.appleCalendarEventsByDay().empty());
}

}  // namespace
