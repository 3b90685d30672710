#pragma once
// What parec has recorded of a sink's monitor (float32, mono), and waiting
// on the event loop for a sound to be heard in it.
#include <QByteArray>
#include <QTest>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

namespace OrvantaTest {

inline std::vector<float> recordedSamples(const QByteArray& recorded) {
  std::vector<float> mono(static_cast<std::size_t>(recorded.size()) / sizeof(float));
  std::memcpy(mono.data(), recorded.constData(), mono.size() * sizeof(float));
  return mono;
}

// The root mean square of the samples from `from` on (0 when there are none).
inline double rootMeanSquare(const std::vector<float>& samples, std::size_t from = 0) {
  double sum = 0;
  for (std::size_t i = from; i < samples.size(); ++i) sum += static_cast<double>(samples[i]) * samples[i];
  return samples.size() > from ? std::sqrt(sum / static_cast<double>(samples.size() - from)) : 0;
}

// Waits until `count` samples are recorded from `settle` samples after the
// first one (at `from` or later) louder than `threshold`, and returns them.
inline std::optional<std::vector<float>> heardAfterOnset(const QByteArray& recorded, std::size_t from, float threshold,
                                                         std::size_t settle, std::size_t count,
                                                         int timeoutMs = 10'000) {
  std::vector<float> mono;
  std::optional<std::size_t> start;
  const bool heard = QTest::qWaitFor(
      [&] {
        mono = recordedSamples(recorded);
        for (std::size_t i = start.value_or(from); !start && i < mono.size(); ++i) {
          if (std::fabs(mono[i]) > threshold) start = i + settle;
        }
        return start && mono.size() >= *start + count;
      },
      timeoutMs);
  if (!heard) return std::nullopt;
  return std::vector<float>(mono.begin() + static_cast<std::ptrdiff_t>(*start),
                            mono.begin() + static_cast<std::ptrdiff_t>(*start + count));
}

}  // namespace OrvantaTest
