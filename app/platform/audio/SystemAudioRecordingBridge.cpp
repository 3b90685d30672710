#include "app/platform/audio/SystemAudioRecordingBridge.h"

#include <algorithm>
#include <utility>

namespace Orvanta {

void SystemAudioRecordingBridge::setConsumer(Consumer consumer) {
  auto installed = std::make_shared<const Consumer>(std::move(consumer));
  std::shared_ptr<const Consumer> previous;
  std::lock_guard guard(lock_);
  pendingPeak_ = 0;
  ++generation_;
  // The old consumer is released after the lock, below.
  previous = std::exchange(consumer_, std::move(installed));
  consumed_.store(true, std::memory_order_release);
}

void SystemAudioRecordingBridge::clearConsumer() {
  std::shared_ptr<const Consumer> previous;
  std::lock_guard guard(lock_);
  ++generation_;
  previous = std::exchange(consumer_, nullptr);
  pendingPeak_ = 0;
  consumed_.store(false, std::memory_order_release);
}

void SystemAudioRecordingBridge::deliver(const RecorderPCMChunk& chunk) {
  // System audio that no recording wants ends here. A consumer installed
  // meanwhile takes the next block.
  if (!consumed_.load(std::memory_order_acquire)) return;
  std::shared_ptr<const Consumer> consumer;
  std::uint64_t generation = 0;
  {
    std::lock_guard guard(lock_);
    consumer = consumer_;
    generation = generation_;
  }
  if (!consumer) return;
  const double peak = chunk.peak();
  if (betweenLooks_) betweenLooks_();
  {
    std::lock_guard guard(lock_);
    if (generation_ != generation) return;
    pendingPeak_ = std::max(pendingPeak_, peak);
  }
  (*consumer)(chunk);
}

double SystemAudioRecordingBridge::takePendingPeak() {
  std::lock_guard guard(lock_);
  return std::exchange(pendingPeak_, 0.0);
}

}  // namespace Orvanta
