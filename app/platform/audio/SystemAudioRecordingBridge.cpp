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
}

void SystemAudioRecordingBridge::clearConsumer() {
  std::shared_ptr<const Consumer> previous;
  std::lock_guard guard(lock_);
  ++generation_;
  previous = std::exchange(consumer_, nullptr);
  pendingPeak_ = 0;
}

void SystemAudioRecordingBridge::deliver(const RecorderPCMChunk& chunk) {
  std::shared_ptr<const Consumer> consumer;
  std::uint64_t generation = 0;
  {
    std::lock_guard guard(lock_);
    consumer = consumer_;
    generation = generation_;
  }
  // System audio that no recording wants ends here.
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
