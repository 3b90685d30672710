// Day entries with their local reminders, and the mirror into the shared
// calendar through a scripted service.
#include <QCoro/QCoroTask>

#include "app/model/reminders/ReminderFixture.h"

namespace {

using namespace Orvanta;
using namespace OrvantaTest;
using Kind = CalendarEntrySaveOutcome::Kind;

// Noon lies well inside the day, away from midnight and from the hours a daylight saving change
// usually skips or repeats.
QDateTime localDay(int year, int month, int day) { return QDateTime(QDate(year, month, day), QTime(12, 0)); }

// Drives the model against a scripted reminder scheduler and a scripted calendar service. A save
// stores the text under its day key, then either writes to the calendar or schedules a local
// reminder, and the tests read both recordings to see which way it went. Access, offered calendars
// and failing days are set on `calendar` before the call they should affect.
class CalendarEntryTest : public ::testing::Test, protected ReminderFixture {
 protected:
  void SetUp() override { model = &makeReminderModel(); }

  // Runs the save to its end before returning, so the recordings are complete afterwards. A test
  // that needs two saves to overlap calls saveCalendarEntry() directly.
  CalendarEntrySaveOutcome save(const QString& text, const QDateTime& date, std::optional<QDateTime> reminder) {
    return finish(model->saveCalendarEntry(text, date, std::move(reminder)));
  }
  // Has to return void, because ASSERT_TRUE leaves the function with a plain return.
  void enableMirror() {
    finish(model->setAppleCalendarSync(true));
    ASSERT_TRUE(model->syncsCalendarEntriesToApple());
  }

