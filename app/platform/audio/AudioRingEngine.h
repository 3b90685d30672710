#pragma once
// An engine that plays what one producer thread writes ahead into a
// lock-free ring of interleaved frames: a decoder's or a mixer's output on
// an AudioOutputStream. After a reset it waits until the ring is primed, so
// that the first frames are not followed by an underrun; once primed, a
// short ring is silence and a counted underrun while playing; after
// markEnded() a short ring is silence and nothing is counted.
//
// Owner: with the stream that runs it. Thread: write, writableFrames,
// markEnded and takeFillRequest from the one producer; setPlaying and
// setVolume from any thread; process() and reset() as AudioEngine says.
// Failures: none; write() takes what fits.
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>

#include "app/platform/audio/AudioEngine.h"

namespace Orvanta {

class AudioRingEngine final : public AudioEngine {
 public:
  // `ringFrames` is rounded up to a power of two of at least 1,024.
  AudioRingEngine(std::size_t ringFrames, int channels);

  std::size_t capacity() const { return capacity_; }

  // Producer: frames the ring can take, and interleaved frames into it
  // (returns the frames taken).
  std::size_t writableFrames() const;
  std::size_t write(std::span<const float> interleaved);
  // No more sound until the next reset.
  void markEnded();
  // Producer: true once after the engine ran short and has sound again, or
  // has just been primed: the stream should fill() now.
  bool takeFillRequest();

  // Whether a short ring counts as an underrun.
  void setPlaying(bool playing);
  // 0 to 1, applied as the callback copies.
  void setVolume(float volume);

  std::uint64_t underrunCount() const;
  // Silence put in since the last reset before the end: heard, but no sound
  // of the producer's.
  std::int64_t silenceFrames() const;

  void reset() override;
  std::size_t process(const AudioBlock& block) noexcept override;

 private:
  std::size_t readable() const;

  const std::size_t capacity_;
  const std::size_t channels_;
  // Left unset: only frames written are read, and a ring made at start
  // (the podcasts' player) keeps no zeroed pages it has not played.
  std::unique_ptr<float[]> samples_;
  // Enough for the stream's buffer after a reset.
  const std::size_t primeFrames_;
  // Frame indices; both only grow.
  std::atomic<std::size_t> write_{0};
  std::atomic<std::size_t> read_{0};
  std::atomic<float> volume_{1};
  std::atomic<bool> playing_{false};
  std::atomic<bool> primed_{false};
  std::atomic<bool> ended_{false};
  std::atomic<bool> needsFill_{false};
  std::atomic<std::uint64_t> underruns_{0};
  std::atomic<std::int64_t> silenceFrames_{0};
};

}  // namespace Orvanta
