// The mirror against a real Evolution Data Server on a private session bus
// with its own home, data and configuration folders.
#include <libecal/libecal.h>

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <algorithm>

#include <gtest/gtest.h>

#include "app/interfaces/system/CalendarDayEntry.h"
#include "app/support/EventWait.h"
#include "app/support/TestProcesses.h"
#include "app/system/CalendarSyncServiceLoader.h"
#include "app/system/evolution/EvolutionCalendarSyncService.h"

// The source registry's own watcher thread keeps GLib allocations until exit
// (seen only through g_malloc0, which has no frame pointers to go further).
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libedataserver-1.2.so\nleak:libglib-2.0.so\n";
}

namespace {

using Orvanta::CalendarSyncRequest;
using Orvanta::EvolutionCalendarSyncService;

// The answer of a call that waits for the data server's connection.
template <typename T>
std::optional<T> awaitConnected(QCoro::Task<T> task) {
  std::optional<T> result;
  auto waiting = [](QCoro::Task<T> task, std::optional<T>* into) -> QCoro::Task<void> { *into = co_await task; };
  auto run = waiting(std::move(task), &result);
  if (!QTest::qWaitFor([&] { return result.has_value(); }, 60'000)) ADD_FAILURE() << "no answer within a minute";
  return result;
}

// The answer of a read or write, which runs on the service's worker.
template <typename T>
T await(QCoro::Task<T> task) {
  auto result = awaitConnected(std::move(task));
  return result ? std::move(*result) : T{};
}

// One private bus with the data server's services for the whole suite:
// GLib keeps its first session bus connection for the life of the process.
class EvolutionServer : public ::testing::Environment {
 public:
  void SetUp() override {
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty() ||
        !QFile::exists(QStringLiteral("/usr/libexec/evolution-source-registry"))) {
      missing = true;
      return;
    }
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
      const QString path = folder.filePath(QString::fromLatin1(name));
      QDir().mkpath(path);
      QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
      qputenv(name, path.toLocal8Bit());
    }
    const QString socket = folder.filePath(QStringLiteral("bus"));
    QByteArray config = OrvantaTest::privateSessionBusConfig(socket);
    // Unlike the other suites' buses, this one starts the data server.
    config.replace("<auth>", "<servicedir>/usr/share/dbus-1/services</servicedir><auth>");
    QFile file(folder.filePath(QStringLiteral("bus.conf")));
    file.open(QIODevice::WriteOnly);
    file.write(config);
    file.close();
    bus.process.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--nofork"), QStringLiteral("--config-file=") + file.fileName()});
    bus.process.waitForStarted();
    (void)OrvantaTest::waitUntil([&] { return QFile::exists(socket); });
    qputenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + socket).toLocal8Bit());
    // GLib ends a process whose session bus closes; this one closes at the end.
    connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (connection) g_dbus_connection_set_exit_on_close(connection, FALSE);
  }
  void TearDown() override {
    // The data server's processes leave with their bus.
    if (bus.process.state() != QProcess::NotRunning) {
      bus.process.terminate();
      bus.process.waitForFinished(3000);
    }
    if (connection) g_object_unref(connection);
    connection = nullptr;
  }

  GDBusConnection* connection = nullptr;

  QTemporaryDir folder;
  OrvantaTest::ChildProcess bus;
  bool missing = false;
};

EvolutionServer* server = static_cast<EvolutionServer*>(::testing::AddGlobalTestEnvironment(new EvolutionServer));

class EvolutionCalendarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (server->missing) {
      if (OrvantaTest::runsInCI()) FAIL() << "evolution-data-server or dbus-daemon is missing";
      GTEST_SKIP() << "evolution-data-server or dbus-daemon is missing";
    }
    const auto granted = awaitConnected(service.requestAccess());
    ASSERT_TRUE(granted && *granted && **granted) << "the source registry did not start";
    ASSERT_TRUE(service.hasFullAccess());
    const auto calendar = service.defaultCalendarIdentifier();
    ASSERT_TRUE(calendar.has_value());
    calendarID = *calendar;
  }

  CalendarSyncRequest request(const QDate& day, const QString& text, std::optional<QString> identifier = {},
                              std::optional<QDateTime> reminder = {}) {
    return {Orvanta::calendarDayKey(QDateTime(day, QTime(12, 0))), day, text, identifier, reminder, calendarID};
  }

  QList<Orvanta::AppleCalendarEventSnapshot> eventsOn(const QDate& day) {
    const auto byDay = await(service.events(QDateTime(day, QTime(12, 0))));
    const auto found = byDay.find(Orvanta::calendarDayKey(QDateTime(day, QTime(12, 0))));
    return found == byDay.end() ? QList<Orvanta::AppleCalendarEventSnapshot>{} : found->second;
  }

  EvolutionCalendarSyncService service;
  QString calendarID;
};

