#pragma once
// A coroutine's wait on a Clock: `co_await ClockSleep{clock, seconds, slot}`
// resumes once `seconds` have passed on the clock, on the loop's next turn so
// the timer is never destroyed inside its own call. Given a stop token
// (`ClockSleep{clock, seconds, slot, &stop}`) it also resumes, just as
// soon, once stop is requested; the caller checks the token afterwards. The
// slot lives in the coroutine's frame, which drops it (and a pending timer)
// when destroyed.
//
// Thread: main thread (the clock's); stop is requested there too. Header
// only; nothing fails.
#include <QObject>
#include <QTimer>

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <utility>

#include "app/platform/clocks/Clock.h"

namespace Orvanta {

struct ClockSleepSlot {
  QObject* context = new QObject;
  std::unique_ptr<ClockTimer> timer;
  std::optional<std::stop_callback<std::function<void()>>> stopping;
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
  const std::stop_token* stop = nullptr;
  bool await_ready() const noexcept { return stop && stop->stop_requested(); }
  void await_suspend(std::coroutine_handle<> handle) {
    // The timer and the stop may both fire; the first one resumes.
    auto waiting = std::make_shared<std::coroutine_handle<>>(handle);
    std::function<void()> wake = [waiting, context = slot.context] {
      QTimer::singleShot(0, context, [waiting] {
        if (const auto resumed = std::exchange(*waiting, nullptr)) resumed.resume();
      });
    };
    slot.timer = clock.startTimer(seconds, wake);
    if (stop) slot.stopping.emplace(*stop, std::move(wake));
  }
  void await_resume() const noexcept {
    slot.timer.reset();
    slot.stopping.reset();
  }
};

}  // namespace Orvanta
