/*
 * Reduces band levels to the few numbers an animation is driven by. A signal clamps its levels
 * once when constructed and takes its means and centroid from that copy; haloMotion() then reads
 * only those results. Smoothing and beat detection carry state between frames, the first through
 * its `previous` argument, the second in the tracker's own fields, so both depend on being fed in
 * time order.
 */
#include "app/audio/visualizer/AudioVisualizerSignal.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Orvanta {

namespace {

// NaN is tested first because std::clamp passes it through, and one NaN in a smoothed level would
// stay there on every later step.
double unitClamped(double value) { return std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0); }

}  // namespace

std::vector<double> stabilizedLevels(std::span<const double> previous, std::span<const double> target) {
  std::vector<double> next;
  next.reserve(target.size());
  if (previous.size() != target.size()) {
    for (const double value : target) next.push_back(unitClamped(value));
    return next;
  }
  for (std::size_t i = 0; i < target.size(); ++i) {
    const double goal = unitClamped(target[i]);
    const double current = previous[i];
    // From 0.5 toward 1 a step gives 0.5 + 0.18 × 0.5 = 0.59; toward 0 it gives 0.5 − 0.08 × 0.5 =
    // 0.46.
    const double k = goal > current ? 0.18 : 0.08;
    next.push_back(current + k * (goal - current));
  }
  return next;
}

AudioVisualizerSignal::AudioVisualizerSignal(std::span<const double> levels) {
  values.clear();
  values.reserve(std::max<std::size_t>(levels.size(), 1));
  for (const double level : levels) values.push_back(unitClamped(level));
  if (values.empty()) values.push_back(0.0);
  const long n = static_cast<long>(values.size());
  double sum = 0;
  for (const double value : values) sum += value;
  amplitude = sum / static_cast<double>(n);
  // Thirds by whole division: 28 levels split into 0–8, 9–17 and 18–27. A single level is all
  // bass, and two are bass and mid; the bands left over are empty and read 0.
  const long bassEnd = n < 3 ? 1 : n / 3;
  const long midEnd = std::min(std::max(2 * n / 3, bassEnd + 1), n);
  bass = bandMean(values, 0, bassEnd);
  mid = bandMean(values, bassEnd, midEnd);
  treble = bandMean(values, midEnd, n);
  if (sum > 0.0001) {
    double weighted = 0;
    // At least 1, so a lone level divides 0 by 1 and not 0 by 0.
    const double last = static_cast<double>(std::max<long>(n - 1, 1));
    for (long i = 0; i < n; ++i) weighted += (static_cast<double>(i) / last) * values[static_cast<std::size_t>(i)];
    centroid = weighted / sum;
  } else {
    centroid = 0.5;
  }
}

double AudioVisualizerSignal::bandMean(std::span<const double> values, long from, long to) {
  const long count = static_cast<long>(values.size());
  const long lower = std::clamp(from, 0L, count);
  const long upper = std::clamp(to, lower, count);
  if (upper == lower) return 0;
  double sum = 0;
  for (long i = lower; i < upper; ++i) sum += values[static_cast<std::size_t>(i)];
  return sum / static_cast<double>(upper - lower);
}

AudioVisualizerHaloMotion AudioVisualizerSignal::haloMotion(double time) const {
  AudioVisualizerHaloMotion motion;
  motion.spin = std::fmod(time, 120.0) * (0.24 + 0.42 * centroid + 0.32 * treble);
  // Energy weighted toward the low bands turns the halo the other way.
  if (centroid < 0.48) motion.spin = -motion.spin;
  motion.glowScale = 0.11 + 0.13 * bass + 0.035 * amplitude;
  motion.waveGain = 0.1 + 0.13 * mid + 0.12 * treble;
  motion.ringTilt = 0.28 + 0.18 * mid;
  motion.sparkThreshold = std::max(0.7 - 0.32 * treble, 0.2);
  return motion;
}

void AudioVisualizerBeatTracker::update(double amplitude, double bass, double time) {
  const double energy = 0.28 * amplitude + 0.72 * bass;
  // The first energy becomes its own baseline, so the rise is 0 and the first update never counts
  // a beat.
  const double base = baseline == 0 ? energy : baseline;
  // Measuring from the previous energy too keeps a sustained loud passage from counting again.
  // With baseline and previous energy at 0.2, an energy of 0.3 rises 0.1, above the required
  // 0.045, and is an onset.
  const double reference = std::max(base, 0.86 * previousEnergy);
  const double rise = energy - reference;
  const bool onset = energy > 0.13 && rise > std::max(0.22 * base, 0.045);
  if (onset && energy > 1.1 * previousEnergy && time - mostRecentBeatTime >= 0.22) {
    ++sequence;
    mostRecentBeatTime = time;
  }
  // The baseline rises slowly and falls faster.
  const double k = base < energy ? 0.035 : 0.12;
  baseline = base + (energy - base) * k;
  previousEnergy = energy;
}

}  // namespace Orvanta