  AppModel* model = nullptr;
  const QDateTime march14 = localDay(2025, 3, 14);
};

// The year is padded to four digits, so 987 gives "0987", and 23:59 still belongs to its own local
// day. Parsing is strict: 2023 has no 29 February, the month and day need two digits, full-width
// digits do not count, and a trailing space or newline is refused. The newline matters because "$"
// in a regular expression can match just before one.
TEST(CalendarDayKeyTest, KeysAreLocalDaysAndParseBackOnlyWhenValid) {
  EXPECT_EQ(calendarDayKey(QDateTime(QDate(987, 1, 5), QTime(23, 59))), QStringLiteral("0987-01-05"));
  EXPECT_EQ(parseCalendarDayKey(QStringLiteral("2024-02-29")), QDate(2024, 2, 29));
  for (const char* bad : {"2023-02-29", "bad-key", "2024-1-05", "2024-01-05 ", "２０２４-01-05",
                          "2025-03-14\n"}) {
    EXPECT_FALSE(parseCalendarDayKey(QString::fromUtf8(bad))) << bad;
  }
}

TEST_F(CalendarEntryTest, SavingWithTheMirrorOffKeepsTheTextAndRemindsWithItTrimmed) {
  const QDateTime reminder = hoursFromNow(5);
  EXPECT_EQ(save(QStringLiteral("  Dentist 9:00 \n"), march14, reminder).kind, Kind::notRequested);
  // The entry keeps the text exactly as typed; trimming applies to the reminder's body and to the
  // test for blank text.
  EXPECT_EQ(model->calendarEntryText(march14), QStringLiteral("  Dentist 9:00 \n"));
  EXPECT_EQ(model->calendarEntries().at(QStringLiteral("2025-03-14")).reminderDate, reminder);
  ASSERT_EQ(scheduler->requested.size(), 1U);
  EXPECT_EQ(scheduler->requested[0].identifier, QStringLiteral("tessarine.calendar.2025-03-14"));
  EXPECT_EQ(scheduler->requested[0].title, QStringLiteral("Calendar reminder"));
  EXPECT_EQ(scheduler->requested[0].body, QStringLiteral("Dentist 9:00"));
  EXPECT_TRUE(calendar->writes.empty());

  // Blank text removes the day and cancels its reminder.
  EXPECT_EQ(save(QStringLiteral("   "), march14, reminder).kind, Kind::notRequested);
  EXPECT_TRUE(model->calendarEntries().empty());
  EXPECT_EQ(model->calendarEntryText(march14), QString());
  // The list holds a single cancellation, so the first save, which scheduled a reminder, did not
  // cancel anything.
  EXPECT_EQ(scheduler->cancelled, QStringList{QStringLiteral("tessarine.calendar.2025-03-14")});

  // The entries outlive the model.
  save(QStringLiteral("Kept"), march14, std::nullopt);
  relaunch();
  EXPECT_EQ(makeReminderModel().calendarEntryText(march14), QStringLiteral("Kept"));
}

TEST_F(CalendarEntryTest, AFailedReminderClearsItsDateUnlessANewerSaveReplacedIt) {
  scheduler->failures.push_back(ReminderNotificationError::dateIsNotInFuture);
  save(QStringLiteral("Past"), march14, hoursFromNow(-1));
  // at() also proves that the entry survived: a reminder that cannot be scheduled costs the day
  // its reminder date, not its text.
  EXPECT_FALSE(model->calendarEntries().at(QStringLiteral("2025-03-14")).reminderDate);
  EXPECT_EQ(model->errorMessage(),
            QStringLiteral("The calendar entry was saved, but its reminder could not be scheduled: Choose a reminder "
                           "time in the future."));

  model->setErrorMessage(std::nullopt);
  // The first save is held in the scheduler while the second replaces the same day. When the first
  // resumes and fails, the day carries the reminder two hours ahead instead of its own one hour
  // ahead, so it must neither clear that date nor report an error.
  auto firstGate = scheduler->holdNext();
  scheduler->failures.push_back(ReminderNotificationError::permissionDenied);
  auto first = model->saveCalendarEntry(QStringLiteral("First"), march14, hoursFromNow(1));
  const QDateTime secondReminder = hoursFromNow(2);
  save(QStringLiteral("Second"), march14, secondReminder);
  firstGate->open();
  finish(first);
  EXPECT_FALSE(model->errorMessage());
  EXPECT_EQ(model->calendarEntries().at(QStringLiteral("2025-03-14")).reminderDate, secondReminder);
}

// Turning the mirror on can fail for two reasons, refused access or no calendar to write to.
// Either way the switch ends up off and the feedback names the reason; the first case also checks
// that off is what gets stored.
TEST_F(CalendarEntryTest, EnablingWithoutAccessRestoresTheMirrorStateAndSaysWhy) {
  calendar->grantsAccess = false;
  finish(model->setAppleCalendarSync(true));
  EXPECT_FALSE(model->syncsCalendarEntriesToApple());
  EXPECT_FALSE(model->isUpdatingCalendarSync());
  EXPECT_EQ(model->calendarSyncFeedback(), localizedMessage(CalendarSyncError::accessDenied));
  EXPECT_EQ(storedValue(QStringLiteral("syncsCalendarEntriesToApple")), DefaultsValue(false));

  calendar->grantsAccess = true;
  calendar->calendars.clear();
  finish(model->setAppleCalendarSync(true));
  EXPECT_FALSE(model->syncsCalendarEntriesToApple());
  EXPECT_EQ(model->calendarSyncFeedback(), QStringLiteral("No writable desktop calendar is available."));
}

TEST_F(CalendarEntryTest, EnablingReplacesASelectionThatIsNoLongerWritable) {
  struct Case {
    const char* stored;
    std::optional<QString> defaultCalendar;
    const char* expected;
  };
  // A selection that is still offered wins over the default, so "home" stays although the default
  // is "work". The missing "gone" gives way to the default, and without a default to an offered
  // calendar, here "home".
  const Case cases[] = {
      {"home", QStringLiteral("work"), "home"},
      {"gone", QStringLiteral("work"), "work"},
      {"gone", std::nullopt, "home"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    // Each round starts with the mirror off, so that enabling it runs the selection again. The
    // stored choice and the default have to be in place before that.
    finish(model->setAppleCalendarSync(false));
    model->setSelectedAppleCalendarIdentifier(QString::fromUtf8(c.stored));
    calendar->defaultCalendar = c.defaultCalendar;
    enableMirror();
    EXPECT_EQ(model->selectedAppleCalendarIdentifier(), QString::fromUtf8(c.expected));
    EXPECT_EQ(storedValue(QStringLiteral("selectedAppleCalendarIdentifier")), DefaultsValue(QString::fromUtf8(c.expected)));
    EXPECT_EQ(storedValue(QStringLiteral("syncsCalendarEntriesToApple")), DefaultsValue(true));
    EXPECT_EQ(model->availableAppleCalendars().size(), 2);
    EXPECT_FALSE(model->isUpdatingCalendarSync());
  }
  // Disabling empties the calendars and events and keeps the entries.
  finish(model->setAppleCalendarSync(false));
  EXPECT_TRUE(model->availableAppleCalendars().isEmpty());
  EXPECT_EQ(storedValue(QStringLiteral("syncsCalendarEntriesToApple")), DefaultsValue(false));
}

TEST_F(CalendarEntryTest, TheBulkSyncWritesDaysInOrderAndReportsTheFirstFailure) {
  // The entries are added out of order. Zero-padded keys sort as text in date order, so 2024-12-31
  // comes first. Of the five, the blank day and the unparsable key are skipped, which leaves three
  // writes.
  CalendarEntries entries;
  entries[QStringLiteral("2025-01-03")] = {QStringLiteral("Third"), std::nullopt, std::nullopt};
  entries[QStringLiteral("2024-12-31")] = {QStringLiteral("First"), std::nullopt, hoursFromNow(3)};
  entries[QStringLiteral("2025-01-01")] = {QStringLiteral("Second"), QStringLiteral("old-event"), std::nullopt};
  entries[QStringLiteral("2025-01-02")] = {QStringLiteral(" \n"), std::nullopt, std::nullopt};
  entries[QStringLiteral("bad-key")] = {QStringLiteral("Ignored"), std::nullopt, std::nullopt};
  model->setCalendarEntries(entries);
  model->setSelectedAppleCalendarIdentifier(QStringLiteral("home"));
  // Two days fail, and the third is still attempted after the second has failed. The feedback
  // carries the earliest failure in date order, "second failed".
  calendar->failingDays = {{QStringLiteral("2025-01-01"), QStringLiteral("second failed")},
                           {QStringLiteral("2025-01-03"), QStringLiteral("third failed")}};
  enableMirror();

  QStringList written;
  for (const auto& request : calendar->writes) written.append(request.dayKey);
  EXPECT_EQ(written, (QStringList{"2024-12-31", "2025-01-01", "2025-01-03"}));
  EXPECT_EQ(calendar->writes[0].calendarIdentifier, QStringLiteral("home"));
  EXPECT_EQ(calendar->writes[0].day, QDate(2024, 12, 31));
  const auto& stored = model->calendarEntries();
  EXPECT_EQ(stored.at(QStringLiteral("2024-12-31")).appleEventIdentifier, QStringLiteral("event-2024-12-31"));
  // A failed write keeps the link to the event that was there before, so a later sync can still
  // address the same event.
  EXPECT_EQ(stored.at(QStringLiteral("2025-01-01")).appleEventIdentifier, QStringLiteral("old-event"));
  // A day that reached the calendar gives up its local reminder, which would otherwise fire as
  // well. The failed day's local reminder is not cancelled.
  EXPECT_TRUE(scheduler->cancelled.contains(QStringLiteral("tessarine.calendar.2024-12-31")));
  EXPECT_FALSE(scheduler->cancelled.contains(QStringLiteral("tessarine.calendar.2025-01-01")));
  EXPECT_EQ(model->calendarSyncFeedback(), QStringLiteral("Some local entries could not be synced: second failed"));

  calendar->failingDays.clear();
  finish(model->syncCalendarNow(march14));
  EXPECT_EQ(model->calendarSyncFeedback(), QStringLiteral("Local entries synced to the desktop calendar."));
  EXPECT_EQ(calendar->eventRequests.last(), march14);

  // Without entries the previous feedback stays.
  model->setCalendarEntries({});
  model->setCalendarSyncFeedback(QStringLiteral("previous"));
  // With nothing to sync, the method leaves without reporting a success that would replace the
  // earlier message.
  finish(model->syncLocalCalendarEntriesToApple());
  EXPECT_EQ(model->calendarSyncFeedback(), QStringLiteral("previous"));
}

// Syncing now with the mirror off turns it on; an entry that fails to write
// still leaves the shown date's events read, and the request answers false.
TEST_F(CalendarEntryTest, SyncingNowTurnsTheMirrorOnAndReadsTheShownDateEvenWhenAnEntryFails) {
  CalendarEntries entries;
  entries[QStringLiteral("2025-01-01")] = {QStringLiteral("New year"), std::nullopt, std::nullopt};
  model->setCalendarEntries(entries);
  calendar->failingDays = {{QStringLiteral("2025-01-01"), QStringLiteral("store offline")}};
  ASSERT_FALSE(model->syncsCalendarEntriesToApple());

  EXPECT_FALSE(finish(model->syncCalendarNow(march14)));
  EXPECT_TRUE(model->syncsCalendarEntriesToApple());
  // last() needs a non-empty list, so the test stops here if no events were read.
  ASSERT_FALSE(calendar->eventRequests.isEmpty());
  EXPECT_EQ(calendar->eventRequests.last(), march14);
}

TEST_F(CalendarEntryTest, SavingWithTheMirrorOnWritesTheDayOrFallsBackToALocalReminder) {
  enableMirror();
  const QString dayKey = QStringLiteral("2025-03-14");
  const QDateTime reminder = hoursFromNow(4);
  // An event from 12:00 to 12:15, since 900 seconds are 15 minutes. It is already in the service
  // when the save runs, so finding it in the model further down shows that the save also reads the
  // day's events.
  calendar->eventsByDay[dayKey] = {{"Standup", march14, march14.addSecs(900), false, "Work"}};

  EXPECT_EQ(save(QStringLiteral("Lunch"), march14, reminder).kind, Kind::synced);
  ASSERT_FALSE(calendar->writes.empty());
  EXPECT_EQ(calendar->writes.back().calendarIdentifier, QStringLiteral("work"));
  EXPECT_EQ(calendar->writes.back().reminderDate, reminder);
  EXPECT_EQ(model->calendarEntries().at(dayKey).appleEventIdentifier, QStringLiteral("event-2025-03-14"));
  EXPECT_EQ(scheduler->cancelled.last(), QStringLiteral("tessarine.calendar.2025-03-14"));
  // The reminder travels with the calendar write, so none is requested locally and the user is not
  // reminded twice.
  EXPECT_TRUE(scheduler->requested.empty());
  EXPECT_EQ(model->calendarSyncFeedback(), QStringLiteral("Saved to the desktop calendar."));
  EXPECT_EQ(model->appleCalendarEventsByDay().at(dayKey).size(), 1);

  // The next write keeps the link; a failure keeps the entry and reminds locally.
  calendar->failingDays[dayKey] = QStringLiteral("store offline");
  const auto outcome = save(QStringLiteral("Lunch at noon"), march14, reminder);
  EXPECT_EQ(outcome, (CalendarEntrySaveOutcome{Kind::failed, QStringLiteral("store offline")}));
  // Passing on the stored identifier lets the service update the existing event; without it a
  // second event could appear for the same day.
  EXPECT_EQ(calendar->writes.back().eventIdentifier, QStringLiteral("event-2025-03-14"));
  EXPECT_EQ(model->calendarEntryText(march14), QStringLiteral("Lunch at noon"));
  EXPECT_EQ(model->calendarSyncFeedback(),
            QStringLiteral("Saved locally, but the desktop calendar could not be updated: store offline"));
  // One request in total: the synced save before made none, and this one is the fallback for the
  // failed write.
  ASSERT_EQ(scheduler->requested.size(), 1U);
  EXPECT_EQ(scheduler->requested[0].body, QStringLiteral("Lunch at noon"));

  // Blank text removes the day's event through the service.
  calendar->failingDays.clear();
  // Blank text is still sent to the service as a write, because the event has to go there too, and
  // the local entry is dropped afterwards.
  EXPECT_EQ(save(QStringLiteral(" "), march14, std::nullopt).kind, Kind::synced);
  EXPECT_TRUE(calendar->writes.back().text.trimmed().isEmpty());
  EXPECT_FALSE(model->calendarEntries().contains(dayKey));
}

TEST_F(CalendarEntryTest, ChoosingACalendarAcceptsOnlyOfferedOnes) {
  enableMirror();
  model->setCalendarSyncFeedback(std::nullopt);
  // An identifier that is not offered is ignored without a word: the selection and the empty
  // feedback both stay.
  model->selectSyncCalendar(QStringLiteral("elsewhere"));
  EXPECT_EQ(model->selectedAppleCalendarIdentifier(), QStringLiteral("work"));
  EXPECT_FALSE(model->calendarSyncFeedback());
  model->selectSyncCalendar(QStringLiteral("home"));
  EXPECT_EQ(model->selectedAppleCalendarIdentifier(), QStringLiteral("home"));
  EXPECT_EQ(model->calendarSyncFeedback(),
            QStringLiteral("New and edited Orvanta entries will use this desktop calendar."));

  // A sync already under way: the request returns at once.
  model->setIsUpdatingCalendarSync(true);
  const auto writes = calendar->writes.size();
  finish(model->syncCalendarNow(march14));
  EXPECT_EQ(calendar->writes.size(), writes);
}

TEST_F(CalendarEntryTest, TheLaunchRefreshFollowsAccessAndTheStoredCalendar) {
  // Mirror off: nothing happens.
  finish(model->refreshAppleCalendarState());
  EXPECT_FALSE(model->calendarSyncFeedback());
  EXPECT_TRUE(calendar->eventRequests.isEmpty());

  // The service connects first, asked once; one that does not come leaves
  // the stored choice.
  model->setSyncsCalendarEntriesToApple(true);
  model->setSelectedAppleCalendarIdentifier(QStringLiteral("gone"));
  calendar->grantsAccess = false;
  // Refused access is treated more gently here than when the user turns the mirror on: the message
  // is shown, but the switch stays on and the stored calendar is kept, so a later launch can try
  // again.
  finish(model->refreshAppleCalendarState());
  EXPECT_EQ(calendar->accessRequests, 1);
  EXPECT_FALSE(model->isUpdatingCalendarSync());
  EXPECT_EQ(model->calendarSyncFeedback(), localizedMessage(CalendarSyncError::accessDenied));
  EXPECT_EQ(model->selectedAppleCalendarIdentifier(), QStringLiteral("gone"));
  EXPECT_TRUE(model->syncsCalendarEntriesToApple());

  // Access now exists already, while a new request would still be refused, so the refresh has to
  // work from the existing grant.
  calendar->accessGranted = true;
  calendar->defaultCalendar.reset();
  calendar->eventsByDay[QStringLiteral("2025-03-14")] = {{"Standup", march14, march14, true, "Work"}};
  finish(model->refreshAppleCalendarState());
  // With access and no default, a selection that is not offered is cleared, in the model and in
  // the store. Enabling the mirror in the same situation picks an offered calendar instead.
  EXPECT_EQ(model->selectedAppleCalendarIdentifier(), QString());
  EXPECT_EQ(storedValue(QStringLiteral("selectedAppleCalendarIdentifier")), DefaultsValue(QString()));
  EXPECT_EQ(model->availableAppleCalendars().size(), 2);

  // Marked days: a non-blank entry or a shared-calendar event.
  const QDateTime march15 = localDay(2025, 3, 15);
  model->setCalendarEntries({{QStringLiteral("2025-03-15"), {QStringLiteral(" \n"), std::nullopt, std::nullopt}}});
  // No entry exists for the 14th, so the mark comes from the event just read. The 15th has an
  // entry of whitespace alone and no event, so it stays unmarked.
  EXPECT_TRUE(model->hasCalendarContent(march14));
  EXPECT_FALSE(model->hasCalendarContent(march15));
  calendar->accessGranted = false;
  // Once access is lost the events read earlier are dropped, and the mark on the 14th goes with
  // them.
  finish(model->refreshAppleCalendarEvents(march14));
  EXPECT_TRUE(model->appleCalendarEventsByDay().empty());
  EXPECT_FALSE(model->hasCalendarContent(march14));
}

}  // namespace
