// The todo list handler.
#include <QPointer>
#include <QTimeZone>

#include "app/commands/control/AIModuleControl.h"
#include "app/commands/control/AIModuleHandlers.h"
#include "app/model/AppModel.h"

namespace Orvanta {

namespace {

QString idText(const QUuid& id) { return id.toString(QUuid::WithoutBraces).toUpper(); }

// Returns a pointer into the model's own list, or null for an unknown id. It must not be kept
// across a change to the list or a co_await.
const DesktopTodoItem* findItem(const AppModel& model, const QUuid& id) {
  for (const auto& item : model.todoItems()) {
    if (item.id == id) return &item;
  }
  return nullptr;
}

// The model's own message wins; the fallback is used only when the model has none.
AIAppControlError reminderNotApplied(const AppModel& model, const char* fallback) {
  return AIAppControlError::unavailable(model.errorMessage().value_or(QString::fromUtf8(fallback)));
}

const char* const notScheduled = "The todo reminder could not be scheduled.";

// Reads text and reminder before adding, so a bad date leaves no item behind. The item has to
// exist before its reminder can be set, because the reminder is requested by the item's id; a
// failure is undone by deleting the item again.
QCoro::Task<AIAppControlResult<QString>> addItem(AppModel& model, AIControlArguments arguments, std::stop_token stop) {
  const auto text = requiredStringArgument("text", arguments);
  if (!text) co_return std::unexpected(text.error());
  const auto reminder = futureReminderArgument(model, arguments);
  if (!reminder) co_return std::unexpected(reminder.error());
  model.addTodoItem(*text);
  // Relies on a new item being the last in the list. It is copied, not referenced, because the
  // list may change while the reminder is being scheduled.
  const DesktopTodoItem item = model.todoItems().back();
  const QString added = QStringLiteral("Added todo %1: %2").arg(idText(item.id), item.text);
  if (!*reminder) co_return added;
  QPointer<AppModel> held(&model);
  auto scheduling = model.setTodoReminder(item.id, *reminder, std::nullopt, stop);
  const bool applied = co_await scheduling;
  if (!held) co_return std::unexpected(applicationGone());
  // The item and its reminder are one request: neither stays without the other.
  if (!applied || stop.stop_requested()) held->deleteTodoItem(item.id);
  // A stop is reported ahead of a failed reminder when both happened; the item is already removed
  // in either case.
  if (stop.stop_requested()) co_return std::unexpected(controlCancelled());
  if (!applied) co_return std::unexpected(reminderNotApplied(*held, notScheduled));
  co_return added + reminderSuffix(*held, *reminder);
}

// Expects one of the six command names listed in controlTodoList. The last branch deletes without
// looking at the name, so a name added to that list without its own branch here would delete the
// item.
QCoro::Task<AIAppControlResult<QString>> itemCommand(AppModel& model, QString command, AIControlArguments arguments,
                                                     std::stop_token stop) {
  const auto id = requiredUUIDArgument("id", arguments);
  if (!id) co_return std::unexpected(id.error());
  const DesktopTodoItem* item = findItem(model, *id);
  if (!item) {
    co_return std::unexpected(AIAppControlError::unavailable(
        QStringLiteral("Todo item %1 was not found. Read the todos scope again.").arg(idText(*id))));
  }
  QPointer<AppModel> held(&model);
  // One reminder request of the command: the date (none clears), the text.
  std::optional<std::pair<std::optional<QDateTime>, std::optional<QString>>> reminderRequest;
  // Replaced only by clear_reminder, so that the fallback text fits what was tried.
  const char* failure = notScheduled;
  if (command == QLatin1String("update")) {
    const auto text = requiredStringArgument("text", arguments);
    if (!text) co_return std::unexpected(text.error());
    // With reminder_at the text and the date travel in one request to setTodoReminder, after both
    // have been read without error. Without it the text is changed directly and no reminder
    // request is made.
    if (arguments.contains("reminder_at")) {
      const auto reminder = futureReminderArgument(model, arguments);
      if (!reminder) co_return std::unexpected(reminder.error());
      reminderRequest.emplace(*reminder, *text);
    } else {
      model.updateTodoItemText(*id, *text);
    }
  } else if (command == QLatin1String("set_reminder")) {
    const auto date = requiredTimestampArgument("reminder_at", arguments);
    if (!date) co_return std::unexpected(date.error());
    const auto reminder = futureReminderDate(model, *date);
    if (!reminder) co_return std::unexpected(reminder.error());
    reminderRequest.emplace(*reminder, std::nullopt);
  } else if (command == QLatin1String("clear_reminder")) {
    // The first empty value means no date, which clears the reminder; the second means no new
    // text, as for set_reminder.
    reminderRequest.emplace(std::nullopt, std::nullopt);
    failure = "The reminder could not be cleared";
  } else if (command == QLatin1String("complete") || command == QLatin1String("reopen")) {
    // Only an open item completes, only a completed one reopens.
    if (item->isCompleted == (command == QLatin1String("reopen"))) model.toggleTodoItemCompletion(*id);
  } else {
    model.deleteTodoItem(*id);
  }
  if (reminderRequest) {
    auto request = model.setTodoReminder(*id, reminderRequest->first, reminderRequest->second, stop);
    const bool applied = co_await request;
    // Must come before the use of held below, since the model may have gone during the wait.
    if (const auto ended = endedWhileWaiting(held, stop)) co_return std::unexpected(*ended);
    if (!applied) co_return std::unexpected(reminderNotApplied(*held, failure));
  }
  // Looked up again because the list may have changed since item was found. If the item is gone,
  // the reply simply carries no reminder text.
  const DesktopTodoItem* after = findItem(*held, *id);
  const bool deleted = command == QLatin1String("delete");
  co_return QStringLiteral("Todo %1 %2%3.")
      .arg(idText(*id), deleted ? QStringLiteral("deleted") : QStringLiteral("updated"),
           after && !deleted ? reminderSuffix(*held, after->reminderDate) : QString());
}

}  // namespace

QCoro::Task<AIAppControlResult<QString>> controlTodoList(AppModel& model, QString command,
                                                         AIControlArguments arguments, std::stop_token stop) {
  if (command == QLatin1String("status")) {
    const auto& items = model.todoItems();
    const auto completed = std::ranges::count_if(items, [](const DesktopTodoItem& item) { return item.isCompleted; });
    co_return QStringLiteral("Todo List: %1 item(s), %2 completed.")
        .arg(QString::number(items.size()), QString::number(completed));
  }
  if (command == QLatin1String("add")) {
    auto adding = addItem(model, std::move(arguments), std::move(stop));
    co_return co_await adding;
  }
  if (command == QLatin1String("reorder")) {
    const auto id = requiredUUIDArgument("id", arguments);
    if (!id) co_return std::unexpected(id.error());
    const auto before = optionalUUIDArgument("before", arguments);
    if (!before) co_return std::unexpected(before.error());
    // Testing *before first keeps an omitted value from being dereferenced. An item placed before
    // itself is refused, as is either id when it is not in the list.
    if (!findItem(model, *id) || (*before && (**before == *id || !findItem(model, **before)))) {
      co_return std::unexpected(AIAppControlError::invalid(
          QStringLiteral("Supply existing distinct todo IDs; omit before to move to the end")));
    }
    model.moveTodoItem(*id, *before);
    co_return QStringLiteral("Todo order updated.");
  }
  if (command == QLatin1String("clear_completed")) {
    // Counted before the removal; afterwards the count would no longer tell how many went.
    const auto completed =
        std::ranges::count_if(model.todoItems(), [](const DesktopTodoItem& item) { return item.isCompleted; });
    model.clearCompletedTodoItems();
    co_return QStringLiteral("Removed %1 completed todo item(s).").arg(completed);
  }
  for (const char* name : {"update", "set_reminder", "clear_reminder", "complete", "reopen", "delete"}) {
    if (command == QLatin1String(name)) {
      // Moving command inside the loop is sound only because this branch returns at once, so no
      // later comparison sees the emptied string.
      auto running = itemCommand(model, std::move(command), std::move(arguments), std::move(stop));
      co_return co_await running;
    }
  }
  co_return std::unexpected(AIAppControlError::invalid(QStringLiteral("unsupported todo command '%1'").arg(command)));
}

}  // namespace Orvanta
