/*
 * Turns recorded 16-bit chunks into mono samples at 24 kHz, kept in a history ring and, while
 * monitoring is on, also in a queue for the render loop. ingest() is the queue's only writer and
 * nextMonitorSample() its only reader, and they meet through atomic counters instead of a lock.
 * Neither side may be called from two threads at once. To discard queued sound, a flush mark is
 * set that the reader picks up on its next call.
 */
#include "app/synth/engine/SynthMicInputState.h"

#include <cmath>
#include <algorithm>
#include <cstring>
#include <numbers>

namespace Orvanta {

SynthMicInputState::SynthMicInputState(int track) : track_(track) {
  for (auto& slot : *queue_) slot.store(0, std::memory_order_relaxed);
}

void SynthMicInputState::ingest(const RecorderPCMChunk& chunk) {
  const std::uint32_t rate = chunk.sampleRate;
  const std::size_t channels = chunk.channelCount;
  if (rate < 8'000 || rate > 192'000 || channels < 1 || channels > 32) return;
  const auto bytes = static_cast<std::size_t>(chunk.pcm16Interleaved.size());
  const std::size_t frames = bytes / (channels * 2);
  // Only whole frames are accepted: 1922 bytes of stereo make 480 frames and 2 spare bytes, so the
  // chunk is dropped with all state unchanged.
  if (frames < 1 || frames > maximumFrames || bytes != frames * channels * 2) return;
  // Filter and position belong to the old rate, so they restart, and samples still queued are
  // flushed.
  if (rate != inputRate_) {
    inputRate_ = rate;
    sourcePosition_ = 0;
    lowpass_ = 0;
    previous_ = 0;
    flushTo_.store(written_.load(std::memory_order_relaxed), std::memory_order_release);
  }
  // The low-pass at 6 kHz runs before resampling to limit aliasing. At 48 kHz the step is 2 input
  // frames per output sample.
  const double alpha = 1 - std::exp(-2 * std::numbers::pi * 6'000 / rate);
  const double step = rate / 24'000.0;
  const bool monitoring = monitoring_.load(std::memory_order_relaxed);
  std::uint64_t written = written_.load(std::memory_order_relaxed);
  std::size_t count = count_.load(std::memory_order_relaxed);
  const char* data = chunk.pcm16Interleaved.constData();
  double sum = 0;
  for (std::size_t frame = 0; frame < frames; ++frame) {
    double x = 0;
    for (std::size_t channel = 0; channel < channels; ++channel) {
      std::int16_t value = 0;
      std::memcpy(&value, data + (frame * channels + channel) * 2, 2);
      x += value / 32'768.0;
    }
    x /= static_cast<double>(channels);
    sum += x * x;
    lowpass_ += alpha * (x - lowpass_);
    // sourcePosition_ places the next output between previous_ (0) and lowpass_ (1). At 48 kHz
    // every second frame yields a sample; at 16 kHz the step is 2/3, so a frame yields one or two.
    while (sourcePosition_ <= 1) {
      const auto y = static_cast<float>(previous_ + std::max(sourcePosition_, 0.0) * (lowpass_ - previous_));
      history_[historyCursor_] = y;
      historyCursor_ = (historyCursor_ + 1) % historySize;
      count = std::min(count + 1, historySize);
      if (monitoring) {
        (*queue_)[written % queueSize].store(y, std::memory_order_relaxed);
        // The release store follows the slot write, so a reader that sees the new count also sees
        // the sample.
        written_.store(++written, std::memory_order_release);
      }
      sourcePosition_ += step;
    }
    sourcePosition_ -= 1;
    previous_ = lowpass_;
  }
  count_.store(count, std::memory_order_relaxed);
  level_.store(std::sqrt(sum / static_cast<double>(frames)), std::memory_order_relaxed);
  generation_.fetch_add(1, std::memory_order_release);
}

double SynthMicInputState::nextMonitorSample() {
  const std::uint64_t written = written_.load(std::memory_order_acquire);
  if (const std::uint64_t to = flushTo_.load(std::memory_order_acquire); to != flushSeen_) {
    flushSeen_ = to;
    // The read position never moves backwards, even if the mark is older than what was already
    // played.
    read_ = std::max(read_, to);
    outputFraction_ = 0;
  }
  if (!monitoring_.load(std::memory_order_relaxed)) return 0;
  // A full queue drops its oldest samples.
  if (written - read_ > queueSize) read_ = written - queueSize;
  if (written - read_ < 2) return 0;
  const double a = (*queue_)[read_ % queueSize].load(std::memory_order_relaxed);
  const double b = (*queue_)[(read_ + 1) % queueSize].load(std::memory_order_relaxed);
  const double value = a + outputFraction_ * (b - a);
  // Half a step per call plays 24 kHz samples at a 48 kHz output: 0.2 followed by 0.4 comes out as
  // 0.2, 0.3, 0.4.
  outputFraction_ += 0.5;
  if (outputFraction_ >= 1) {
    outputFraction_ -= 1;
    ++read_;
  }
  return value * gain_.load(std::memory_order_relaxed);
}

std::vector<float> SynthMicInputState::recentSamples() const {
  const std::size_t count = count_.load(std::memory_order_acquire);
  std::vector<float> samples(count);
  // Samples come out oldest first; once the ring is full, the oldest one sits at the cursor.
  const std::size_t start = (historyCursor_ + historySize - count) % historySize;
  for (std::size_t index = 0; index < count; ++index) samples[index] = history_[(start + index) % historySize];
  return samples;
}

void SynthMicInputState::setMonitoring(bool on, double gain) {
  // Only a real change flushes, so sound from an earlier session is not replayed and a repeated
  // call merely updates the gain.
  if (monitoring_.exchange(on, std::memory_order_acq_rel) != on)
    flushTo_.store(written_.load(std::memory_order_acquire), std::memory_order_release);
  gain_.store(gain, std::memory_order_relaxed);
}

}  // namespace Orvanta
