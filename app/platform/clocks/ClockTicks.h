#pragma once
// A repeating tick on a Clock: `start()` calls `tick` every `interval`
// seconds of the clock's uptime until `stop()` (or destruction); starting
// while running changes nothing. `tick` may stop or restart the ticks.
//
// Thread: the clock's (main thread). Header only; nothing fails.
#include <functional>
#include <memory>
#include <utility>

#include "app/platform/clocks/Clock.h"

namespace Orvanta {

class ClockTicks {
 public:
  ClockTicks(std::shared_ptr<Clock> clock, double interval, std::function<void()> tick)
      : clock_(std::move(clock)), interval_(interval), tick_(std::move(tick)) {}
  ClockTicks(const ClockTicks&) = delete;
  ClockTicks& operator=(const ClockTicks&) = delete;

  bool running() const { return timer_ != nullptr; }
  void start() {
    if (!timer_) arm();
  }
  // The clock's timers may be dropped inside their own call.
  void stop() { timer_.reset(); }

 private:
  void arm() {
    timer_ = clock_->startTimer(interval_, [this] {
      arm();
      tick_();
    });
  }

  std::shared_ptr<Clock> clock_;
  double interval_;
  std::function<void()> tick_;
  std::unique_ptr<ClockTimer> timer_;
};

}  // namespace Orvanta
