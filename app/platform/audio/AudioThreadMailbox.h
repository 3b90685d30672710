#pragma once
// Values from a sound stream's thread to the thread that made the mailbox,
// without a lock or an allocation on the sending side: a fixed queue, and an
// eventfd the receiving thread's event loop watches.
//
// Owner: the receiving side, on its own thread (the one with an event loop);
// it may be destroyed from inside `receive`.
// Thread: post() from one sending thread; `receive` runs on the owner's.
// Failures: post() drops a value while `capacity` wait, and says so.
#include <QSocketNotifier>

#include <atomic>
#include <functional>
#include <memory>

#include "app/platform/audio/AudioCommandQueue.h"

namespace Orvanta {

class AudioThreadWakeup {
 public:
  explicit AudioThreadWakeup(std::function<void()> onWake);
  AudioThreadWakeup(const AudioThreadWakeup&) = delete;
  AudioThreadWakeup& operator=(const AudioThreadWakeup&) = delete;
  ~AudioThreadWakeup();

  // A write to the eventfd: no lock, no allocation.
  void wake() noexcept;

 private:
  int fd_ = -1;
  std::unique_ptr<QSocketNotifier> notifier_;
  std::function<void()> onWake_;
};

template <typename Value>
class AudioThreadMailbox {
 public:
  AudioThreadMailbox(std::size_t capacity, std::function<void(const Value&)> receive)
      : queue_(capacity), receive_(std::move(receive)), wakeup_([this] { deliver(); }) {}

  bool post(const Value& value) noexcept {
    if (!queue_.push(value)) return false;
    wakeup_.wake();
    return true;
  }

 private:
  void deliver() {
    // `receive` may end the mailbox: it runs from a copy, and nothing is
    // touched once the mailbox is gone.
    const std::weak_ptr<int> alive = alive_;
    const auto receive = receive_;
    while (auto value = queue_.pop()) {
      receive(*value);
      if (alive.expired()) return;
    }
  }

  AudioCommandQueue<Value> queue_;
  std::function<void(const Value&)> receive_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  AudioThreadWakeup wakeup_;
};

}  // namespace Orvanta