// The application's service loads the data server's library beside the
// executable on its first request and answers as the library's own does;
// before it, it answers as without access.
TEST_F(EvolutionCalendarTest, TheApplicationsServiceLoadsTheLibraryOnFirstUse) {
  const auto loaded = Orvanta::makeEvolutionCalendarSyncService();
  EXPECT_FALSE(loaded->hasFullAccess());
  EXPECT_TRUE(loaded->writableCalendars().isEmpty());
  const auto granted = awaitConnected(loaded->requestAccess());
  ASSERT_TRUE(granted && *granted && **granted);
  EXPECT_TRUE(loaded->hasFullAccess());
  EXPECT_EQ(loaded->writableCalendars(), service.writableCalendars());
  EXPECT_EQ(loaded->defaultCalendarIdentifier(), calendarID);
}

TEST_F(EvolutionCalendarTest, WritesFindsAgainAndRemovesTheDaysEvent) {
  const QDate day(2030, 3, 14);
  EXPECT_FALSE(service.writableCalendars().isEmpty());
  const auto first = await(service.sync(request(day, QStringLiteral("  \nDentist\r\nBring the card  \n"),
                                                std::nullopt, QDateTime(day, QTime(9, 0)))));
  ASSERT_TRUE(first.has_value()) << first.error().localizedDescription.toStdString();
  ASSERT_TRUE(first->has_value());
  auto events = eventsOn(day);
  ASSERT_EQ(events.size(), 1);
  EXPECT_EQ(events[0].title, QStringLiteral("Dentist"));
  EXPECT_TRUE(events[0].isAllDay);
  EXPECT_FALSE(events[0].calendarTitle.isEmpty());
  EXPECT_TRUE(eventsOn(day.addDays(1)).isEmpty());

  // A second save that started before the first returned its identifier
  // finds the event by its link and updates it.
  const auto second = await(service.sync(request(day, QStringLiteral("Dentist at nine"))));
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(*second, *first);
  events = eventsOn(day);
  ASSERT_EQ(events.size(), 1);
  EXPECT_EQ(events[0].title, QStringLiteral("Dentist at nine"));

  const auto removed = await(service.sync(request(day, QStringLiteral("  \n "), **first)));
  ASSERT_TRUE(removed.has_value());
  EXPECT_FALSE(removed->has_value());
  EXPECT_TRUE(eventsOn(day).isEmpty());
  // Nothing to remove: nothing happens.
  const auto again = await(service.sync(request(day, QStringLiteral(" "))));
  ASSERT_TRUE(again.has_value());
  EXPECT_FALSE(again->has_value());
}

// An event written elsewhere that carries the day's link is the entry's:
// the save takes it over instead of writing a second one.
TEST_F(EvolutionCalendarTest, AnEventThatOnlyCarriesTheLinkIsTakenOver) {
  const QDate day(2030, 4, 2);
  const QString dayKey = Orvanta::calendarDayKey(QDateTime(day, QTime(12, 0)));
  // An event with the day's link but without the marker.
  ESourceRegistry* registry = e_source_registry_new_sync(nullptr, nullptr);
  ASSERT_NE(registry, nullptr);
  ESource* source = e_source_registry_ref_source(registry, calendarID.toUtf8().constData());
  ASSERT_NE(source, nullptr);
  EClient* client = e_cal_client_connect_sync(source, E_CAL_CLIENT_SOURCE_TYPE_EVENTS, 1, nullptr, nullptr);
  ASSERT_NE(client, nullptr);
  ICalComponent* foreign = i_cal_component_new_vevent();
  i_cal_component_set_uid(foreign, "foreign-event");
  i_cal_component_set_summary(foreign, "Written elsewhere");
  ICalTime* start = i_cal_time_new_null_time();
  i_cal_time_set_date(start, day.year(), day.month(), day.day());
  i_cal_time_set_is_date(start, TRUE);
  ICalTime* end = i_cal_time_clone(start);
  i_cal_time_adjust(end, 1, 0, 0, 0);
  i_cal_component_set_dtstart(foreign, start);
  i_cal_component_set_dtend(foreign, end);
  i_cal_component_take_property(
      foreign, i_cal_property_new_url(EvolutionCalendarSyncService::entryLink(dayKey).toUtf8().constData()));
  ASSERT_TRUE(e_cal_client_create_object_sync(E_CAL_CLIENT(client), foreign, E_CAL_OPERATION_FLAG_NONE, nullptr,
                                              nullptr, nullptr));

  const auto written = await(service.sync(request(day, QStringLiteral("Ours"))));
  ASSERT_TRUE(written.has_value());
  ASSERT_TRUE(written->has_value());
  EXPECT_TRUE(written->value().endsWith(QStringLiteral("/foreign-event"))) << written->value().toStdString();
  auto events = eventsOn(day);
  ASSERT_EQ(events.size(), 1);
  EXPECT_EQ(events[0].title, QStringLiteral("Ours"));
  const auto removed = await(service.sync(request(day, QString())));
  ASSERT_TRUE(removed.has_value());
  EXPECT_TRUE(eventsOn(day).isEmpty());

  g_object_unref(end);
  g_object_unref(start);
  g_object_unref(foreign);
  g_object_unref(client);
  g_object_unref(source);
  g_object_unref(registry);
}

