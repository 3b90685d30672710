#pragma once
// The clocks and one-shot timers the application model waits on, behind one
// interface so that tests can drive time by hand.
//
// wallNow(): the calendar time. uptime(): a monotonic clock that keeps
// counting while the machine sleeps, in seconds from an arbitrary origin.
// startTimer(): calls `fire` once, on the thread that started it, after
// `delay` on the continuous clock (uptime's, which counts through sleep);
// destroying the handle first cancels it. A zero, negative or not-a-number
// delay fires on the next turn of the loop.
//
// Owner: the model holds its clock through a shared pointer.
// Thread: main thread only. Nothing fails.
#include <ctime>
#include <functional>
#include <memory>

#include "core/Date.h"

namespace Orvanta {

class ClockTimer {
 public:
  virtual ~ClockTimer() = default;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual KestrelwoodCore::Date wallNow() const = 0;
  virtual double uptime() const = 0;
  virtual std::unique_ptr<ClockTimer> startTimer(double delaySeconds, std::function<void()> fire) = 0;
};

// The system's clocks: CLOCK_BOOTTIME for uptime and for the timers, which
// wait on a timerfd of that clock, so a wait of hours counts the time the
// machine slept and fires at the wake when it fell due in its sleep.
class SystemClock final : public Clock {
 public:
  KestrelwoodCore::Date wallNow() const override { return KestrelwoodCore::dateNow(); }

  double uptime() const override {
    timespec now{};
    ::clock_gettime(CLOCK_BOOTTIME, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
  }

  // Fires through the event loop of the calling thread, which must have one.
  std::unique_ptr<ClockTimer> startTimer(double delaySeconds, std::function<void()> fire) override;
};

}  // namespace Orvanta
