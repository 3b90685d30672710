/*
 * Passes interleaved floats from a producer to a playback callback through a ring, without locks.
 * write() copies frames in and publishes them by advancing write_; process() copies them out
 * scaled by the volume and hands the slots back by advancing read_. Flags set by write(),
 * markEnded() and setPlaying() decide whether process() answers a short ring with fewer frames or
 * with silence.
 */
#include "app/platform/audio/AudioRingEngine.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace Orvanta {

// A power of two lets a mask replace the modulo when indexing. Asking for 1,500 frames gives a
// capacity of 2,048 and primes at 1,024.
AudioRingEngine::AudioRingEngine(std::size_t ringFrames, int channels)
    : capacity_(std::bit_ceil(std::max<std::size_t>(ringFrames, 1'024))),
      channels_(static_cast<std::size_t>(channels)),
      samples_(std::make_unique_for_overwrite<float[]>(capacity_ * channels_)),
      primeFrames_(std::min<std::size_t>(4'096, capacity_ / 2)) {}

std::size_t AudioRingEngine::readable() const {
  return write_.load(std::memory_order_acquire) - read_.load(std::memory_order_acquire);
}

std::size_t AudioRingEngine::writableFrames() const { return capacity_ - readable(); }

std::size_t AudioRingEngine::write(std::span<const float> interleaved) {
  const std::size_t at = write_.load(std::memory_order_relaxed);
  const std::size_t free = capacity_ - (at - read_.load(std::memory_order_acquire));
  const std::size_t frames = std::min(free, interleaved.size() / channels_);
  // The copy splits where the ring wraps: with capacity 1,024 and start 1,000, 100 frames go as 24
  // at the end and 76 at the front.
  const std::size_t start = at & (capacity_ - 1);
  const std::size_t first = std::min(frames, capacity_ - start);
  std::memcpy(samples_.get() + start * channels_, interleaved.data(), first * channels_ * sizeof(float));
  std::memcpy(samples_.get(), interleaved.data() + first * channels_, (frames - first) * channels_ * sizeof(float));
  // Released only after both copies, so process() cannot see the new index before the samples.
  write_.store(at + frames, std::memory_order_release);
  if (!primed_.load(std::memory_order_acquire) && (readable() >= primeFrames_ || writableFrames() == 0)) {
    primed_.store(true, std::memory_order_release);
    needsFill_.store(true, std::memory_order_release);
  }
  return frames;
}

void AudioRingEngine::markEnded() {
  ended_.store(true, std::memory_order_release);
  needsFill_.store(true, std::memory_order_release);
}

bool AudioRingEngine::takeFillRequest() { return needsFill_.exchange(false, std::memory_order_acq_rel); }

void AudioRingEngine::setPlaying(bool playing) { playing_.store(playing, std::memory_order_release); }

void AudioRingEngine::setVolume(float volume) { volume_.store(std::clamp(volume, 0.0F, 1.0F)); }

std::uint64_t AudioRingEngine::underrunCount() const { return underruns_.load(std::memory_order_relaxed); }

std::int64_t AudioRingEngine::silenceFrames() const { return silenceFrames_.load(std::memory_order_relaxed); }

void AudioRingEngine::reset() {
  // Drops what is unread by moving read_ up to write_. The volume, the playing flag and the
  // underrun count survive.
  read_.store(write_.load(std::memory_order_acquire), std::memory_order_release);
  primed_.store(false);
  ended_.store(false);
  needsFill_.store(false);
  silenceFrames_.store(0);
}

std::size_t AudioRingEngine::process(const AudioBlock& block) noexcept {
  const std::size_t wanted = block.frames();
  // Loaded before write_: once the end is seen, every frame written before markEnded() is seen
  // too, so the tail is not cut into silence.
  const bool isEnded = ended_.load(std::memory_order_acquire);
  const bool isPlaying = playing_.load(std::memory_order_acquire);
  // Corked or just reset, a short ring waits for more instead of becoming
  // silence that would push the sound late.
  const bool fillsSilence = isEnded || (isPlaying && primed_.load(std::memory_order_acquire));
  const std::size_t at = read_.load(std::memory_order_relaxed);
  const std::size_t available = write_.load(std::memory_order_acquire) - at;
  std::size_t frames = wanted;
  if (!fillsSilence) {
    frames = std::min(wanted, available);
    // Leaves a request for the producer to collect with takeFillRequest().
    if (frames < wanted) needsFill_.store(true, std::memory_order_release);
    if (frames == 0) return 0;
  }
  const std::size_t copied = std::min(frames, available);
  const float volume = volume_.load(std::memory_order_relaxed);
  std::span<float> out = block.samples();
  for (std::size_t frame = 0; frame < copied; ++frame) {
    const float* from = samples_.get() + ((at + frame) & (capacity_ - 1)) * channels_;
    for (std::size_t channel = 0; channel < channels_; ++channel) out[frame * channels_ + channel] = from[channel] * volume;
  }
  read_.store(at + copied, std::memory_order_release);
  // Playing and primed, with 480 wanted and 300 available: 180 frames are zeroed, one underrun and
  // 180 silent frames are counted, and 480 is returned.
  if (copied < frames) {
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(copied * channels_),
              out.begin() + static_cast<std::ptrdiff_t>(frames * channels_), 0.0F);
    if (!isEnded) {
      if (isPlaying) underruns_.fetch_add(1, std::memory_order_relaxed);
      silenceFrames_.fetch_add(static_cast<std::int64_t>(frames - copied), std::memory_order_relaxed);
    }
  }
  return frames;
}

}  // namespace Orvanta
