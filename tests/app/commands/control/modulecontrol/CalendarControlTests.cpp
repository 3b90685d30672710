// The calendar handler over the model's entries, reminders and mirror, with
// the shared calendar and the notifications faked at their interfaces.
#include <gtest/gtest.h>

#include "app/model/reminders/ReminderFixture.h"
#include "tests/app/commands/control/modulecontrol/ControlFixture.h"

namespace {

using namespace Orvanta;

// Sends calendar commands to a model whose reminder scheduler and desktop calendar are doubles,
// and compares the answers with the entries the model then holds. A command stores the day locally
// first and deals with the reminder or the mirror afterwards, so several tests check that a later
// failure or stop leaves the entry in place. The doubles are shared between fixture and model,
// which lets a test make the next call fail, wait or be denied.
class CalendarControl : public OrvantaTest::ControlFixture {
 protected:
  std::unique_ptr<AppModel> makeModel() override {
    auto model = std::make_unique<AppModel>(store());
    model->reminderNotifications = scheduler;
    model->calendarSyncService = calendar;
    return model;
  }
  // Gives null when the day has no entry, so tests assert on that before reading the text. They
  // look the entry up again after each command instead of keeping the pointer.
  const CalendarDayEntry* entry(const char* dayKey) {
    const auto& entries = model().calendarEntries();
    const auto found = entries.find(dayKey);
    return found == entries.end() ? nullptr : &found->second;
  }

