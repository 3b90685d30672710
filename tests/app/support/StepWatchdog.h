#pragma once
// Ends a test that stops making progress with the step it was at, long before
// CTest's timeout would end it with no word: a call that blocks (a sound
// server that never answers, a thread that never joins) cannot wait on a
// deadline of its own.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace OrvantaTest {

class StepWatchdog {
 public:
  explicit StepWatchdog(std::chrono::seconds budget, std::string first = "start") : step_(std::move(first)) {
    watcher_ = std::thread([this, budget] {
      std::unique_lock lock(mutex_);
      if (changed_.wait_for(lock, budget, [this] { return finished_; })) return;
      std::fprintf(stderr, "the test made no progress for %lld s; it was at: %s\n",
                   static_cast<long long>(budget.count()), step_.c_str());
      std::fflush(stderr);
      std::_Exit(1);
    });
  }
  ~StepWatchdog() {
    {
      std::lock_guard lock(mutex_);
      finished_ = true;
    }
    changed_.notify_all();
    watcher_.join();
  }
  StepWatchdog(const StepWatchdog&) = delete;
  StepWatchdog& operator=(const StepWatchdog&) = delete;

  void step(std::string name) {
    std::lock_guard lock(mutex_);
    step_ = std::move(name);
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string step_;
  bool finished_ = false;
  std::thread watcher_;
};

}  // namespace OrvantaTest
