#pragma once
// The clocks and one-shot timers the application model waits on, behind one
// interface so that tests can drive time by hand.
//
// wallNow(): the calendar time. uptime(): a monotonic clock that keeps
// counting while the machine sleeps, in seconds from an arbitrary origin.
// startTimer(): calls `fire` once, on the thread that owns the returned
// handle, after `delay` on the monotonic clock; destroying the handle first
// cancels it. A zero or negative delay fires on the next turn of the loop.
//
// Owner: the model holds its clock through a shared pointer.
// Thread: main thread only. Nothing fails.
#include <QObject>
#include <QTimer>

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

// The system's clocks (CLOCK_BOOTTIME for uptime) and precise Qt timers.
class SystemClock final : public Clock {
 public:
  KestrelwoodCore::Date wallNow() const override { return KestrelwoodCore::dateNow(); }

  double uptime() const override {
    timespec now{};
    ::clock_gettime(CLOCK_BOOTTIME, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
  }

  std::unique_ptr<ClockTimer> startTimer(double delaySeconds, std::function<void()> fire) override {
    return std::make_unique<QtClockTimer>(delaySeconds, std::move(fire));
  }

 private:
  class QtClockTimer final : public ClockTimer {
   public:
    QtClockTimer(double delaySeconds, std::function<void()> fire) {
      timer_.setSingleShot(true);
      timer_.setTimerType(Qt::PreciseTimer);
      const double milliseconds = delaySeconds > 0 ? delaySeconds * 1000.0 : 0.0;
      timer_.setInterval(milliseconds > 2e9 ? 2000000000 : static_cast<int>(milliseconds));
      QObject::connect(&timer_, &QTimer::timeout, &timer_, std::move(fire));
      timer_.start();
    }

   private:
    QTimer timer_;
  };
};

}  // namespace Orvanta
