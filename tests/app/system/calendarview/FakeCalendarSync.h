#pragma once
// The shared calendar behind its interface, in memory: full access or not,
// a list of calendars, events by day, and writes that can be held at a gate
// so that a test sees the saving state.
#include <QString>

#include <coroutine>
#include <vector>

#include "app/interfaces/system/CalendarSyncServicing.h"

namespace OrvantaTest {

// Suspends awaiting coroutines until released; open gates pass at once.
class Gate {
 public:
  struct Awaiter {
    Gate& gate;
    bool await_ready() const noexcept { return gate.open_; }
    void await_suspend(std::coroutine_handle<> handle) { gate.waiting_.push_back(handle); }
    void await_resume() const noexcept {}
  };
  Awaiter wait() { return Awaiter{*this}; }
  void close() { open_ = false; }
  void release() {
    open_ = true;
    auto waiting = std::move(waiting_);
    waiting_.clear();
    for (auto handle : waiting) handle.resume();
  }
  std::size_t waitingCount() const { return waiting_.size(); }

 private:
  bool open_ = true;
  std::vector<std::coroutine_handle<>> waiting_;
};

class FakeCalendarSync : public Orvanta::CalendarSyncServicing {
 public:
  bool hasFullAccess() const override { return access; }
  QCoro::Task<std::expected<bool, Orvanta::CalendarSyncFailure>> requestAccess() override { co_return access; }
  Orvanta::AppleCalendarOptions writableCalendars() const override { return access ? calendars : Orvanta::AppleCalendarOptions{}; }
  std::optional<QString> defaultCalendarIdentifier() const override {
    if (calendars.isEmpty()) return std::nullopt;
    return calendars.first().id;
  }
  QCoro::Task<Orvanta::AppleCalendarEventsByDay> events(QDateTime) override {
    ++eventReads;
    co_return access ? events_ : Orvanta::AppleCalendarEventsByDay{};
  }
  QCoro::Task<std::expected<std::optional<QString>, Orvanta::CalendarSyncFailure>> sync(
      Orvanta::CalendarSyncRequest request) override {
    writes.push_back(request);
    co_await gate.wait();
    if (request.text.trimmed().isEmpty()) co_return std::nullopt;
    co_return std::optional<QString>(QStringLiteral("event-") + request.dayKey);
  }

  bool access = true;
  Orvanta::AppleCalendarOptions calendars{{QStringLiteral("home"), QStringLiteral("Home"), QStringLiteral("Local")}};
  Orvanta::AppleCalendarEventsByDay events_;
  std::vector<Orvanta::CalendarSyncRequest> writes;
  int eventReads = 0;
  Gate gate;
};

}  // namespace OrvantaTest
