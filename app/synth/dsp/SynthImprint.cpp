/*
 * Measures how strongly a recording sounds in 32 bands and turns such a profile into harmonic
 * levels for a note. The capture runs one band-pass per band over eight short windows and scales
 * the result to its strongest band. The weights are then found by placing each harmonic on the
 * same band scale and interpolating between neighbours.
 */
#include "app/synth/dsp/SynthImprint.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Orvanta {

namespace {

constexpr double imprintLowestBandHz = 65.406;
constexpr std::size_t imprintWindowFrames = 4'096;

}  // namespace

std::expected<SynthImprint, SynthImprintError> SynthImprint::capture(std::span<const float> samples) {
  const std::size_t frames = samples.size() / 2;
  const std::size_t n = std::min(frames, imprintWindowFrames);
  // The eight windows start evenly across this span, the last ending on the final frame. With
  // 4,096 frames or fewer it is 0 and they coincide.
  const std::size_t span = frames - n;
  std::array<double, bandCount> energy{};
  for (int k = 0; k < bandCount; ++k) {
    const double fk = imprintLowestBandHz * std::exp2(k / 4.0);
    const double w = 2 * std::numbers::pi * fk / 48'000;
    // Dividing by 8 means a Q of 4.
    const double alpha = std::sin(w) / 8;
    const double a0 = 1 + alpha;
    const double gain = alpha / a0;
    const double feedback1 = 2 * std::cos(w) / a0;
    const double feedback2 = (1 - alpha) / a0;
    for (std::size_t j = 0; j < 8; ++j) {
      const std::size_t start = span * j / 7;
      double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
      for (std::size_t t = 0; t < n; ++t) {
        const std::size_t frame = start + t;
        const double x = (static_cast<double>(samples[2 * frame]) + samples[2 * frame + 1]) / 2;
        const double y = gain * (x - x2) + feedback1 * y1 - feedback2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        energy[static_cast<std::size_t>(k)] += y * y;
      }
    }
  }
  const double maximum = *std::max_element(energy.begin(), energy.end());
  // Empty input ends here with zero energy; the negated test also refuses a NaN maximum.
  if (!(maximum > 0.0000000001)) return std::unexpected(SynthImprintError::silentAudio);
  SynthImprint imprint;
  imprint.bands.reserve(bandCount);
  // The root turns energy into amplitude: a quarter of the top energy gives 0.5.
  for (double e : energy) imprint.bands.push_back(std::sqrt(e / maximum));
  return imprint;
}

std::array<double, SynthImprint::harmonicCount> SynthImprint::harmonicWeights(int note, std::span<const double> bands,
                                                                              double formant) {
  std::array<double, harmonicCount> weights{};
  const double f0 = 440 * std::exp2((note - 69) / 12.0);
  const auto count = static_cast<double>(bands.size());
  double total = 0;
  for (int h = 1; h <= harmonicCount; ++h) {
    const double f = h * f0;
    if (f >= 20'000) continue;
    // Position in quarter octaves above the lowest band; three semitones make one band. A4's
    // fundamental lands near 11, and a formant of +12 moves it to 7.
    const double p = 4 * std::log2(f / imprintLowestBandHz) - formant / 3;
    // Keeps bands[i + 1] in range; an empty span skips every harmonic.
    if (p < 0 || p >= count - 1) continue;
    const auto i = static_cast<std::size_t>(p);
    const double t = p - static_cast<double>(i);
    weights[static_cast<std::size_t>(h - 1)] = ((1 - t) * bands[i] + t * bands[i + 1]) / std::sqrt(h);
    total += weights[static_cast<std::size_t>(h - 1)];
  }
  // Only scales down: a sum below 1 stays as it is, and zero is never a divisor.
  for (double& w : weights) w /= std::max(total, 1.0);
  return weights;
}

}  // namespace Orvanta
