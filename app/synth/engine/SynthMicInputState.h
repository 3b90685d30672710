#pragma once
// The microphone's input for the renderer: each captured chunk mixed to
// mono, low-passed at 6 kHz and resampled to 24 kHz into a one-second
// history and, while monitoring, into a queue the render thread plays at
// 48 kHz with the input gain.
//
// Threads: ingest() on one producer (the capture's loop thread),
// nextMonitorSample() on the render thread, the rest on the main thread.
// The queue is a fixed single-producer ring: the producer only advances its
// write count, the render thread its read count, and a flush asked by the
// main thread or a rate change is done by the reader. count, level and
// generation are atomics the main thread polls; recentSamples() is read
// once the capture has stopped (its stop waits until no handler runs).
// Both rings are allocated when the state is made, never after.
// Failures: a chunk that breaks the rules is ignored.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/platform/audio/RecorderPCMChunk.h"

namespace Orvanta {

class SynthMicInputState {
 public:
  static constexpr std::size_t historySize = 24'000;
  static constexpr std::size_t queueSize = 8192;
  static constexpr std::size_t maximumFrames = 16'384;

  explicit SynthMicInputState(int track);

  // The studio track whose mix bus the monitored signal joins.
  int track() const { return track_; }

  void ingest(const RecorderPCMChunk& chunk);
  // The next monitored sample at 48 kHz; 0 when nothing is to be heard.
  double nextMonitorSample();
  // The last count() samples of the history, oldest first.
  std::vector<float> recentSamples() const;

  // A change of the flag empties the queue; the gain is set either way.
  void setMonitoring(bool on, double gain);
  bool monitoring() const { return monitoring_.load(std::memory_order_relaxed); }
  double gain() const { return gain_.load(std::memory_order_relaxed); }

  std::size_t count() const { return count_.load(std::memory_order_relaxed); }
  double level() const { return level_.load(std::memory_order_relaxed); }
  std::uint64_t generation() const { return generation_.load(std::memory_order_acquire); }

 private:
  int track_ = 0;
  // The producer's.
  std::vector<float> history_ = std::vector<float>(historySize);
  std::size_t historyCursor_ = 0;
  double sourcePosition_ = 0;
  double lowpass_ = 0;
  double previous_ = 0;
  std::uint32_t inputRate_ = 0;
  // The queue: written by the producer, read by the render thread.
  std::unique_ptr<std::array<std::atomic<float>, queueSize>> queue_ =
      std::make_unique<std::array<std::atomic<float>, queueSize>>();
  std::atomic<std::uint64_t> written_{0};
  // Where the last flush asked the reader to jump (a write count).
  std::atomic<std::uint64_t> flushTo_{0};
  // The render thread's.
  std::uint64_t read_ = 0;
  std::uint64_t flushSeen_ = 0;
  double outputFraction_ = 0;
  // Shared.
  std::atomic<bool> monitoring_{false};
  std::atomic<double> gain_{1.0};
  std::atomic<std::size_t> count_{0};
  std::atomic<double> level_{0};
  std::atomic<std::uint64_t> generation_{0};
};

}  // namespace Orvanta
