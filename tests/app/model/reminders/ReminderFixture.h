/*
 * Drives an AppModel's reminder and calendar coroutines from a test without a real notification
 * service or calendar. Calls made by the model land in the two fakes, which record them and answer
 * from the queues and flags the test has set beforehand, while finish() runs the event loop until
 * the model's task is ready. Each model from makeReminderModel() gets the same two fakes, so
 * records and scripted answers carry over from one model to the next in a test. A gate must be
 * queued before the call it is to hold.
 */
#pragma once
// A model over a fresh settings suite with a recording notification
// scheduler and a scripted shared calendar; either can hold its answers
// until the test releases them, to interleave edits with scheduling.
#include <QCoreApplication>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <coroutine>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "app/model/settings-store/settings/SettingsFixture.h"
#include "app/support/EventWait.h"
#include "app/support/Gate.h"
#include "app/model/AppModel.h"

namespace OrvantaTest {

struct ScheduledReminder {
  QString identifier;
  QString title;
  QString body;
  QDateTime date;
};

class FakeReminderScheduler : public Orvanta::ReminderNotificationScheduling {
 public:
  QCoro::Task<std::expected<void, Orvanta::ReminderNotificationError>> schedule(QString identifier, QString title,
                                                                                QString body,
                                                                                QDateTime date) override {
    std::shared_ptr<Gate> gate;
    if (!heldGates.empty()) {
      gate = heldGates.front();
      heldGates.pop_front();
    }
    // The gate and the answer are both taken before the wait, so they go to calls in the order the
    // calls were made, however late a gate opens.
    const auto failure = failures.empty() ? std::nullopt : failures.front();
    if (!failures.empty()) failures.pop_front();
    if (gate) co_await *gate;
    // Recorded after the wait and before the failure: a held call is not in the list until its
    // gate opens, and a refused one is listed too.
    requested.push_back({identifier, title, body, date});
    if (failure) co_return std::unexpected(*failure);
    co_return {};
  }
  void cancel(const QString& identifier) override { cancelled.append(identifier); }

  // The next call waits for the returned gate.
  std::shared_ptr<Gate> holdNext() {
    heldGates.push_back(std::make_shared<Gate>());
    return heldGates.back();
  }

  std::deque<std::shared_ptr<Gate>> heldGates;
  // One answer per call in order; none (or an empty queue) succeeds.
  std::deque<std::optional<Orvanta::ReminderNotificationError>> failures;
  std::vector<ScheduledReminder> requested;
  QStringList cancelled;
};

class FakeCalendarSync : public Orvanta::CalendarSyncServicing {
 public:
  bool hasFullAccess() const override { return accessGranted; }
  QCoro::Task<std::expected<bool, Orvanta::CalendarSyncFailure>> requestAccess() override {
    ++accessRequests;
    if (lateAccess) co_await *lateAccess;
    // Changed after the wait, so hasFullAccess() keeps its old answer while a request is held; the
    // request itself is already counted.
    accessGranted = grantsAccess;
    co_return grantsAccess;
  }
  Orvanta::AppleCalendarOptions writableCalendars() const override {
    return accessGranted ? calendars : Orvanta::AppleCalendarOptions{};
  }
  std::optional<QString> defaultCalendarIdentifier() const override { return defaultCalendar; }
  QCoro::Task<Orvanta::AppleCalendarEventsByDay> events(QDateTime date) override {
    eventRequests.append(date);
    co_return accessGranted ? eventsByDay : Orvanta::AppleCalendarEventsByDay{};
  }
  QCoro::Task<std::expected<std::optional<QString>, Orvanta::CalendarSyncFailure>> sync(
      Orvanta::CalendarSyncRequest request) override {
    // Recorded before the outcome is chosen, so refused writes count as well.
    writes.push_back(request);
    if (const auto failure = failingDays.find(request.dayKey); failure != failingDays.end()) {
      co_return std::unexpected(Orvanta::CalendarSyncFailure{std::nullopt, failure->second});
    }
    // Blank text succeeds without an event identifier; other text gets one made from the day key,
    // the same each time for the same day.
    if (request.text.trimmed().isEmpty()) co_return std::nullopt;
    co_return QStringLiteral("event-") + request.dayKey;
  }

  bool accessGranted = false;
  bool grantsAccess = true;
  // While set, access is answered once the gate opens.
  std::optional<Gate> lateAccess;
  Orvanta::AppleCalendarOptions calendars{{"home", "Home", "Local"}, {"work", "Work", "Office"}};
  std::optional<QString> defaultCalendar = QStringLiteral("work");
  Orvanta::AppleCalendarEventsByDay eventsByDay;
  // Day key to the text its failure carries; days not listed here succeed.
  std::map<QString, QString> failingDays;
  int accessRequests = 0;
  QList<QDateTime> eventRequests;
  std::vector<Orvanta::CalendarSyncRequest> writes;
};

// Runs the event loop until `done` holds or the time is up.
template <typename Predicate>
bool processEventsUntil(Predicate done, int timeoutMs = static_cast<int>(eventWaitDeadline.count())) {
  return static_cast<bool>(waitUntil(std::move(done), std::chrono::milliseconds(timeoutMs)));
}

inline void processEventsFor(int durationMs) {
  processEventsUntil([] { return false; }, durationMs);
}

// The task's result once it finishes; a task still running after the
// timeout fails the test instead of hanging it.
template <typename T>
T finish(QCoro::Task<T>& task, int timeoutMs = static_cast<int>(eventWaitDeadline.count())) {
  if (!processEventsUntil([&] { return task.isReady(); }, timeoutMs)) {
    ADD_FAILURE() << "the task did not finish within " << timeoutMs << " ms";
    // ADD_FAILURE marks the test but does not leave the function, so a value is still needed:
    // false for a bool task, and a success for an expected<void, E>.
    if constexpr (std::is_void_v<T>) {
      return;
    } else {
      return T{};
    }
  }
  return QCoro::waitFor(task);
}

// Takes a temporary task, which lives until the call ends. Inside, the named parameter is an
// lvalue, so this calls the overload above and not itself.
template <typename T>
T finish(QCoro::Task<T>&& task, int timeoutMs = 3000) {
  return finish(task, timeoutMs);
}

class ReminderFixture : public SettingsFixture {
 protected:
  Orvanta::AppModel& makeReminderModel() {
    auto& model = makeModel();
    model.reminderNotifications = scheduler;
    model.calendarSyncService = calendar;
    return model;
  }

  std::optional<Orvanta::DefaultsValue> storedValue(const QString& key) {
    const auto* value = store().storedObject(key);
    return value ? std::optional(*value) : std::nullopt;
  }

  std::shared_ptr<FakeReminderScheduler> scheduler = std::make_shared<FakeReminderScheduler>();
  std::shared_ptr<FakeCalendarSync> calendar = std::make_shared<FakeCalendarSync>();
};

// Negative hours give a time in the past: -1 adds -3,600,000 ms, and 0.5 adds 1,800,000 ms.
inline QDateTime hoursFromNow(double hours) {
  return QDateTime::currentDateTimeUtc().addMSecs(static_cast<qint64>(hours * 3'600'000));
}

inline QString todoIdentifier(const QUuid& id) {
  return QStringLiteral("tessarine.todo.") + id.toString(QUuid::WithoutBraces).toLower();
}

}  // namespace OrvantaTest
