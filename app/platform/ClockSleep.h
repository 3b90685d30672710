#pragma once
// A coroutine's wait on a Clock: `co_await ClockSleep{clock, seconds, slot}`
// resumes once `seconds` have passed on the clock, on the loop's next turn so
// the timer is never destroyed inside its own call. The slot lives in the
// coroutine's frame, which drops it (and a pending timer) when destroyed.
//
// Thread: main thread (the clock's). Header only; nothing fails.
#include <QObject>
#include <QTimer>

#include <coroutine>
#include <memory>

#include "app/platform/Clock.h"

namespace Orvanta {

struct ClockSleepSlot {
  QObject* context = new QObject;
  std::unique_ptr<ClockTimer> timer;
  ClockSleepSlot() = default;
  ClockSleepSlot(const ClockSleepSlot&) = delete;
  ClockSleepSlot& operator=(const ClockSleepSlot&) = delete;
  ~ClockSleepSlot() { context->deleteLater(); }
};

// Trivially destructible: GCC 12 may destroy a co_await temporary twice.
struct ClockSleep {
  Clock& clock;
  double seconds;
  ClockSleepSlot& slot;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> handle) {
    slot.timer = clock.startTimer(seconds, [handle, context = slot.context] {
      QTimer::singleShot(0, context, [handle] { handle.resume(); });
    });
  }
  void await_resume() const noexcept {}
};

}  // namespace Orvanta
