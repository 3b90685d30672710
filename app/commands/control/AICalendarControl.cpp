// The calendar handler: the day entries with their reminders, and the
// mirror to the shared calendar.
#include <QPointer>

#include <algorithm>

#include "app/commands/control/AIModuleControl.h"
#include "app/commands/control/AIModuleHandlers.h"
#include "app/platform/settings/SettingsJSON.h"
#include "app/model/AppModel.h"

namespace Orvanta {

namespace {

// Both the setting and full calendar access are needed for "active". With the setting on but
// access withdrawn, the word is "inactive".
QString syncStateWord(const AppModel& model) {
  return model.syncsCalendarEntriesToApple() && model.hasFullCalendarAccess() ? QStringLiteral("active")
                                                                              : QStringLiteral("inactive");
}

// `advice` follows the full stop directly, so it must be empty or begin with its own space.
AIAppControlError noEntry(const QString& dayKey, const char* advice) {
  return AIAppControlError::unavailable(QStringLiteral("No local calendar entry exists on %1.%2")
                                            .arg(dayKey, QString::fromUtf8(advice)));
}

// Reads and checks both arguments before changing the model. The switch comes first because it has
// to be awaited and can be stopped; the calendar is chosen after it. With neither argument given,
// nothing changes and the reply just reports the sync state.
QCoro::Task<AIAppControlResult<QString>> configure(AppModel& model, AIControlArguments arguments,
                                                   std::stop_token stop) {
  const auto sync = optionalBoolArgument("apple_sync", arguments);
  if (!sync) co_return std::unexpected(sync.error());
  const auto calendar = optionalStringArgument("apple_calendar_id", arguments);
  if (!calendar) co_return std::unexpected(calendar.error());
  if (*calendar) {
    // `*sync` is an optional, so this holds for an explicit false but not for an absent
    // apple_sync. A request with just apple_calendar_id therefore passes here, whatever the
    // current setting.
    if (*sync == false) {
      co_return std::unexpected(
          AIAppControlError::invalid(QStringLiteral("Select a calendar while desktop calendar sync is enabled")));
    }
    // The id must match one the model offers at this moment; while that list is empty, no id is
    // accepted.
    const auto& offered = model.availableAppleCalendars();
    if (std::none_of(offered.begin(), offered.end(),
                     [&](const AppleCalendarOption& option) { return option.id == **calendar; })) {
      co_return std::unexpected(AIAppControlError::invalid(
          QStringLiteral("unknown desktop calendar id; enable sync and read the calendar scope first")));
    }
  }
  // The coroutine holds the model by reference, and the model may be destroyed while it is
  // suspended. `held` turns null in that case, so it has to be tested after the wait and before
  // `model` is used again.
  QPointer<AppModel> held(&model);
  const auto configured = [&] {
    return QStringLiteral("Calendar configured; desktop calendar sync %1.").arg(syncStateWord(model));
  };
  // Tests whether apple_sync was given, not its value; `**sync` below is the value.
  if (*sync) {
    const bool before = model.syncsCalendarEntriesToApple();
    auto switching = model.setAppleCalendarSync(**sync, stop);
    co_await switching;
    if (!held) co_return std::unexpected(applicationGone());
    // Stopped: the calendar is not chosen; a mirror already switched says so.
    if (stop.stop_requested()) {
      // Comparing with the state before the switch tells the two stops apart. If sync was off, on
      // was asked for and it is still off, the call counts as cancelled; if it is already on, the
      // reply reports that.
      if (model.syncsCalendarEntriesToApple() == before) co_return std::unexpected(controlCancelled());
      co_return configured();
    }
  }
  if (*calendar) model.selectSyncCalendar(**calendar);
  co_return configured();
}

// Syncs for the given day, or for the model's current time when no date is given. An invalid date
// is refused before the check for a sync under way.
QCoro::Task<AIAppControlResult<QString>> syncNow(AppModel& model, AIControlArguments arguments, std::stop_token stop) {
  const auto date = optionalDayArgument("date", arguments);
  if (!date) co_return std::unexpected(date.error());
  QPointer<AppModel> held(&model);
  // A sync already under way (the mirror still connecting, say) is joined,
  // not finished: the answer says so instead of claiming it ended.
  if (model.isUpdatingCalendarSync()) {
    co_return QStringLiteral("A desktop calendar sync is already under way; nothing new was started.");
  }
  // Must be read before the wait: the test after it needs to know whether the mirror was on
  // beforehand or was switched on by this sync.
  const bool mirrored = model.syncsCalendarEntriesToApple();
  auto syncing = model.syncCalendarNow(date->value_or(qtDateTime(model.now())), stop);
  const bool synced = co_await syncing;
  if (!held) co_return std::unexpected(applicationGone());
  // A mirror stopped before it was switched on wrote nothing; one stopped
  // between writes answers as a sync that did not finish.
  if (stop.stop_requested() && !mirrored && !model.syncsCalendarEntriesToApple()) {
    co_return std::unexpected(controlCancelled());
  }
  // The same feedback text serves as the error or as the success reply, with a fixed sentence in
  // its place when there is none.
  const auto feedback = model.calendarSyncFeedback();
  // The outcome, not the wording of the feedback, says whether it failed.
  if (!synced) {
    co_return std::unexpected(AIAppControlError::unavailable(
        feedback.value_or(QStringLiteral("The desktop calendar could not be synced."))));
  }
  co_return feedback.value_or(QStringLiteral("Desktop calendar sync finished."));
}

// Empty both for a day without an entry and for an entry without a reminder; callers that need to
// tell these apart must look at the entry's text.
std::optional<QDateTime> existingReminder(const AppModel& model, const QString& dayKey) {
  const auto& entries = model.calendarEntries();
  const auto found = entries.find(dayKey);
  return found == entries.end() ? std::nullopt : found->second.reminderDate;
}

QString outcomeText(const CalendarEntrySaveOutcome& outcome) {
  switch (outcome.kind) {
    case CalendarEntrySaveOutcome::Kind::notRequested: return QStringLiteral("Desktop calendar sync was not requested.");
    case CalendarEntrySaveOutcome::Kind::synced: return QStringLiteral("Synced with the desktop calendar.");
    case CalendarEntrySaveOutcome::Kind::failed: break;
  }
  return QStringLiteral("The desktop calendar was NOT updated: ") + outcome.failureDescription;
}

// Reduces each command to a text and a reminder, then stores both through the one
// saveCalendarEntry call. An empty text stands for deletion. The checks come before the save, so a
// refused command leaves the entry as it was.
QCoro::Task<AIAppControlResult<QString>> dayCommand(AppModel& model, QString command, AIControlArguments arguments) {
  const auto date = requiredDayArgument("date", arguments);
  if (!date) co_return std::unexpected(date.error());
  const QString dayKey = calendarDayKey(*date);
  const QString existingText = model.calendarEntryText(*date);
  // Starts from the stored reminder, so set and append without a new one keep it instead of
  // dropping it.
  std::optional<QDateTime> reminder = existingReminder(model, dayKey);
  QString text;
  if (command == QLatin1String("set") || command == QLatin1String("append")) {
    const auto added = requiredStringArgument("text", arguments);
    if (!added) co_return std::unexpected(added.error());
    // Appending to a day without text acts like set, which avoids a leading line break. With
    // "Lunch" stored, appending "Call" gives the two lines "Lunch" and "Call".
    text = command == QLatin1String("set") || existingText.isEmpty() ? *added
                                                                      : existingText + QLatin1Char('\n') + *added;
    const auto given = futureReminderArgument(model, arguments);
    if (!given) co_return std::unexpected(given.error());
    if (*given) reminder = *given;
  } else if (command == QLatin1String("set_reminder")) {
    if (existingText.isEmpty()) co_return std::unexpected(noEntry(dayKey, " Create it with set first."));
    const auto given = futureReminderArgument(model, arguments);
    if (!given) co_return std::unexpected(given.error());
    // The reminder is optional for set and append, but here it is the whole request, so its
    // absence is an error.
    if (!*given) co_return std::unexpected(AIAppControlError::missing(QStringLiteral("reminder_at")));
    text = existingText;
    reminder = *given;
  } else if (command == QLatin1String("clear_reminder")) {
    if (existingText.isEmpty()) co_return std::unexpected(noEntry(dayKey, ""));
    text = existingText;
    reminder.reset();
  } else if (command == QLatin1String("delete")) {
    // `text` stays empty, which makes the save a deletion. A day without an entry is not refused
    // here, unlike with the two reminder commands.
    reminder.reset();
  } else {
    co_return std::unexpected(
        AIAppControlError::invalid(QStringLiteral("unsupported calendar command '%1'").arg(command)));
  }
  QPointer<AppModel> held(&model);
  auto saving = model.saveCalendarEntry(text, *date, reminder);
  const CalendarEntrySaveOutcome outcome = co_await saving;
  // The entry was stored before the wait, so a stop changes nothing here:
  // the answer says what was done.
  if (!held) co_return std::unexpected(applicationGone());
  // Reads the reminder back from the model, since the save's outcome covers the desktop calendar
  // and not the reminder. A difference is answered as an error although the text is stored. After
  // clear_reminder and delete `reminder` is empty, so the test is skipped.
  if (reminder && existingReminder(model, dayKey) != reminder) {
    co_return std::unexpected(AIAppControlError::unavailable(model.errorMessage().value_or(
        QStringLiteral("The calendar entry was saved, but its reminder could not be scheduled."))));
  }
  // Only delete reaches this point with an empty text: set and append require one, and the
  // reminder commands refuse a day without one.
  co_return QStringLiteral("Calendar entry for ") + dayKey +
      (text.isEmpty() ? QStringLiteral(" deleted") : QStringLiteral(" saved")) + reminderSuffix(model, reminder) +
      QStringLiteral(" locally. ") + outcomeText(outcome);
}

}  // namespace

QCoro::Task<AIAppControlResult<QString>> controlCalendar(AppModel& model, QString command,
                                                         AIControlArguments arguments, std::stop_token stop) {
  if (command == QLatin1String("status")) {
    co_return QStringLiteral("Calendar: %1 local day entry/entries; desktop calendar sync %2.")
        .arg(QString::number(model.calendarEntries().size()), syncStateWord(model));
  }
  if (command == QLatin1String("configure")) {
    auto reply = configure(model, std::move(arguments), std::move(stop));
    co_return co_await reply;
  }
  if (command == QLatin1String("sync")) {
    auto reply = syncNow(model, std::move(arguments), std::move(stop));
    co_return co_await reply;
  }
  // All other commands go here, including unknown ones. The date is checked before the command
  // name, so an unknown command without a date is answered with the date error.
  auto reply = dayCommand(model, std::move(command), std::move(arguments));
  co_return co_await reply;
}

}  // namespace Orvanta
