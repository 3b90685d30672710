// The todo list's edits and the one-shot reminder that follows each of them,
// with the request tokens that drop results overtaken by later edits.
#include <QDBusConnection>

#include <QCoro/QCoroTask>

#include "app/model/reminders/ReminderFixture.h"
#include "app/platform/reminders/ReminderNotificationService.h"

namespace {

using namespace Orvanta;
using namespace OrvantaTest;

// `model` is the one made in SetUp. Tests that call relaunch() go on with the reference a new make
// call returns, not with this pointer.
class TodoReminderTest : public ::testing::Test, protected ReminderFixture {
 protected:
  void SetUp() override { model = &makeReminderModel(); }

  // Relies on new items going to the end of the list, and on text that is not blank: blank text
  // adds no item, so last() would not be the new one.
  QUuid add(const QString& text) {
    model->addTodoItem(text);
    return model->todoItems().last().id;
  }
  const DesktopTodoItem& item(int index) const { return model->todoItems().at(index); }
  // Without a text the item keeps the one it has. False means that the request was not applied, be
  // it refused, overtaken or for an unknown item.
  bool setReminder(const QUuid& id, std::optional<QDateTime> date, std::optional<QString> text = std::nullopt) {
    return finish(model->setTodoReminder(id, std::move(date), std::move(text)));
  }

