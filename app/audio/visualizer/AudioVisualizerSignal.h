#pragma once
// The visualizer's signal logic before any preset draws: the smoothing of
// the band levels (fast attack, slow release), the summary of a set of
// levels (amplitude, bass, mid, treble, centroid), the beat detector over
// that summary, and the halo's motion values. Built without fused
// multiply-add, so the same levels give the same numbers on every build.
//
// Pure values; any thread (the canvas uses them on the main thread).
#include <limits>
#include <span>
#include <vector>

namespace Orvanta {

// The next smoothed levels: `target` clamped to 0…1 when the counts differ
// (the first update), else each value moves 0.18 of the way up or 0.08 of
// the way down toward its clamped target.
std::vector<double> stabilizedLevels(std::span<const double> previous, std::span<const double> target);

struct AudioVisualizerHaloMotion {
  double spin = 0;
  double glowScale = 0;
  double waveGain = 0;
  double ringTilt = 0;
  double sparkThreshold = 0;
};

struct AudioVisualizerSignal {
  // Clamped to 0…1, never empty.
  std::vector<double> values{0.0};
  double amplitude = 0;
  double bass = 0;
  double mid = 0;
  double treble = 0;
  // 0 for energy in the first band, 1 for the last; 0.5 for silence.
  double centroid = 0.5;

  AudioVisualizerSignal() = default;
  explicit AudioVisualizerSignal(std::span<const double> levels);

  // The mean of values[from..<to], both clamped to the array; 0 when empty.
  static double bandMean(std::span<const double> values, long from, long to);
  // The halo preset's motion at `time` seconds.
  AudioVisualizerHaloMotion haloMotion(double time) const;

  friend bool operator==(const AudioVisualizerSignal&, const AudioVisualizerSignal&) = default;
};

// Counts bass-heavy onsets. `time` is in seconds since 1 January 2001.
struct AudioVisualizerBeatTracker {
  long sequence = 0;
  double mostRecentBeatTime = -std::numeric_limits<double>::infinity();
  // 0 until energy has been seen.
  double baseline = 0;
  double previousEnergy = 0;

  void update(double amplitude, double bass, double time);

  friend bool operator==(const AudioVisualizerBeatTracker&, const AudioVisualizerBeatTracker&) = default;
};

}  // namespace Orvanta
