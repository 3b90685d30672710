/*
 * Reduces one captured buffer to a peak, a sum of squares, a sample count and a duration, then
 * adds such samples up into blocks. measure() takes the 16-bit pointers when there are some and
 * the float pointers otherwise, and channelSamples() turns either layout into a start and a stride
 * so one loop serves both. Squares stay summed rather than averaged, so adding two samples loses
 * nothing.
 */
#include "app/platform/audio/RecorderLevelSample.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Orvanta {

namespace {

// Channel `channel`'s first sample and the stride between its frames.
template <typename Sample>
std::pair<const Sample*, std::size_t> channelSamples(std::span<const Sample* const> channels,
                                                     const RecorderCapturedBuffer& buffer, std::uint32_t channel) {
  // In interleaved stereo, channel 1 starts at element 1 with stride 2 and so reads elements 1, 3,
  // 5.
  if (buffer.isInterleaved) {
    if (channels.empty() || channels.front() == nullptr) return {nullptr, 0};
    return {channels.front() + channel, buffer.channelCount};
  }
  if (channel >= channels.size() || channels[channel] == nullptr) return {nullptr, 0};
  return {channels[channel], 1};
}

}  // namespace

RecorderLevelSample RecorderLevelSample::measure(const RecorderCapturedBuffer& buffer) {
  RecorderLevelSample sample;
  if (!std::isfinite(buffer.sampleRate) || buffer.sampleRate <= 0 || buffer.frameLength == 0) return sample;
  const std::size_t frames = buffer.frameLength;
  if (!buffer.int16Channels.empty()) {
    for (std::uint32_t channel = 0; channel < buffer.channelCount; ++channel) {
      const auto [data, stride] = channelSamples(buffer.int16Channels, buffer, channel);
      if (data == nullptr) continue;
      for (std::size_t frame = 0; frame < frames; ++frame) {
        // -32768 becomes exactly -1.0, while 32767 stays just under 1.0.
        const double value = data[frame * stride] / 32768.0;
        sample.peak = std::max(sample.peak, std::abs(value));
        sample.squareSum += value * value;
      }
      sample.sampleCount += buffer.frameLength;
    }
  } else if (!buffer.floatChannels.empty()) {
    for (std::uint32_t channel = 0; channel < buffer.channelCount; ++channel) {
      const auto [data, stride] = channelSamples(buffer.floatChannels, buffer, channel);
      if (data == nullptr) continue;
      float largest = 0;
      // Both results stay local until the channel proves finite, so a skipped channel leaves no
      // trace in the sample.
      float squares = 0;
      for (std::size_t frame = 0; frame < frames; ++frame) {
        const float value = data[frame * stride];
        // fmax would pass over a NaN; a NaN must make the channel not count.
        const float magnitude = std::abs(value);
        largest = (magnitude > largest || std::isnan(magnitude)) ? magnitude : largest;
        squares += value * value;
      }
      // A channel with a non-finite result counts for nothing.
      if (!std::isfinite(largest) || !std::isfinite(squares)) continue;
      sample.peak = std::max(sample.peak, static_cast<double>(largest));
      sample.squareSum += squares;
      sample.sampleCount += buffer.frameLength;
    }
  } else {
    return sample;
  }
  // Time counts once per buffer, not per channel: 480 frames at 48000 Hz are 0.01 s in mono and
  // stereo alike, even if no channel could be read.
  sample.duration = buffer.frameLength / buffer.sampleRate;
  return sample;
}

void RecorderLevelSample::add(const RecorderLevelSample& other) {
  peak = std::max(peak, other.peak);
  squareSum += other.squareSum;
  sampleCount += other.sampleCount;
  duration += other.duration;
}

double levelDecibels(double linear) {
  // max(NaN, tiny) is tiny here: std::max keeps its first argument on NaN.
  const double floored = std::isnan(linear) ? 0.000001 : std::max(linear, 0.000001);
  // 0.5 gives about -6.02, and 0 is first raised to 0.000001, which gives -120 and ends at the
  // floor instead of minus infinity.
  return std::max(-60.0, 20.0 * std::log10(floored));
}

std::optional<RecorderLevelSample> RecorderMeterAccumulator::add(const RecorderLevelSample& measured) {
  sample_.add(measured);
  // Buffers are never split, so a block may run over: samples of 0.04 s finish one at 0.12 s.
  if (sample_.duration < blockSeconds) return std::nullopt;
  return std::exchange(sample_, RecorderLevelSample{});
}

}  // namespace Orvanta