// The user moved the event to another calendar, so its stored identifier no
// longer resolves: the save finds it there by its link and brings it back to
// the chosen calendar instead of writing a second one.
TEST_F(EvolutionCalendarTest, AnEventMovedToAnotherCalendarIsFoundByItsLink) {
  const QDate day(2030, 5, 6);
  const auto first = await(service.sync(request(day, QStringLiteral("Haircut"))));
  ASSERT_TRUE(first.has_value() && first->has_value());

  ESourceRegistry* registry = e_source_registry_new_sync(nullptr, nullptr);
  ASSERT_NE(registry, nullptr);
  ESource* other = e_source_new(nullptr, nullptr, nullptr);
  e_source_set_display_name(other, "Elsewhere");
  e_source_set_parent(other, "local-stub");
  e_source_backend_set_backend_name(E_SOURCE_BACKEND(e_source_get_extension(other, E_SOURCE_EXTENSION_CALENDAR)),
                                    "local");
  ASSERT_TRUE(e_source_registry_commit_source_sync(registry, other, nullptr, nullptr));
  const QString otherID = QString::fromUtf8(e_source_get_uid(other));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        const auto calendars = service.writableCalendars();
        return std::ranges::any_of(calendars, [&](const auto& calendar) { return calendar.id == otherID; });
      },
      60'000));

  // The move: a copy in the other calendar, the original gone.
  ESource* home = e_source_registry_ref_source(registry, calendarID.toUtf8().constData());
  EClient* homeClient = e_cal_client_connect_sync(home, E_CAL_CLIENT_SOURCE_TYPE_EVENTS, 1, nullptr, nullptr);
  EClient* otherClient = e_cal_client_connect_sync(other, E_CAL_CLIENT_SOURCE_TYPE_EVENTS, 1, nullptr, nullptr);
  ASSERT_NE(homeClient, nullptr);
  ASSERT_NE(otherClient, nullptr);
  const QString eventUID = QUrl::fromPercentEncoding(first->value().section(QLatin1Char('/'), 1).toLatin1());
  ICalComponent* event = nullptr;
  ASSERT_TRUE(e_cal_client_get_object_sync(E_CAL_CLIENT(homeClient), eventUID.toUtf8().constData(), nullptr, &event,
                                           nullptr, nullptr));
  i_cal_component_set_uid(event, "moved-by-the-user");
  ASSERT_TRUE(e_cal_client_create_object_sync(E_CAL_CLIENT(otherClient), event, E_CAL_OPERATION_FLAG_NONE, nullptr,
                                              nullptr, nullptr));
  ASSERT_TRUE(e_cal_client_remove_object_sync(E_CAL_CLIENT(homeClient), eventUID.toUtf8().constData(), nullptr,
                                              E_CAL_OBJ_MOD_ALL, E_CAL_OPERATION_FLAG_NONE, nullptr, nullptr));

  const auto second = await(service.sync(request(day, QStringLiteral("Haircut at ten"), **first)));
  ASSERT_TRUE(second.has_value() && second->has_value()) << second.error().localizedDescription.toStdString();
  const auto events = eventsOn(day);
  ASSERT_EQ(events.size(), 1);
  EXPECT_EQ(events[0].title, QStringLiteral("Haircut at ten"));
  EXPECT_NE(events[0].calendarTitle, QStringLiteral("Elsewhere"));

  ASSERT_TRUE(await(service.sync(request(day, QString(), **second))).has_value());
  e_source_remove_sync(other, nullptr, nullptr);
  g_object_unref(event);
  g_object_unref(otherClient);
  g_object_unref(homeClient);
  g_object_unref(home);
  g_object_unref(other);
  g_object_unref(registry);
}

}  // namespace
