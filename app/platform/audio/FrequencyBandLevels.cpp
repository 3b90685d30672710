#include "app/platform/audio/FrequencyBandLevels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace Orvanta {

namespace {

constexpr int fftSize = 256;
// The bass end of the meter sits near 55 Hz: this over the rate is its bin.
constexpr double bassBinTimesRate = 14'080.0;
// The last bin below the mirror half of the transform.
constexpr int lastRealBin = 127;
// A lowest bar this far up would leave the bars above it no bins.
constexpr double firstOverrunningBin = fftSize - 1;

// What every bar shows when the transform has too little to work with.
double overallLevel(std::span<const float> samples) {
  double sum = 0;
  for (const float sample : samples) sum += static_cast<double>(sample * sample);
  const double rms = std::sqrt(sum / static_cast<double>(samples.size()));
  return std::min(std::pow(rms * 4.2, 0.58), 1.0);
}

void transform(std::array<double, fftSize>& real, std::array<double, fftSize>& imag) {
  for (int i = 1, j = 0; i < fftSize; ++i) {
    int bit = fftSize >> 1;
    for (; (j & bit) != 0; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) {
      std::swap(real[i], real[j]);
      std::swap(imag[i], imag[j]);
    }
  }
  for (int length = 2; length <= fftSize; length <<= 1) {
    const double theta = -2.0 * std::numbers::pi / length;
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    for (int block = 0; block < fftSize; block += length) {
      double wr = 1;
      double wi = 0;
      for (int k = 0; k < length / 2; ++k) {
        const int a = block + k;
        const int b = a + length / 2;
        const double tr = wr * real[b] - wi * imag[b];
        const double ti = wr * imag[b] + wi * real[b];
        real[b] = real[a] - tr;
        imag[b] = imag[a] - ti;
        real[a] += tr;
        imag[a] += ti;
        const double next = wr * c - wi * s;
        wi = wr * s + wi * c;
        wr = next;
      }
    }
  }
}

}  // namespace

std::vector<std::pair<int, int>> spectrumBandBins(int bandCount, double sampleRate) {
  std::vector<std::pair<int, int>> bins;
  if (bandCount < 1 || !(sampleRate > 0)) return bins;
  const double lowest = std::trunc(bassBinTimesRate / sampleRate);
  if (lowest >= firstOverrunningBin) return bins;
  const int bottom = std::max(static_cast<int>(lowest), 1);
  // The meter stops at 12 kHz, or short of the rate's half for slow rates,
  // and always spans at least two bins.
  const double topFrequency = std::min(sampleRate * 0.46, 12'000.0);
  const int top = std::max(
      std::min(static_cast<int>(std::trunc(topFrequency * fftSize / sampleRate)), lastRealBin), bottom + 1);
  // Each bar covers an equal ratio of bins, so bass bars are narrow.
  const double logBottom = std::log(static_cast<double>(bottom));
  const double logRange = std::log(static_cast<double>(top + 1)) - logBottom;
  bins.reserve(static_cast<std::size_t>(bandCount));
  for (int band = 0; band < bandCount; ++band) {
    const double position = static_cast<double>(band) / bandCount;
    const int first = std::max(static_cast<int>(std::floor(std::exp(logBottom + logRange * position))), bottom);
    // Every bar reads at least one bin, so at the bass end bars overlap.
    const double upperEdge = std::exp(logBottom + logRange * (band + 1) / bandCount);
    const int pastLast = std::max(std::min(static_cast<int>(std::ceil(upperEdge)), top + 1), first + 1);
    bins.emplace_back(first, pastLast);
  }
  return bins;
}

std::vector<double> spectrumBandLevels(std::span<const float> samples, int bandCount, double sampleRate) {
  if (bandCount < 1) return {};
  std::vector<double> levels(static_cast<std::size_t>(bandCount), 0.0);
  if (samples.empty() || !(sampleRate > 0)) return levels;
  spectrumBandLevels(samples, spectrumBandBins(bandCount, sampleRate), levels);
  return levels;
}

void spectrumBandLevels(std::span<const float> samples, std::span<const std::pair<int, int>> bins,
                        std::span<double> levels) {
  if (samples.empty()) {
    std::ranges::fill(levels, 0.0);
    return;
  }
  if (samples.size() < 16 || bins.size() < levels.size()) {
    std::ranges::fill(levels, overallLevel(samples));
    return;
  }

  std::array<double, fftSize> real{};
  std::array<double, fftSize> imag{};
  const std::size_t n = std::min<std::size_t>(samples.size(), fftSize);
  const std::size_t first = samples.size() - n;
  for (std::size_t i = 0; i < n; ++i) {
    const double window = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n - 1));
    real[i] = window * static_cast<double>(samples[first + i]);
  }
  transform(real, imag);

  const std::size_t bandCount = levels.size();
  for (std::size_t band = 0; band < bandCount; ++band) {
    const auto [first, pastLast] = bins[band];
    double power = 0;
    for (int bin = first; bin < pastLast; ++bin) power += real[bin] * real[bin] + imag[bin] * imag[bin];
    const double amplitude = std::sqrt(power / std::max(pastLast - first, 1)) * (1.0 / fftSize) * 13.0;
    // Treble carries less energy per bin; a rising gain keeps flat noise level.
    const double boost = 1.0 + 1.35 * (static_cast<double>(band) / static_cast<double>(bandCount));
    levels[band] = std::min(std::pow(boost * amplitude, 0.56), 1.0);
  }
}

}  // namespace Orvanta
