#pragma once
// A clock whose time moves only when the test says so.
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "app/platform/clocks/Clock.h"

namespace OrvantaTest {

// Timers fire in due order while the test advances time; a timer started
// while another fires is run in the same advance when it falls due. The
// timers wait on uptime, the continuous clock.
class ManualClock final : public Orvanta::Clock {
 public:
  KestrelwoodCore::Date wall = KestrelwoodCore::dateFromUnixSeconds(1'800'000'000);
  double up = 5000;
  // Runs after each timer fired, before the next one: a test waits there for
  // work the timer handed to a worker.
  std::function<void()> afterEachFire;

  KestrelwoodCore::Date wallNow() const override { return wall; }
  double uptime() const override { return up; }

  std::unique_ptr<Orvanta::ClockTimer> startTimer(double delaySeconds, std::function<void()> fire) override {
    auto entry = std::make_shared<Entry>(Entry{up + std::max(delaySeconds, 0.0), next_++, std::move(fire)});
    entries_.push_back(entry);
    return std::make_unique<Handle>(entry);
  }

  void advance(double seconds) {
    const double target = up + seconds;
    for (;;) {
      std::erase_if(entries_, [](const auto& entry) { return entry->cancelled; });
      auto earliest = std::min_element(entries_.begin(), entries_.end(), [](const auto& a, const auto& b) {
        return a->due < b->due || (a->due == b->due && a->order < b->order);
      });
      if (earliest == entries_.end() || (*earliest)->due > target) break;
      auto entry = *earliest;
      entries_.erase(earliest);
      move((std::max)(entry->due, up));
      auto fire = entry->fire;
      fire();
      if (afterEachFire) afterEachFire();
    }
    move(target);
  }

  // The machine sleeps for `seconds`: both clocks jump ahead, as uptime counts
  // through sleep, and every timer that fell due in the sleep fires at the
  // wake, in due order, seeing the wake's time.
  void suspend(double seconds) {
    move(up + seconds);
    advance(0);
  }

 private:
  struct Entry {
    double due;
    unsigned long order;
    std::function<void()> fire;
    bool cancelled = false;
  };
  class Handle final : public Orvanta::ClockTimer {
   public:
    explicit Handle(std::weak_ptr<Entry> entry) : entry_(std::move(entry)) {}
    ~Handle() override {
      if (auto entry = entry_.lock()) entry->cancelled = true;
    }

   private:
    std::weak_ptr<Entry> entry_;
  };

  void move(double to) {
    wall += KestrelwoodCore::TimeInterval(to - up);
    up = to;
  }

  std::vector<std::shared_ptr<Entry>> entries_;
  unsigned long next_ = 0;
};

}  // namespace OrvantaTest