  AppModel* model = nullptr;
};

TEST_F(TodoReminderTest, AddingTrimsTheTextAndIgnoresBlankText) {
  model->addTodoItem(QStringLiteral("   "));
  model->addTodoItem(QString());
  model->addTodoItem(QStringLiteral("\n\t"));
  EXPECT_TRUE(model->todoItems().isEmpty());

  model->addTodoItem(QStringLiteral("  Buy milk\n"));
  ASSERT_EQ(model->todoItems().size(), 1);
  EXPECT_EQ(item(0).text, QStringLiteral("Buy milk"));
  EXPECT_FALSE(item(0).isCompleted);
  EXPECT_FALSE(item(0).reminderDate);

  // Read back through a new model, so the trimmed text must have been stored and not just held in
  // memory.
  relaunch();
  auto& reopened = makeReminderModel();
  ASSERT_EQ(reopened.todoItems().size(), 1);
  EXPECT_EQ(reopened.todoItems().first().text, QStringLiteral("Buy milk"));
}

TEST_F(TodoReminderTest, SettingAReminderSchedulesItAndClearingCancelsIt) {
  const QUuid id = add(QStringLiteral("Call Ana"));
  const QDateTime due = hoursFromNow(2);
  EXPECT_TRUE(setReminder(id, due));
  ASSERT_EQ(scheduler->requested.size(), 1U);
  const auto& request = scheduler->requested.front();
  EXPECT_EQ(request.identifier, todoIdentifier(id));
  // The identifier must be in lower case as a whole, the item's id included.
  EXPECT_EQ(request.identifier, request.identifier.toLower());
  EXPECT_EQ(request.title, QStringLiteral("TO DO reminder"));
  EXPECT_EQ(request.body, QStringLiteral("Call Ana"));
  EXPECT_EQ(item(0).reminderDate, due);

  // With new text the body is that text, and both are stored.
  EXPECT_TRUE(setReminder(id, due, QStringLiteral("Call Ana back")));
  EXPECT_EQ(scheduler->requested.back().body, QStringLiteral("Call Ana back"));
  EXPECT_EQ(item(0).text, QStringLiteral("Call Ana back"));

  EXPECT_TRUE(setReminder(id, std::nullopt));
  EXPECT_FALSE(item(0).reminderDate);
  // One entry for the whole test so far: setting the reminder a second time replaced the first
  // without a cancel, and clearing it made this one.
  EXPECT_EQ(scheduler->cancelled, QStringList{todoIdentifier(id)});

  // An unknown item: false, nothing scheduled or cancelled.
  EXPECT_FALSE(setReminder(QUuid::createUuid(), due));
  // Both are from the two successful requests above.
  EXPECT_EQ(scheduler->requested.size(), 2U);
  EXPECT_EQ(scheduler->cancelled.size(), 1);
}

TEST_F(TodoReminderTest, ASchedulerFailureIsReportedAndStoresNothing) {
  struct Case {
    ReminderNotificationError error;
    const char* message;
  };
  const Case cases[] = {
      {ReminderNotificationError::dateIsNotInFuture, "Choose a reminder time in the future."},
      {ReminderNotificationError::permissionDenied,
       "Notifications are disabled for Orvanta. Enable them in System Settings > Notifications > Orvanta, then try "
       "again."},
      {ReminderNotificationError::unavailableOutsideApplication,
       "Notifications are available when Orvanta is launched as an app."},
      {ReminderNotificationError::notificationServiceDidNotAnswer,
       "The desktop's notification service did not answer, so the reminder could not be set. Check that a "
       "notification service is running, then try again."},
      {ReminderNotificationError::notificationServiceUnreachable,
       "Notifications cannot be shown because the desktop's notification service is not reachable."},
  };
  const QUuid id = add(QStringLiteral("Water plants"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    scheduler->failures.push_back(c.error);
    // The date has passed in each case, yet the message follows the scheduler's queued answer: the
    // model leaves the judgement of the date to the scheduler. Each pass uses up the one failure
    // it queued.
    EXPECT_FALSE(setReminder(id, hoursFromNow(-1), QStringLiteral("changed")));
    EXPECT_EQ(model->errorMessage(), QString::fromUtf8(c.message));
    EXPECT_FALSE(item(0).reminderDate);
    // The new text came with the refused request, so it is dropped together with the date.
    EXPECT_EQ(item(0).text, QStringLiteral("Water plants"));
  }
}

// Without a session bus no notification service can be reached: that is
// what the reminder says, not how the program was started.
TEST(ReminderNotificationServiceWithoutBus, SchedulingSaysTheNotificationServiceIsNotReachable) {
  // No connection was ever made under this name, so Qt hands back one that is not connected.
  ReminderNotificationService service(QDBusConnection(QStringLiteral("orvanta-tests-no-such-bus")));
  const QString identifier = QStringLiteral("tessarine.todo.nobus");
  auto scheduling = service.schedule(identifier, QStringLiteral("TO DO reminder"), QStringLiteral("Water plants"),
                                     QDateTime::currentDateTimeUtc().addSecs(3600));
  const auto scheduled = finish(scheduling);
  ASSERT_FALSE(scheduled.has_value());
  EXPECT_EQ(localizedMessage(scheduled.error()).toStdString(),
            "Notifications cannot be shown because the desktop's notification service is not reachable.");
  EXPECT_FALSE(service.hasPendingReminder(identifier));
}

TEST_F(TodoReminderTest, OnlyTheNewestOfOverlappingRequestsIsApplied) {
  const QUuid id = add(QStringLiteral("Pay rent"));
  const QDateTime first = hoursFromNow(1);
  const QDateTime second = hoursFromNow(3);
  // Held before the first request is made: a QCoro task runs as soon as it is called, so the first
  // request takes this gate and the second finds the queue empty and goes straight through.
  auto firstGate = scheduler->holdNext();
  auto firstRequest = model->setTodoReminder(id, first);
  EXPECT_TRUE(finish(model->setTodoReminder(id, second)));
  // The first one fails late: it is stale, so nothing is reported either.
  scheduler->failures.push_back(ReminderNotificationError::permissionDenied);
  // Opened once the second request has been applied, so the first ends last. If its result were
  // still used, the date would go back from three hours ahead to one.
  firstGate->open();
  EXPECT_FALSE(finish(firstRequest));
  EXPECT_EQ(item(0).reminderDate, second);
  EXPECT_FALSE(model->errorMessage());
}

// Each edit falls between the request and the scheduler's answer. The answer is a success, yet the
// request must return false and leave no date on the item.
TEST_F(TodoReminderTest, EditsDuringSchedulingDropTheResult) {
  struct Case {
    const char* name;
    std::function<void(AppModel&, const QUuid&)> edit;
    // Set for the text edit alone: there the requested text and the edited one compete for the
    // same item.
    std::optional<QString> requestedText;
  };
  const std::vector<Case> cases = {
      {"completed", [](AppModel& m, const QUuid& id) { m.toggleTodoItemCompletion(id); }, std::nullopt},
      {"deleted", [](AppModel& m, const QUuid& id) { m.deleteTodoItem(id); }, std::nullopt},
      {"edited while new text was requested",
       [](AppModel& m, const QUuid& id) { m.updateTodoItemText(id, QStringLiteral("edited elsewhere")); },
       QStringLiteral("requested text")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QUuid id = add(QStringLiteral("Book flights"));
    auto gate = scheduler->holdNext();
    auto request = model->setTodoReminder(id, hoursFromNow(1), c.requestedText);
    // The request is waiting at the gate here, so the edit reaches the model before the scheduler
    // has answered.
    c.edit(*model, id);
    gate->open();
    EXPECT_FALSE(finish(request));
    // Looked up by id, not by position: the deleted item is gone, while items from earlier cases
    // are still in the list.
    for (const auto& stored : model->todoItems()) {
      if (stored.id == id) {
        EXPECT_FALSE(stored.reminderDate);
      }
    }
    EXPECT_FALSE(model->errorMessage());
  }
}

TEST_F(TodoReminderTest, TextEditsRescheduleOnceWithTheLastText) {
  const QUuid id = add(QStringLiteral("Draft"));
  ASSERT_TRUE(setReminder(id, hoursFromNow(1)));
  // Drops the request that set the reminder, so the counts below are of reschedules.
  scheduler->requested.clear();
  // Typed in one burst: a pause between the keys could outlast the wait on a
  // busy machine and let an earlier text through.
  for (const char* text : {"D", "Dr", "Dra", "Draf", "Draft v2"}) model->updateTodoItemText(id, QString::fromUtf8(text));
  // The text is changed at once but the reschedule waits for a pause in the edits, so nothing has
  // been asked yet.
  EXPECT_TRUE(scheduler->requested.empty());
  EXPECT_EQ(item(0).text, QStringLiteral("Draft v2"));
  ASSERT_TRUE(processEventsUntil([&] { return !scheduler->requested.empty(); }));
  // Runs on after the first request, so that a second one for an earlier text would have time to
  // show.
  processEventsFor(700);
  ASSERT_EQ(scheduler->requested.size(), 1U);
  EXPECT_EQ(scheduler->requested.front().body, QStringLiteral("Draft v2"));

  // Without a pending reminder an edit schedules nothing.
  const QUuid plain = add(QStringLiteral("No reminder"));
  model->updateTodoItemText(plain, QStringLiteral("  kept as typed "));
  // Edits keep the spaces around the text, unlike adding, which trims them.
  EXPECT_EQ(item(1).text, QStringLiteral("  kept as typed "));
  processEventsFor(700);
  EXPECT_EQ(scheduler->requested.size(), 1U);
}

TEST_F(TodoReminderTest, ReopeningReschedulesAtOnceOnlyWhileTheReminderIsAhead) {
  const QUuid future = add(QStringLiteral("Future"));
  ASSERT_TRUE(setReminder(future, hoursFromNow(1)));
  scheduler->requested.clear();

  model->toggleTodoItemCompletion(future);
  EXPECT_TRUE(item(0).isCompleted);
  EXPECT_EQ(scheduler->cancelled, QStringList{todoIdentifier(future)});
  model->toggleTodoItemCompletion(future);
  // Checked without running the event loop: reopening asks at once, where a text edit waits. The
  // date outlived the completion, or there would be nothing to schedule.
  ASSERT_EQ(scheduler->requested.size(), 1U);
  EXPECT_EQ(scheduler->requested.front().identifier, todoIdentifier(future));

  // A reminder that has passed: reopening schedules nothing and says nothing.
  DesktopTodoItems items = model->todoItems();
  // Placed in the list directly as a completed item whose reminder was due an hour ago, so that no
  // request is made for it before the toggle.
  items.append(DesktopTodoItem{QUuid::createUuid(), QStringLiteral("Past"), true, hoursFromNow(-1)});
  model->setTodoItems(items);
  model->toggleTodoItemCompletion(items.last().id);
  processEventsFor(100);
  EXPECT_EQ(scheduler->requested.size(), 1U);
  EXPECT_FALSE(model->errorMessage());
}

TEST_F(TodoReminderTest, ARescheduleFailureReportsTheServiceTextAlone) {
  const QUuid id = add(QStringLiteral("Renew passport"));
  ASSERT_TRUE(setReminder(id, hoursFromNow(1)));
  model->toggleTodoItemCompletion(id);
  // Queued after the reminder was set, which would otherwise have used it up. The first toggle
  // completes the item and schedules nothing, so the failure meets the reopening.
  scheduler->failures.push_back(ReminderNotificationError::permissionDenied);
  model->toggleTodoItemCompletion(id);
  // The toggle returns no task to wait for, so the message itself is awaited.
  ASSERT_TRUE(processEventsUntil([&] { return model->errorMessage().has_value(); }));
  EXPECT_EQ(model->errorMessage(), localizedMessage(ReminderNotificationError::permissionDenied));
  // Unlike a refused new reminder, a failed reschedule leaves the saved date on the item.
  EXPECT_TRUE(item(0).reminderDate);
}

TEST_F(TodoReminderTest, RemovingItemsCancelsTheirReminders) {
  const QUuid a = add(QStringLiteral("a"));
  const QUuid b = add(QStringLiteral("b"));
  const QUuid c = add(QStringLiteral("c"));

  // Without completed items the list is stored once and nothing is cancelled.
  int changes = 0;
  QObject::connect(model, &AppModel::todoItemsChanged, [&] { ++changes; });
  model->clearCompletedTodoItems();
  EXPECT_TRUE(scheduler->cancelled.isEmpty());
  EXPECT_EQ(model->todoItems().size(), 3);

  model->toggleTodoItemCompletion(a);
  model->toggleTodoItemCompletion(c);
  // Completing an item cancels its reminder too, so those two entries are cleared before the
  // removal is checked.
  scheduler->cancelled.clear();
  model->clearCompletedTodoItems();
  ASSERT_EQ(model->todoItems().size(), 1);
  EXPECT_EQ(item(0).id, b);
  // One cancel for each removed item, in list order; b stays open and is not among them.
  EXPECT_EQ(scheduler->cancelled, (QStringList{todoIdentifier(a), todoIdentifier(c)}));

  model->deleteTodoItem(b);
  EXPECT_TRUE(model->todoItems().isEmpty());
  // No reminder was ever set on b: deletion cancels by identifier without regard to that.
  EXPECT_EQ(scheduler->cancelled.last(), todoIdentifier(b));
  // Unknown ids change nothing.
  const int before = changes;
  model->toggleTodoItemCompletion(QUuid::createUuid());
  model->updateTodoItemText(QUuid::createUuid(), QStringLiteral("x"));
  model->moveTodoItem(QUuid::createUuid(), std::nullopt);
  EXPECT_EQ(changes, before);
}

TEST_F(TodoReminderTest, MovingPlacesTheItemBeforeItsTargetOrAtTheEnd) {
  const QUuid a = add(QStringLiteral("a"));
  const QUuid b = add(QStringLiteral("b"));
  const QUuid c = add(QStringLiteral("c"));
  struct Case {
    QUuid moved;
    std::optional<QUuid> before;
    QStringList expected;
  };
  // The cases run one after another on the same list, so their order matters. From a b c, moving a
  // to the end gives b c a; c with an unknown target also goes to the end, b a c; c before b gives
  // c b a; a before b gives c a b.
  const Case cases[] = {
      {a, std::nullopt, {"b", "c", "a"}},
      {c, QUuid::createUuid(), {"b", "a", "c"}},
      {c, b, {"c", "b", "a"}},
      {a, b, {"c", "a", "b"}},
  };
  for (const auto& test : cases) {
    model->moveTodoItem(test.moved, test.before);
    QStringList texts;
    for (const auto& stored : model->todoItems()) texts.append(stored.text);
    EXPECT_EQ(texts, test.expected);
  }
}

}  // namespace

// The notifications of a run end with it: the next launch schedules again
// what is open and still ahead, each under its identifier, and no more.
TEST_F(TodoReminderTest, ALaunchSchedulesAgainTheRemindersStillAhead) {
  const QUuid open = add(QStringLiteral("Water the plants"));
  const QUuid done = add(QStringLiteral("Pay rent"));
  const QUuid past = add(QStringLiteral("Old call"));
  const QDateTime ahead = hoursFromNow(2);
  ASSERT_TRUE(setReminder(open, ahead));
  ASSERT_TRUE(setReminder(done, hoursFromNow(3)));
  // Its reminder is still three hours ahead, so completion alone has to keep it out.
  model->toggleTodoItemCompletion(done);
  // Accepted because the fake takes any date; this puts a passed reminder into the store.
  ASSERT_TRUE(setReminder(past, hoursFromNow(-1)));
  const QDateTime tomorrow = QDateTime::currentDateTime().addDays(1);
  const QDateTime yesterday = QDateTime::currentDateTime().addDays(-1);
  finish(model->saveCalendarEntry(QStringLiteral(" Dentist \n"), tomorrow, hoursFromNow(20)));
  finish(model->saveCalendarEntry(QStringLiteral("Gone by"), yesterday, hoursFromNow(-20)));
  finish(model->saveCalendarEntry(QStringLiteral("No bell"), tomorrow.addDays(1), std::nullopt));

  relaunch();
  // The fake is shared with the model before the relaunch, so that run's requests are dropped
  // before the launch is counted.
  scheduler->requested.clear();
  auto& launched = makeReminderModel();
  launched.scheduleSavedReminders();
  ASSERT_TRUE(processEventsUntil([&] { return scheduler->requested.size() >= 2; }));
  // Lets work already posted run after the second request, so that a third would be seen.
  ASSERT_TRUE(waitForPostedEvents());
  std::map<QString, ScheduledReminder> scheduled;
  // Keyed by identifier because the order of the requests is not part of the check. A repeated
  // identifier would vanish in the map, so the count below is taken from the list itself.
  for (const auto& request : scheduler->requested) scheduled[request.identifier] = request;
  ASSERT_EQ(scheduler->requested.size(), 2U);
  const QString day = QStringLiteral("tessarine.calendar.") + calendarDayKey(tomorrow);
  ASSERT_TRUE(scheduled.contains(todoIdentifier(open)));
  ASSERT_TRUE(scheduled.contains(day));
  EXPECT_EQ(scheduled[todoIdentifier(open)].body, QStringLiteral("Water the plants"));
  EXPECT_EQ(scheduled[todoIdentifier(open)].title, QStringLiteral("TO DO reminder"));
  EXPECT_EQ(scheduled[todoIdentifier(open)].date, ahead);
  EXPECT_EQ(scheduled[day].body, QStringLiteral("Dentist"));
  EXPECT_EQ(scheduled[day].title, QStringLiteral("Calendar reminder"));
  EXPECT_EQ(launched.todoItems().front().reminderDate, ahead);
}
