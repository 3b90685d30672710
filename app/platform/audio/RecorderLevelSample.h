#pragma once
// Measured levels of captured audio: one buffer measured into a sample, the
// samples of one input gathered into blocks of at least 0.1 s, and the dBFS
// form with its -60 floor that every meter shows.
//
// Thread: plain values; an accumulator belongs to the one capture thread
// that feeds it.
// Failures: a buffer that cannot be measured gives the empty sample.
#include <cstdint>
#include <optional>
#include <span>

namespace Orvanta {

// One captured buffer as a capture delivers it: either 16-bit or float
// channel pointers, one per channel for separate data, or one pointer to
// interleaved data (channel c starts at element c, with a stride of the
// channel count).
struct RecorderCapturedBuffer {
  double sampleRate = 0;
  std::uint32_t frameLength = 0;
  std::uint32_t channelCount = 0;
  bool isInterleaved = false;
  std::span<const std::int16_t* const> int16Channels;
  std::span<const float* const> floatChannels;
};

struct RecorderLevelSample {
  // Linear, 1.0 is digital full scale.
  double peak = 0;
  double squareSum = 0;
  std::int64_t sampleCount = 0;
  double duration = 0;

  static RecorderLevelSample measure(const RecorderCapturedBuffer& buffer);
  // Peaks by maximum; the rest summed.
  void add(const RecorderLevelSample& other);

  friend bool operator==(const RecorderLevelSample&, const RecorderLevelSample&) = default;
};

// dBFS with a floor of -60; NaN gives the floor too.
double levelDecibels(double linear);

// The running block of one input.
class RecorderMeterAccumulator {
 public:
  static constexpr double blockSeconds = 0.1;

  // Adds one buffer's sample; answers the finished block once it spans
  // 0.1 s or more, and starts the next one empty.
  std::optional<RecorderLevelSample> add(const RecorderLevelSample& measured);
  const RecorderLevelSample& sample() const { return sample_; }

 private:
  RecorderLevelSample sample_;
};

}  // namespace Orvanta
