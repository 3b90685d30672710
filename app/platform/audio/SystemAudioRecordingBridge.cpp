/*
 * Passes each chunk from the capture thread to the installed consumer and keeps the largest peak
 * until the main thread takes it. Every change of consumer raises the generation and goes through
 * install(), which publishes the new stamp and pointer, then frees retired consumers that the
 * delivery counts show to be idle.
 */
#include "app/platform/audio/SystemAudioRecordingBridge.h"

#include <bit>

namespace Orvanta {

namespace {

constexpr std::uint64_t generationMask = 0xFFFF'FFFF'0000'0000ULL;

float peakOf(std::uint64_t word) { return std::bit_cast<float>(static_cast<std::uint32_t>(word)); }

}  // namespace

void SystemAudioRecordingBridge::install(std::unique_ptr<const Installed> next) {
  // Stored before the pointer: in the other order a delivery could find the new consumer beside
  // the old stamp and drop its chunk.
  peak_.store(std::uint64_t{generation_} << 32U);
  installed_.store(next.get());
  // Every delivery that could have read the old consumer has begun by now.
  const std::uint64_t begun = entered_.load();
  if (current_) retired_.emplace_back(begun, std::move(current_));
  current_ = std::move(next);
  const std::uint64_t ended = left_.load();
  // One retired at 5 begun stays while only 4 have ended, and is looked at again on the next
  // install.
  std::erase_if(retired_, [ended](const auto& retired) { return retired.first <= ended; });
}

void SystemAudioRecordingBridge::setConsumer(Consumer consumer) {
  ++generation_;
  install(std::make_unique<const Installed>(Installed{std::move(consumer), generation_}));
}

void SystemAudioRecordingBridge::clearConsumer() {
  ++generation_;
  install(nullptr);
}

void SystemAudioRecordingBridge::deliver(const RecorderPCMChunk& chunk) {
  // System audio that no recording wants ends here. A consumer installed
  // meanwhile takes the next block.
  if (installed_.load(std::memory_order_acquire) == nullptr) return;
  // Counted before the pointer is read again, so a delivery that install() did not count can only
  // see the new pointer.
  entered_.fetch_add(1);
  struct Leave {
    std::atomic<std::uint64_t>& left;
    ~Leave() { left.fetch_add(1); }
  } leave{left_};
  const Installed* installed = installed_.load();
  if (installed == nullptr) return;
  const auto peak = static_cast<float>(chunk.peak());
  if (betweenLooks_) betweenLooks_();
  const std::uint64_t stamp = std::uint64_t{installed->generation} << 32U;
  std::uint64_t word = peak_.load();
  for (;;) {
    if ((word & generationMask) != stamp) return;
    if (peak <= peakOf(word)) break;
    // A failed exchange reloads the word, and the loop then checks the generation again.
    if (peak_.compare_exchange_weak(word, stamp | std::bit_cast<std::uint32_t>(peak))) break;
  }
  installed->consumer(chunk);
}

double SystemAudioRecordingBridge::takePendingPeak() {
  std::uint64_t word = peak_.load();
  // Keeps the generation half, so running deliveries still match; the cleared half reads as 0.0.
  while (!peak_.compare_exchange_weak(word, word & generationMask)) {
  }
  return peakOf(word);
}

}  // namespace Orvanta