  // Both doubles are created with the fixture, so they exist by the time makeModel hands them to
  // the model.
  std::shared_ptr<OrvantaTest::FakeReminderScheduler> scheduler =
      std::make_shared<OrvantaTest::FakeReminderScheduler>();
  std::shared_ptr<OrvantaTest::FakeCalendarSync> calendar = std::make_shared<OrvantaTest::FakeCalendarSync>();
};

TEST_F(CalendarControl, DayCommandsAndRefusals) {
  struct Case {
    const char* command;
    const char* arguments;
    const char* expected;  // a prefix of the answer
  };
  // The rows run in order on one model and depend on each other: the first append creates the day
  // that the later reminder rows need. Order of checks shows as well: a missing date is reported
  // before the unknown command, and a missing entry before the malformed reminder_at of 7. Blank
  // text counts as missing, and deleting a day without an entry succeeds.
  const Case cases[] = {
      {"status", "{}", "ok: Calendar: 0 local day entry/entries; desktop calendar sync inactive."},
      {"rename", "{}", "error: The app action requires 'date'."},
      {"rename", R"({"date":"2030-05-01"})", "error: Invalid app action: unsupported calendar command 'rename'"},
      {"set", R"({"date":"2030/05/01","text":"Dentist"})", "error: Invalid app action: 'date' must use YYYY-MM-DD"},
      {"set", R"({"date":"2030-05-01","text":"  "})", "error: The app action requires 'text'."},
      {"set", R"({"date":"2030-05-01","text":"Dentist","reminder_at":"2001-01-01T09:00:00Z"})",
       "error: Invalid app action: reminder_at must be a future ISO-8601 timestamp"},
      {"set_reminder", R"({"date":"2030-05-01","reminder_at":7})",
       "error: No local calendar entry exists on 2030-05-01. Create it with set first."},
      {"clear_reminder", R"({"date":"2030-05-01"})", "error: No local calendar entry exists on 2030-05-01."},
      {"append", R"({"date":"2030-05-01","text":"Dentist"})",
       "ok: Calendar entry for 2030-05-01 saved locally. Desktop calendar sync was not requested."},
      {"append", R"({"date":"2030-05-01","text":"Bring card"})", "ok: Calendar entry for 2030-05-01 saved locally."},
      {"set_reminder", R"({"date":"2030-05-01"})", "error: The app action requires 'reminder_at'."},
      {"set_reminder", R"({"date":"2030-05-01","reminder_at":"2030-05-01T08:00:00Z"})",
       "ok: Calendar entry for 2030-05-01 saved; reminder 2030-05-01 "},
      // A set without a reminder keeps the one the day has.
      {"set", R"({"date":"2030-05-01","text":"Dentist at nine"})",
       "ok: Calendar entry for 2030-05-01 saved; reminder 2030-05-01 "},
      {"status", "{}", "ok: Calendar: 1 local day entry/entries; desktop calendar sync inactive."},
      {"clear_reminder", R"({"date":"2030-05-01"})", "ok: Calendar entry for 2030-05-01 saved locally."},
      {"delete", R"({"date":"2030-05-02"})", "ok: Calendar entry for 2030-05-02 deleted locally."},
  };
  for (const auto& test : cases) {
    const QString answer = control("calendar", test.command, test.arguments);
    EXPECT_TRUE(answer.startsWith(QString::fromUtf8(test.expected)))
        << test.command << ' ' << test.arguments << " -> " << answer.toStdString();
    // The first append meets an empty day, where joining old and new text must not leave a line
    // break in front.
    if (QLatin1String(test.command) == QLatin1String("append") && answer.startsWith("ok")) {
      EXPECT_FALSE(entry("2030-05-01")->text.startsWith('\n'));
    }
  }
  // The final delete was for the next day, so this entry survives with the text of the last set.
  // Its reminder is gone because clear_reminder removes that and leaves the text.
  ASSERT_NE(entry("2030-05-01"), nullptr);
  EXPECT_EQ(entry("2030-05-01")->text, "Dentist at nine");
  EXPECT_FALSE(entry("2030-05-01")->reminderDate.has_value());
}

TEST_F(CalendarControl, AReminderTheSystemRefusesFailsAfterTheEntryIsSaved) {
  // One queued failure is enough, since the command schedules a single reminder.
  scheduler->failures.push_back(ReminderNotificationError{});
  const QString answer =
      control("calendar", "set", R"({"date":"2030-05-01","text":"Dentist","reminder_at":"2030-05-01T08:00:00Z"})");
  EXPECT_TRUE(answer.startsWith("error: ")) << answer.toStdString();
  ASSERT_NE(entry("2030-05-01"), nullptr);
  EXPECT_EQ(entry("2030-05-01")->text, "Dentist");
}

TEST_F(CalendarControl, TheMirrorIsConfiguredAndItsOutcomeDecidesASync) {
  // The calendar list is not known until sync is on, so an ID sent along with the first enabling
  // is refused, and the refusal also leaves sync off.
  EXPECT_EQ(control("calendar", "configure", R"({"apple_sync":true,"apple_calendar_id":"home"})"),
            "error: Invalid app action: unknown desktop calendar id; enable sync and read the calendar scope first");
  EXPECT_FALSE(model().syncsCalendarEntriesToApple());
  EXPECT_EQ(control("calendar", "configure", R"({"apple_sync":false,"apple_calendar_id":"home"})"),
            "error: Invalid app action: Select a calendar while desktop calendar sync is enabled");

  calendar->grantsAccess = false;
  // Denied access is not an error of the command: it answers normally and reports sync as
  // inactive.
  EXPECT_EQ(reply("calendar", "configure", R"({"apple_sync":true})"),
            "Calendar configured; desktop calendar sync inactive.");
  calendar->grantsAccess = true;
  EXPECT_EQ(reply("calendar", "configure", R"({"apple_sync":true})"),
            "Calendar configured; desktop calendar sync active.");
  // The same ID that was refused above is accepted now that sync is active and the calendars can
  // be read.
  EXPECT_EQ(reply("calendar", "configure", R"({"apple_calendar_id":"home"})"),
            "Calendar configured; desktop calendar sync active.");
  EXPECT_EQ(model().selectedAppleCalendarIdentifier(), "home");

  // With the mirror active, a set writes to the desktop calendar by itself, without a separate
  // sync.
  EXPECT_EQ(reply("calendar", "set", R"({"date":"2030-05-01","text":"Dentist"})"),
            "Calendar entry for 2030-05-01 saved locally. Synced with the desktop calendar.");
  EXPECT_EQ(reply("calendar", "sync", R"({"date":"2030-05-01"})"), "Local entries synced to the desktop calendar.");
  // The same failing day gives two outcomes. A set has already saved the entry, so it succeeds and
  // adds that the desktop calendar was not updated; a sync had nothing else to do, so it answers
  // with an error.
  calendar->failingDays["2030-05-01"] = "The calendar is read-only.";
  EXPECT_EQ(reply("calendar", "set", R"({"date":"2030-05-01","text":"Dentist at nine"})"),
            "Calendar entry for 2030-05-01 saved locally. The desktop calendar was NOT updated: The calendar is read-only.");
  const QString failed = control("calendar", "sync", R"({"date":"2030-05-01"})");
  EXPECT_TRUE(failed.startsWith("error: Some local entries could not be synced")) << failed.toStdString();

  // A sync already under way (the mirror still connecting) is not reported
  // as finished.
  model().setIsUpdatingCalendarSync(true);
  EXPECT_EQ(reply("calendar", "sync", R"({"date":"2030-05-01"})"),
            "A desktop calendar sync is already under way; nothing new was started.");
  // The flag was raised by hand, with no real sync behind it to lower it again.
  model().setIsUpdatingCalendarSync(false);
}

// A stop heard while a command waits: the entry was stored before the wait,
// so the answer says it was saved; a mirror stopped before access was given
// is left off and the answer is the cancellation.
TEST_F(CalendarControl, AStoppedCommandAnswersWhatItDid) {
  // The order matters: the command starts and waits on something held back, the stop is requested,
  // and then the wait is released. Releasing first could let the command finish before it was ever
  // stopped.
  const auto stopped = [&](const char* command, const char* arguments, const std::function<void()>& release) {
    std::stop_source stop;
    auto task = performModuleControl("calendar", command, AIJSONValue::parse(arguments), model(), {}, stop.get_token());
    stop.request_stop();
    release();
    const auto answer = OrvantaTest::finish(task);
    return answer ? "ok: " + *answer : "error: " + message(answer.error());
  };
  // The next scheduling call is held, so the stop arrives when the entry is stored but the
  // reminder is still pending.
  auto held = scheduler->holdNext();
  EXPECT_TRUE(stopped("set", R"({"date":"2030-05-01","text":"Dentist","reminder_at":"2030-05-01T08:00:00Z"})",
                      [&] { held->open(); })
                  .startsWith("ok: Calendar entry for 2030-05-01 saved; reminder 2030-05-01 "));
  // The access request now waits until it is opened, which places the stop before sync can be
  // turned on.
  calendar->lateAccess.emplace();
  EXPECT_EQ(stopped("configure", R"({"apple_sync":true})", [&] { calendar->lateAccess->open(); }),
            "error: The operation was cancelled.");
  EXPECT_FALSE(model().syncsCalendarEntriesToApple());
  // Nothing reached the desktop calendar: sync was off for the set, and the stopped configure
  // wrote no entries.
  EXPECT_TRUE(calendar->writes.empty());
}

}  // namespace
