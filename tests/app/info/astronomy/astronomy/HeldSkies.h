#pragma once
// A sky computation that blocks on the pool until the test answers it, so a
// test decides which of several loads finishes first.
#include <QCoreApplication>
#include <QTest>

#include <condition_variable>
#include <mutex>
#include <vector>

#include "app/info/astronomy/StarMapState.h"

namespace AstronomyTesting {

class HeldSkies {
 public:
  struct Call {
    Orvanta::StarMapRequest request;
    std::optional<std::expected<Orvanta::StarMapSnapshot, QString>> answer;
  };

  Orvanta::StarMapState::Computation computation() {
    return [this](const Orvanta::StarMapRequest& request) {
      std::unique_lock lock(mutex_);
      const std::size_t index = calls_.size();
      calls_.push_back({request, std::nullopt});
      changed_.notify_all();
      changed_.wait(lock, [&] { return calls_[index].answer.has_value(); });
      return *calls_[index].answer;
    };
  }

  // Waits (bounded) until `count` computations have started.
  bool waitForCalls(std::size_t count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return calls_.size() >= count; });
  }
  std::size_t callCount() {
    std::lock_guard lock(mutex_);
    return calls_.size();
  }
  Orvanta::StarMapRequest request(std::size_t index) {
    std::lock_guard lock(mutex_);
    return calls_[index].request;
  }
  void answer(std::size_t index, std::expected<Orvanta::StarMapSnapshot, QString> outcome) {
    std::lock_guard lock(mutex_);
    calls_[index].answer = std::move(outcome);
    changed_.notify_all();
  }
  // Answers whatever is still held, so no pool thread outlives the test.
  ~HeldSkies() {
    std::lock_guard lock(mutex_);
    for (auto& call : calls_) {
      if (!call.answer) call.answer = std::unexpected(QStringLiteral("test over"));
    }
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Call> calls_;
};

// A sky with one star, told apart by its magnitude.
inline Orvanta::StarMapSnapshot skyMarked(double mark) {
  Orvanta::StarMapSnapshot sky;
  Orvanta::SkyStar star;
  star.catalog.magnitude = mark;
  sky.stars.push_back(star);
  return sky;
}

inline Orvanta::StarMapRequest requestAt(double unixSeconds) {
  return {KestrelwoodCore::dateFromUnixSeconds(unixSeconds), 35.68, 139.77};
}

template <typename Task>
bool finishes(Task& task) {
  return QTest::qWaitFor([&] { return task.isReady(); }, 10000);
}

}  // namespace AstronomyTesting
