// The todo list's operations and its reminders. Scheduling suspends, and the
// list may change meanwhile: every request carries a token, and a result
// whose token is no longer the newest is dropped.
#include <QCoreApplication>
#include <QPointer>

#include <algorithm>
#include <chrono>

#include "app/model/AppModel.h"
#include "app/model/settings-store/ReminderTiming.h"
#include "app/platform/settings/SettingsJSON.h"

namespace Orvanta {

namespace {

constexpr std::chrono::milliseconds textEditRescheduleDelay{500};

QString todoNotificationIdentifier(const QUuid& id) {
  // Built from the item's id alone, without braces and in lower case, so a later schedule or
  // cancel for the same item uses the same name. Changing the format would leave notifications
  // scheduled under the old one out of reach of cancelNotification.
  return QStringLiteral("tessarine.todo.") + id.toString(QUuid::WithoutBraces).toLower();
}

QString todoNotificationTitle() { return QCoreApplication::translate("Orvanta::AppModel", "TO DO reminder"); }

// The result points into the list passed in and holds only while that list is unchanged. Callers
// turn it into an index before replacing the list and look the item up again after a co_await.
const DesktopTodoItem* findItem(const DesktopTodoItems& items, const QUuid& id) {
  const auto found = std::find_if(items.begin(), items.end(), [&](const DesktopTodoItem& item) { return item.id == id; });
  return found == items.end() ? nullptr : &*found;
}

}  // namespace

// Services shared with the calendar.

QCoro::Task<std::expected<void, ReminderNotificationError>> AppModel::scheduleNotification(QString identifier,
                                                                                           QString title, QString body,
                                                                                           QDateTime date) {
  // The scheduler is held for the whole wait, even if it is replaced.
  const std::shared_ptr<ReminderNotificationScheduling> scheduler = reminderNotifications;
  // A missing scheduler is returned as an error, so that setTodoReminder can show a message and
  // leave the date unset.
  if (!scheduler) co_return std::unexpected(ReminderNotificationError::unavailableOutsideApplication);
  // Named, not a temporary: GCC 12 destroys temporaries of a co_await
  // expression twice.
  auto scheduling = scheduler->schedule(std::move(identifier), std::move(title), std::move(body), std::move(date));
  co_return co_await scheduling;
}

void AppModel::cancelNotification(const QString& identifier) {
  if (reminderNotifications) reminderNotifications->cancel(identifier);
}

bool AppModel::hasReminderAhead(const DesktopTodoItem& item) const {
  // Compares with the model's now_, and a reminder due exactly now no longer counts.
  // rescheduleTodoReminder checks again with the system clock before it schedules.
  return !item.isCompleted && item.reminderDate && *item.reminderDate > qtDateTime(now_);
}

void AppModel::clearTodoReminderRequest(const QUuid& itemID, const QUuid& requestID) {
  const auto found = todoReminderRequests_.find(itemID);
  // Erases the entry only while it still holds this request's token. A newer request for the same
  // item has overwritten it and must keep its own.
  if (found != todoReminderRequests_.end() && found->second == requestID) todoReminderRequests_.erase(found);
}

void AppModel::cancelTodoRescheduleTask(const QUuid& itemID) {
  const auto found = todoReminderRescheduleTasks_.find(itemID);
  if (found == todoReminderRescheduleTasks_.end()) return;
  // This only signals the coroutine, which ends at its next check. The stop state is shared with
  // the coroutine's token, so the map entry can go at once.
  found->second.request_stop();
  todoReminderRescheduleTasks_.erase(found);
}

void AppModel::cancelTodoReminderRescheduleTasks() {
  for (auto& [id, task] : todoReminderRescheduleTasks_) task.request_stop();
  todoReminderRescheduleTasks_.clear();
}

// Editing.

void AppModel::addTodoItem(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return;
  DesktopTodoItems items = todoItems_;
  items.append(DesktopTodoItem{QUuid::createUuid(), trimmed, false, std::nullopt});
  setTodoItems(std::move(items));
}

QCoro::Task<bool> AppModel::setTodoReminder(QUuid id, std::optional<QDateTime> date, std::optional<QString> text,
                                            std::stop_token cancellation) {
  const DesktopTodoItem* item = findItem(todoItems_, id);
  if (item == nullptr) co_return false;
  const QUuid token = QUuid::createUuid();
  // Overwriting the token outdates a request still waiting for this item. The reschedule task is
  // stopped as well, so that it cannot put the old text or date back over this request.
  todoReminderRequests_[id] = token;
  cancelTodoRescheduleTask(id);

  if (!date) {
    DesktopTodoItems items = todoItems_;
    auto& cleared = items[item - todoItems_.constData()];
    cleared.reminderDate.reset();
    if (text) cleared.text = *text;
    setTodoItems(std::move(items));
    cancelNotification(todoNotificationIdentifier(id));
    clearTodoReminderRequest(id, token);
    co_return true;
  }

  // Copied because item may dangle once the list is replaced during the wait. The copy also shows
  // afterwards whether the item was edited.
  const DesktopTodoItem before = *item;
  QPointer<AppModel> self(this);
  auto scheduling =
      scheduleNotification(todoNotificationIdentifier(id), todoNotificationTitle(), text.value_or(before.text), *date);
  const auto scheduled = co_await scheduling;
  // The QPointer is null once the model has been destroyed, so no member may be touched before
  // this check.
  if (!self) co_return false;
  // False when a newer request has overwritten the token, and also when completing or deleting the
  // item has removed it.
  const bool current = [&] {
    const auto found = todoReminderRequests_.find(id);
    return found != todoReminderRequests_.end() && found->second == token;
  }();
  bool applied = false;
  if (cancellation.stop_requested()) {
    // Whoever cancelled no longer wants the reminder; nothing to report. A
    // notification scheduled meanwhile replaced the item's own: the item's
    // reminder as it stands is scheduled again, or none is left.
    if (scheduled && current) {
      const DesktopTodoItem* latest = findItem(todoItems_, id);
      if (latest != nullptr && hasReminderAhead(*latest)) {
        startTodoRescheduleTask(id, *latest);
      } else {
        cancelNotification(todoNotificationIdentifier(id));
      }
    }
  } else if (!scheduled) {
    // A request that was replaced or is out of date fails silently, because a later one now
    // decides about the reminder.
    if (current && scheduled.error() != ReminderNotificationError::replaced) {
      setErrorMessage(localizedMessage(scheduled.error()));
    }
  } else if (const DesktopTodoItem* latest = findItem(todoItems_, id);
             current && latest != nullptr && !latest->isCompleted && (!text || *latest == before)) {
    // With a text given, the item must be exactly as it was before the wait, so a newer edit is
    // not overwritten. Without one, only the date is set: an item renamed during the wait keeps
    // its new name.
    const auto index = latest - todoItems_.constData();
    DesktopTodoItems items = todoItems_;
    if (text) items[index].text = *text;
    items[index].reminderDate = *date;
    setTodoItems(std::move(items));
    applied = true;
  }
  clearTodoReminderRequest(id, token);
  co_return applied;
}

void AppModel::updateTodoItemText(const QUuid& id, const QString& text) {
  const DesktopTodoItem* item = findItem(todoItems_, id);
  if (item == nullptr) return;
  const auto index = item - todoItems_.constData();
  DesktopTodoItems items = todoItems_;
  items[index].text = text;
  setTodoItems(std::move(items));
  const DesktopTodoItem& edited = todoItems_[index];
  // Passing no copy makes the task wait 500 ms first, and each further edit stops it and starts
  // another. Edits at 0, 200 and 400 ms therefore lead to one rescheduling, at about 900 ms.
  if (hasReminderAhead(edited)) startTodoRescheduleTask(id, std::nullopt);
}

void AppModel::toggleTodoItemCompletion(const QUuid& id) {
  // Without its token, a setTodoReminder still waiting for this item can no longer apply its date.
  todoReminderRequests_.erase(id);
  const DesktopTodoItem* item = findItem(todoItems_, id);
  if (item == nullptr) return;
  const auto index = item - todoItems_.constData();
  DesktopTodoItems items = todoItems_;
  items[index].isCompleted = !items[index].isCompleted;
  setTodoItems(std::move(items));
  cancelTodoRescheduleTask(id);
  const DesktopTodoItem toggled = todoItems_[index];
  if (toggled.isCompleted) {
    cancelNotification(todoNotificationIdentifier(id));
  } else if (hasReminderAhead(toggled)) {
    // Reopening an item schedules its reminder again if it is still ahead. Passing the copy skips
    // the delay used for text edits.
    startTodoRescheduleTask(id, toggled);
  }
}

void AppModel::deleteTodoItem(const QUuid& id) {
  todoReminderRequests_.erase(id);
  cancelTodoRescheduleTask(id);
  DesktopTodoItems items = todoItems_;
  items.removeIf([&](const DesktopTodoItem& item) { return item.id == id; });
  setTodoItems(std::move(items));
  cancelNotification(todoNotificationIdentifier(id));
}

void AppModel::clearCompletedTodoItems() {
  // The ids are collected first because the completed items are gone from the list by the time
  // their reminders are cancelled.
  QList<QUuid> completed;
  DesktopTodoItems open;
  for (const auto& item : todoItems_) {
    if (item.isCompleted) {
      completed.append(item.id);
    } else {
      open.append(item);
    }
  }
  setTodoItems(std::move(open));
  for (const auto& id : completed) {
    todoReminderRequests_.erase(id);
    cancelTodoRescheduleTask(id);
    cancelNotification(todoNotificationIdentifier(id));
  }
}

void AppModel::moveTodoItem(const QUuid& id, const std::optional<QUuid>& before) {
  const DesktopTodoItem* item = findItem(todoItems_, id);
  if (item == nullptr) return;
  DesktopTodoItems items = todoItems_;
  const DesktopTodoItem moved = items.takeAt(item - todoItems_.constData());
  // Looked up after the item has been taken out, so the index fits the shortened list: moving A
  // before C in A, B, C finds C at 1 and gives B, A, C. A target that is absent, unknown or the
  // moved item itself is not found, and the item goes to the end.
  const DesktopTodoItem* target = before ? findItem(items, *before) : nullptr;
  if (target != nullptr) {
    items.insert(target - items.constData(), moved);
  } else {
    items.append(moved);
  }
  setTodoItems(std::move(items));
}

// Rescheduling.

void AppModel::scheduleSavedReminders() {
  for (const DesktopTodoItem& item : todoItems_) {
    if (hasReminderAhead(item)) startTodoRescheduleTask(item.id, item);
  }
  const QDateTime now = qtDateTime(now_);
  for (const auto& [dayKey, entry] : calendarEntries_) {
    if (!entry.reminderDate || *entry.reminderDate <= now || entry.text.trimmed().isEmpty()) continue;
    // While syncing is on, an entry that already has an Apple event gets no notification from
    // here; one without an event still does.
    if (syncsCalendarEntriesToApple_ && entry.appleEventIdentifier) continue;
    [[maybe_unused]] auto scheduling = rescheduleCalendarReminder(dayKey, entry);
  }
}

void AppModel::startTodoRescheduleTask(const QUuid& itemID, std::optional<DesktopTodoItem> copy) {
  cancelTodoRescheduleTask(itemID);
  std::stop_source task;
  // Stored before the coroutine starts, since a QCoro task runs at once up to its first wait and
  // may erase this entry itself. The old entry had to go first, because emplace does not
  // overwrite.
  todoReminderRescheduleTasks_.emplace(itemID, task);
  // Not awaited: the coroutine's frame ends with it.
  [[maybe_unused]] auto running = runTodoRescheduleTask(itemID, std::move(copy), task.get_token());
}

QCoro::Task<void> AppModel::runTodoRescheduleTask(QUuid itemID, std::optional<DesktopTodoItem> copy,
                                                  std::stop_token stop) {
  QPointer<AppModel> self(this);
  if (!copy) {
    MainThreadDelay delay{textEditRescheduleDelay};
    co_await delay;
    // The stop token belongs to the coroutine's frame and can be read even after the model is
    // gone; the members below cannot.
    if (stop.stop_requested() || !self) co_return;
    const DesktopTodoItem* item = findItem(todoItems_, itemID);
    if (item == nullptr || item->isCompleted) co_return;
    copy = *item;
  }
  auto rescheduling = rescheduleTodoReminder(std::move(*copy), stop);
  co_await rescheduling;
  // A stopped task must not erase anything: its entry is already gone, and the map may hold its
  // successor's stop source under the same id.
  if (!self || stop.stop_requested()) co_return;
  todoReminderRescheduleTasks_.erase(itemID);
}

QCoro::Task<void> AppModel::rescheduleTodoReminder(DesktopTodoItem item, std::stop_token cancellation) {
  if (cancellation.stop_requested() || item.isCompleted) co_return;
  const DesktopTodoItem* stored = findItem(todoItems_, item.id);
  // A copy that differs is stale: the later edit looks after the reminder.
  if (stored == nullptr || !(*stored == item)) co_return;
  if (!item.reminderDate || *item.reminderDate <= QDateTime::currentDateTimeUtc()) co_return;
  QPointer<AppModel> self(this);
  auto scheduling =
      scheduleNotification(todoNotificationIdentifier(item.id), todoNotificationTitle(), item.text, *item.reminderDate);
  const auto scheduled = co_await scheduling;
  // The order matters: error() may be read only once scheduled is known to hold no value.
  if (!self || scheduled || cancellation.stop_requested() || scheduled.error() == ReminderNotificationError::replaced) {
    co_return;
  }
  const DesktopTodoItem* latest = findItem(todoItems_, item.id);
  // A failure is shown only if the item is still the one that was scheduled; after an edit the
  // message would concern an outdated reminder.
  if (latest != nullptr && *latest == item) setErrorMessage(localizedMessage(scheduled.error()));
}

}  // namespace Orvanta
