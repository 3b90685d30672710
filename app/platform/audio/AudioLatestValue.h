#pragma once
// The newest value from one writer thread to one reader thread, neither
// waiting nor allocating: a triple buffer. The writer fills back() and
// publishes it; the reader takes the newest published one, when one came
// since its last take, and reads it as front().
//
// Thread: back() and publish() on the writer only; takeNewest() and front()
// on the reader only.
#include <array>
#include <atomic>
#include <cstddef>

namespace Orvanta {

template <typename T>
class AudioLatestValue {
 public:
  T& back() { return slots_[static_cast<std::size_t>(back_)]; }
  void publish() { back_ = middle_.exchange(back_ | freshBit, std::memory_order_acq_rel) & ~freshBit; }
  // True when a newer value became front().
  bool takeNewest() {
    if (!(middle_.load(std::memory_order_acquire) & freshBit)) return false;
    front_ = middle_.exchange(front_, std::memory_order_acq_rel) & ~freshBit;
    return true;
  }
  const T& front() const { return slots_[static_cast<std::size_t>(front_)]; }

 private:
  static constexpr int freshBit = 4;
  std::array<T, 3> slots_{};
  std::atomic<int> middle_{1};
  int back_ = 0;
  int front_ = 2;
};

}  // namespace Orvanta
