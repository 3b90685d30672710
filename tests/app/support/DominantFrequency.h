#pragma once
// The strongest frequency in a recording, by FFT: how the sound tests tell
// which pitch the monitor heard.
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace OrvantaTest {

// In-place radix-2 FFT; `values.size()` is a power of two.
inline void fourierTransform(std::vector<std::complex<double>>& values) {
  const std::size_t count = values.size();
  for (std::size_t i = 1, j = 0; i < count; ++i) {
    std::size_t bit = count >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(values[i], values[j]);
  }
  for (std::size_t length = 2; length <= count; length <<= 1) {
    const std::complex<double> turn = std::polar(1.0, -2 * std::numbers::pi / static_cast<double>(length));
    for (std::size_t start = 0; start < count; start += length) {
      std::complex<double> factor(1);
      for (std::size_t k = 0; k < length / 2; ++k) {
        const auto even = values[start + k];
        const auto odd = values[start + k + length / 2] * factor;
        values[start + k] = even + odd;
        values[start + k + length / 2] = even - odd;
        factor *= turn;
      }
    }
  }
}

// The strongest frequency of `samples` (Hann window, the peak refined by a
// parabola through the log magnitudes of its bin and neighbours).
inline double dominantFrequency(const std::vector<float>& samples, int rate) {
  const std::size_t count = samples.size();
  std::vector<std::complex<double>> values(count);
  for (std::size_t i = 0; i < count; ++i) {
    const double window = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) / (count - 1));
    values[i] = samples[i] * window;
  }
  fourierTransform(values);
  std::size_t peak = 1;
  for (std::size_t bin = 1; bin < count / 2; ++bin) {
    if (std::abs(values[bin]) > std::abs(values[peak])) peak = bin;
  }
  const double left = std::log(std::abs(values[peak - 1]));
  const double middle = std::log(std::abs(values[peak]));
  const double right = std::log(std::abs(values[peak + 1]));
  const double offset = 0.5 * (left - right) / (left - 2 * middle + right);
  return (static_cast<double>(peak) + offset) * rate / static_cast<double>(count);
}

// The power of one frequency in `samples` at 48 kHz (Goertzel).
inline double goertzelPower(const std::vector<float>& samples, double frequency) {
  const double coefficient = 2 * std::cos(2 * std::numbers::pi * frequency / 48'000);
  double s1 = 0, s2 = 0;
  for (float x : samples) {
    const double s0 = x + coefficient * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  return s1 * s1 + s2 * s2 - coefficient * s1 * s2;
}

}  // namespace OrvantaTest
