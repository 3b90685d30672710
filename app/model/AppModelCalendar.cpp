// The calendar's day entries, their local reminders and the mirror into the
// desktop's shared calendar. Saving stores the entry first, so a failed
// write to the shared calendar never loses it.
#include <QCoreApplication>
#include <QPointer>

#include <algorithm>

#include "app/model/AppModel.h"
#include "app/platform/settings/SettingsJSON.h"

namespace Orvanta {

namespace {

// Keeps one text entry per day, keyed by a day string, and lets either a local notification or the
// shared calendar's event remind the user of it. Saving updates the local map, then writes to the
// shared calendar if the mirror is on, and schedules a local reminder if it is off or the write
// fails. Turning the mirror on asks for access, settles on a writable calendar, pushes the local
// entries and then reads the events back. The map can change during a co_await, so code that
// resumes looks the day up again instead of keeping an iterator.
QString translated(const char* text) { return QCoreApplication::translate("Orvanta::AppModel", text); }

// One identifier per day, so a cancellation reaches whatever reminder was scheduled for that day,
// whichever method scheduled it.
QString calendarNotificationIdentifier(const QString& dayKey) { return QStringLiteral("tessarine.calendar.") + dayKey; }

}  // namespace

void AppModel::setAvailableAppleCalendars(AppleCalendarOptions value) {
  assignObserved(*this, availableAppleCalendars_, std::move(value), &AppModel::availableAppleCalendarsChanged);
}

void AppModel::setAppleCalendarEventsByDay(AppleCalendarEventsByDay value) {
  assignObserved(*this, appleCalendarEventsByDay_, std::move(value), &AppModel::appleCalendarEventsByDayChanged);
}

void AppModel::setCalendarSyncFeedback(OptionalText value) {
  assignObserved(*this, calendarSyncFeedback_, std::move(value), &AppModel::calendarSyncFeedbackChanged);
}

void AppModel::setIsUpdatingCalendarSync(bool value) {
  assignObserved(*this, isUpdatingCalendarSync_, value, &AppModel::isUpdatingCalendarSyncChanged);
}

// True implies that the service exists, and callers dereference it on that ground.
bool AppModel::hasFullCalendarAccess() const { return calendarSyncService && calendarSyncService->hasFullAccess(); }

void AppModel::clearCalendarReminderRequest(const QString& dayKey, const QUuid& requestID) {
  const auto found = calendarReminderRequests_.find(dayKey);
  // The request is removed only if it is still the caller's own. If save A is followed by save B
  // for the same day, B's token has replaced A's, and A finishing late leaves it alone.
  if (found != calendarReminderRequests_.end() && found->second == requestID) calendarReminderRequests_.erase(found);
}

QString AppModel::calendarEntryText(const QDateTime& date) const {
  const auto found = calendarEntries_.find(calendarDayKey(date));
  return found == calendarEntries_.end() ? QString() : found->second.text;
}

bool AppModel::hasCalendarContent(const QDateTime& date) const {
  const QString dayKey = calendarDayKey(date);
  // An entry of nothing but white space does not count as content; the day can still qualify
  // through a shared calendar event.
  if (const auto entry = calendarEntries_.find(dayKey);
      entry != calendarEntries_.end() && !entry->second.text.trimmed().isEmpty()) {
    return true;
  }
  const auto events = appleCalendarEventsByDay_.find(dayKey);
  return events != appleCalendarEventsByDay_.end() && !events->second.isEmpty();
}

// The parameters are taken by value because the coroutine uses them after it has suspended, when
// the caller's own variables may be gone.
QCoro::Task<void> AppModel::scheduleCalendarReminder(std::optional<QDateTime> date, QString body, QString identifier,
                                                     QString dayKey, QUuid requestID) {
  // No date means that the day should have no reminder, so one left from an earlier save is
  // withdrawn.
  if (!date) {
    cancelNotification(identifier);
    co_return;
  }
  QPointer<AppModel> self(this);
  auto scheduling = scheduleNotification(identifier, translated("Calendar reminder"), body, *date);
  const auto scheduled = co_await scheduling;
  // A reminder replaced by a newer one for the same identifier is not a failure to report: the
  // newer request now answers for the day.
  if (!self || scheduled || scheduled.error() == ReminderNotificationError::replaced) co_return;
  const auto current = calendarReminderRequests_.find(dayKey);
  // The token shows whether this save is still the latest for the day. If not, its failure must
  // not strip the reminder date from the newer entry.
  if (current == calendarReminderRequests_.end() || current->second != requestID) co_return;
  if (calendarEntries_.contains(dayKey)) {
    // Changed in a copy and assigned through the setter, so the change goes through the same route
    // as other edits of the entries. The text stays; only the date that could not be kept is
    // cleared.
    CalendarEntries entries = calendarEntries_;
    entries[dayKey].reminderDate.reset();
    setCalendarEntries(std::move(entries));
  }
  setErrorMessage(translated("The calendar entry was saved, but its reminder could not be scheduled: %1")
                      .arg(localizedMessage(scheduled.error())));
}

// Precondition: the entry has a reminder date, since it is dereferenced without a test. In
// contrast to scheduleCalendarReminder, a failure leaves the stored date in place and just shows
// the message.
QCoro::Task<void> AppModel::rescheduleCalendarReminder(QString dayKey, CalendarDayEntry entry) {
  QPointer<AppModel> self(this);
  auto scheduling = scheduleNotification(calendarNotificationIdentifier(dayKey), translated("Calendar reminder"),
                                         entry.text.trimmed(), *entry.reminderDate);
  const auto scheduled = co_await scheduling;
  if (!self || scheduled || scheduled.error() == ReminderNotificationError::replaced) co_return;
  // An entry saved meanwhile has scheduled its own reminder.
  const auto current = calendarEntries_.find(dayKey);
  // The whole entry is compared, so a changed text or date is enough to silence the old failure.
  if (current == calendarEntries_.end() || !(current->second == entry)) co_return;
  setErrorMessage(localizedMessage(scheduled.error()));
}

// The local map is updated before the first suspension, so the entry is kept whatever the shared
// calendar answers. Empty or blank text removes the day's entry. The outcome says synced or failed
// when the mirror is on; with the mirror off it keeps its default kind.
QCoro::Task<CalendarEntrySaveOutcome> AppModel::saveCalendarEntry(QString text, QDateTime date,
                                                                  std::optional<QDateTime> reminderDate) {
  const QString dayKey = calendarDayKey(date);
  const QString trimmed = text.trimmed();
  const QUuid token = QUuid::createUuid();
  // Registered before any wait, so an earlier save of the same day that is still waiting sees that
  // it has been overtaken.
  calendarReminderRequests_[dayKey] = token;
  std::optional<QString> eventIdentifier;
  if (const auto existing = calendarEntries_.find(dayKey); existing != calendarEntries_.end()) {
    // Taken before the entry may be erased below. The request to the shared calendar can then
    // still name the event that belonged to a deleted entry.
    eventIdentifier = existing->second.appleEventIdentifier;
  }
  CalendarEntries entries = calendarEntries_;
  if (trimmed.isEmpty()) {
    entries.erase(dayKey);
  } else {
    // The text is stored as typed. The trimmed form decides whether the entry is empty and serves
    // as the reminder's body.
    entries[dayKey] = CalendarDayEntry{text, eventIdentifier, reminderDate};
  }
  setCalendarEntries(std::move(entries));

  QPointer<AppModel> self(this);
  // A removed entry passes no date on, which makes scheduleCalendarReminder cancel the day's old
  // notification.
  const std::optional<QDateTime> localReminder = trimmed.isEmpty() ? std::nullopt : reminderDate;
  const QString identifier = calendarNotificationIdentifier(dayKey);
  CalendarEntrySaveOutcome outcome;
  if (!syncsCalendarEntriesToApple_) {
    auto scheduling = scheduleCalendarReminder(localReminder, trimmed, identifier, dayKey, token);
    co_await scheduling;
    if (!self) co_return outcome;
    clearCalendarReminderRequest(dayKey, token);
    co_return outcome;
  }

  // Starts out as a failure, so without a service the code takes the same path as a refused write:
  // feedback and a local reminder.
  std::expected<std::optional<QString>, CalendarSyncFailure> written =
      std::unexpected(CalendarSyncFailure::of(CalendarSyncError::accessDenied));
  if (const std::shared_ptr<CalendarSyncServicing> service = calendarSyncService) {
    auto writing = service->sync(CalendarSyncRequest{dayKey, date.toLocalTime().date(), text, eventIdentifier,
                                                     reminderDate, selectedAppleCalendarIdentifier_});
    written = co_await writing;
    if (!self) co_return outcome;
  }
  if (written) {
    // The entry may have been removed during the write. The test keeps operator[] from creating an
    // empty entry for that day just to hold the identifier.
    if (!trimmed.isEmpty() && calendarEntries_.contains(dayKey)) {
      CalendarEntries linked = calendarEntries_;
      linked[dayKey].appleEventIdentifier = *written;
      setCalendarEntries(std::move(linked));
    }
    // The shared calendar's event carries the alarm now.
    cancelNotification(identifier);
    setCalendarSyncFeedback(translated("Saved to the desktop calendar."));
    // Reads the events back so that the view shows what the shared calendar now holds, including
    // the event just written.
    auto refreshing = refreshAppleCalendarEvents(date);
    co_await refreshing;
    if (!self) co_return outcome;
    outcome.kind = CalendarEntrySaveOutcome::Kind::synced;
  } else {
    const QString description = written.error().localizedDescription;
    setCalendarSyncFeedback(translated("Saved locally, but the desktop calendar could not be updated: %1").arg(description));
    // The event that would have carried the alarm was not written, so the reminder is scheduled
    // locally instead.
    auto scheduling = scheduleCalendarReminder(localReminder, trimmed, identifier, dayKey, token);
    co_await scheduling;
    if (!self) co_return outcome;
    outcome = {CalendarEntrySaveOutcome::Kind::failed, description};
  }
  // Reached on both mirror paths once the result is settled; a newer save's token survives this.
  clearCalendarReminderRequest(dayKey, token);
  co_return outcome;
}

void AppModel::selectSyncCalendar(const QString& identifier) {
  const bool offered = std::any_of(availableAppleCalendars_.begin(), availableAppleCalendars_.end(),
                                   [&](const AppleCalendarOption& option) { return option.id == identifier; });
  // An identifier outside the current list of writable calendars is ignored, and neither selection
  // nor feedback changes.
  if (!offered) return;
  setSelectedAppleCalendarIdentifier(identifier);
  setCalendarSyncFeedback(translated("New and edited Orvanta entries will use this desktop calendar."));
}

// Turning the mirror off takes effect at once and clears the calendars and events shown, while
// local entries and their event identifiers stay. Turning it on returns true only if every
// attempted entry was written and no stop was requested; false can therefore also mean that the
// mirror is on but an entry failed.
QCoro::Task<bool> AppModel::setAppleCalendarSync(bool enabled, std::stop_token stop) {
  setCalendarSyncFeedback(std::nullopt);
  if (!enabled) {
    if (!syncsCalendarEntriesToApple_) co_return true;
    setSyncsCalendarEntriesToApple(false);
    persist(QStringLiteral("syncsCalendarEntriesToApple"), false);
    setAvailableAppleCalendars({});
    setAppleCalendarEventsByDay({});
    co_return true;
  }

  setIsUpdatingCalendarSync(true);
  // Kept so that a failure leaves the setting as it was: a mirror already on stays on when a new
  // access request is refused.
  const bool previous = syncsCalendarEntriesToApple_;
  QPointer<AppModel> self(this);
  const std::shared_ptr<CalendarSyncServicing> service = calendarSyncService;
  std::optional<CalendarSyncFailure> failure;
  if (!service) {
    failure = CalendarSyncFailure::of(CalendarSyncError::accessDenied);
  } else {
    auto asking = service->requestAccess();
    const auto granted = co_await asking;
    if (!self) co_return false;
    // A stop is honoured once the access question has been answered, before the calendars or the
    // setting are changed.
    if (stop.stop_requested()) {
      setCalendarSyncFeedback(translated("The operation was cancelled."));
      setIsUpdatingCalendarSync(false);
      co_return false;
    }
    // Two layers are told apart: the request itself failed, or it succeeded with the answer no.
    if (!granted) {
      failure = granted.error();
    } else if (!*granted) {
      failure = CalendarSyncFailure::of(CalendarSyncError::accessDenied);
    } else {
      setAvailableAppleCalendars(service->writableCalendars());
      // An empty list is a failure in its own right. It also guarantees that calendars.first()
      // below has an element.
      if (availableAppleCalendars_.isEmpty()) failure = CalendarSyncFailure::of(CalendarSyncError::noWritableCalendar);
    }
  }
  if (failure) {
    setSyncsCalendarEntriesToApple(previous);
    persist(QStringLiteral("syncsCalendarEntriesToApple"), previous);
    setCalendarSyncFeedback(failure->localizedDescription);
    setIsUpdatingCalendarSync(false);
    co_return false;
  }

  const auto& calendars = availableAppleCalendars_;
  const bool selectionWritable = std::any_of(calendars.begin(), calendars.end(), [&](const AppleCalendarOption& option) {
    return option.id == selectedAppleCalendarIdentifier_;
  });
  // A selection that can still be written to is kept. Otherwise the service's default is taken,
  // and the first calendar in the list if there is no default.
  if (!selectionWritable) {
    setSelectedAppleCalendarIdentifier(service->defaultCalendarIdentifier().value_or(calendars.first().id));
  }
  // Must be on before the events are refreshed below, because refreshAppleCalendarEvents empties
  // the days while the mirror is off.
  setSyncsCalendarEntriesToApple(true);
  persist(QStringLiteral("syncsCalendarEntriesToApple"), true);
  // The result is kept for the return value alone: the events are read even if some entries
  // failed.
  auto syncing = syncLocalCalendarEntriesToApple(stop);
  const bool synced = co_await syncing;
  if (!self) co_return false;
  auto refreshing = refreshAppleCalendarEvents(qtDateTime(now_));
  co_await refreshing;
  if (!self) co_return false;
  setIsUpdatingCalendarSync(false);
  co_return synced;
}

QCoro::Task<bool> AppModel::syncCalendarNow(QDateTime around, std::stop_token stop) {
  // An update already under way counts as success, so a second press neither starts a parallel run
  // nor shows an error.
  if (isUpdatingCalendarSync_) co_return true;
  QPointer<AppModel> self(this);
  if (syncsCalendarEntriesToApple_ && hasFullCalendarAccess()) {
    setCalendarSyncFeedback(std::nullopt);
    setIsUpdatingCalendarSync(true);
    auto syncing = syncLocalCalendarEntriesToApple(stop);
    const bool synced = co_await syncing;
    if (!self) co_return false;
    auto refreshing = refreshAppleCalendarEvents(around);
    co_await refreshing;
    if (!self) co_return false;
    // The entry sync leaves its own message when it wrote entries or met a failure. This one fills
    // the gap when there were no local entries to push.
    if (!calendarSyncFeedback_ && synced) setCalendarSyncFeedback(translated("The desktop calendar is up to date."));
    setIsUpdatingCalendarSync(false);
    co_return synced;
  }
  // Without the mirror or without access, syncing now means turning it on, with the access request
  // that entails.
  auto enabling = setAppleCalendarSync(true, stop);
  const bool enabled = co_await enabling;
  if (!self || stop.stop_requested()) co_return false;
  // A sync that failed an entry still turned the mirror on: the shown date's
  // events are read all the same.
  if (!syncsCalendarEntriesToApple_ || !hasFullCalendarAccess()) co_return false;
  auto refreshing = refreshAppleCalendarEvents(around);
  co_await refreshing;
  // The model is tested once more because the refresh has suspended since the last test.
  co_return enabled && !self.isNull();
}

// Brings the calendars, the selection and the events up to date for a mirror that is already on;
// it pushes no local entries.
QCoro::Task<void> AppModel::refreshAppleCalendarState() {
  if (!syncsCalendarEntriesToApple_) co_return;
  const std::shared_ptr<CalendarSyncServicing> service = calendarSyncService;
  if (service && !service->hasFullAccess() && !isUpdatingCalendarSync_) {
    // The service connects without holding the GUI thread; meanwhile the
    // views show a sync under way.
    QPointer<AppModel> self(this);
    setIsUpdatingCalendarSync(true);
    auto asking = service->requestAccess();
    // The answer is not used here, because hasFullCalendarAccess is asked below and decides for
    // the connected and the newly asked case alike.
    co_await asking;
    if (!self) co_return;
    setIsUpdatingCalendarSync(false);
    // Turned off meanwhile.
    if (!syncsCalendarEntriesToApple_) co_return;
  }
  if (!hasFullCalendarAccess()) {
    setCalendarSyncFeedback(localizedMessage(CalendarSyncError::accessDenied));
    co_return;
  }
  setAvailableAppleCalendars(calendarSyncService->writableCalendars());
  const bool selectionWritable =
      std::any_of(availableAppleCalendars_.begin(), availableAppleCalendars_.end(),
                  [&](const AppleCalendarOption& option) { return option.id == selectedAppleCalendarIdentifier_; });
  if (!selectionWritable) {
    // Without a default calendar the selection becomes empty, whereas turning the mirror on falls
    // back to the first writable calendar.
    setSelectedAppleCalendarIdentifier(calendarSyncService->defaultCalendarIdentifier().value_or(QString()));
  }
  auto refreshing = refreshAppleCalendarEvents(qtDateTime(now_));
  co_await refreshing;
}

QCoro::Task<void> AppModel::refreshAppleCalendarEvents(QDateTime around) {
  const std::shared_ptr<CalendarSyncServicing> service = calendarSyncService;
  if (!syncsCalendarEntriesToApple_ || !hasFullCalendarAccess()) {
    // Events read earlier are dropped when the mirror is off or access is gone, so the views do
    // not go on showing them.
    setAppleCalendarEventsByDay({});
    co_return;
  }
  // The service needs no null test here, since full access was confirmed just above.
  setAvailableAppleCalendars(service->writableCalendars());
  QPointer<AppModel> self(this);
  auto reading = service->events(around);
  AppleCalendarEventsByDay events = co_await reading;
  if (!self) co_return;
  setAppleCalendarEventsByDay(std::move(events));
}

// Pushes the entries one at a time and carries on after a failure. With three entries of which the
// second fails, the first and third are linked to their events, the feedback gives the second's
// message and the result is false.
QCoro::Task<bool> AppModel::syncLocalCalendarEntriesToApple(std::stop_token stop) {
  const std::shared_ptr<CalendarSyncServicing> service = calendarSyncService;
  QPointer<AppModel> self(this);
  std::optional<CalendarSyncFailure> firstFailure;
  // The map's order is ascending string order: for day keys, chronological.
  QStringList dayKeys;
  // The keys are copied first because the loop suspends and assigns a new map, either of which
  // would break an iteration over calendarEntries_ itself.
  for (const auto& [dayKey, entry] : calendarEntries_) dayKeys.append(dayKey);
  for (const QString& dayKey : dayKeys) {
    // Tested between entries, so a write that has begun is completed and its identifier stored.
    // Entries already written stay linked.
    if (stop.stop_requested()) break;
    const auto day = parseCalendarDayKey(dayKey);
    // A key that does not parse as a day is passed over without counting as a failure.
    if (!day) continue;
    const auto found = calendarEntries_.find(dayKey);
    if (found == calendarEntries_.end() || found->second.text.trimmed().isEmpty()) continue;
    // A copy, since the iterator may no longer be valid after the write is awaited.
    const CalendarDayEntry entry = found->second;
    std::expected<std::optional<QString>, CalendarSyncFailure> written =
        std::unexpected(CalendarSyncFailure::of(CalendarSyncError::accessDenied));
    if (service) {
      auto writing = service->sync(CalendarSyncRequest{dayKey, *day, entry.text, entry.appleEventIdentifier,
                                                       entry.reminderDate, selectedAppleCalendarIdentifier_});
      written = co_await writing;
      if (!self) co_return false;
    }
    if (!written) {
      // The first failure alone is kept, as the feedback has room for one reason.
      if (!firstFailure) firstFailure = written.error();
      continue;
    }
    // The entry may have gone while the write was under way.
    if (calendarEntries_.contains(dayKey)) {
      CalendarEntries entries = calendarEntries_;
      entries[dayKey].appleEventIdentifier = *written;
      setCalendarEntries(std::move(entries));
    }
    // After a successful write the event stands for the reminder, so the local one is withdrawn
    // and the user is not reminded twice. A failed entry has left the loop body earlier and keeps
    // its local reminder.
    cancelNotification(calendarNotificationIdentifier(dayKey));
  }
  if (firstFailure) {
    setCalendarSyncFeedback(
        translated("Some local entries could not be synced: %1").arg(firstFailure->localizedDescription));
  } else if (!calendarEntries_.empty() && !stop.stop_requested()) {
    setCalendarSyncFeedback(translated("Local entries synced to the desktop calendar."));
  }
  co_return !firstFailure && !stop.stop_requested();
}

}  // namespace Orvanta
