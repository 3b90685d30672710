#pragma once
// The bridge from a sound to a landscape: what of a design shapes its
// waveform (source, envelope, LFOs) with the look derived from it, and the
// 33 × 33 height map of phase across one cycle against time through the
// note. Plain value compared field by field (a changed profile rebuilds the
// map); never stored. Any thread; nothing fails: a design that cannot be
// drawn gives no profile.
#include <optional>
#include <span>
#include <vector>

#include "app/terrain/FractalTerrainHeightMap.h"
#include "app/interfaces/synth/SynthesizerStatus.h"

namespace Orvanta {

struct SynthTerrainProfile {
  struct Ridge {
    double frequency = 0;
    double amplitude = 0;
    double decay = 0;
    double phase = 0;
    friend bool operator==(const Ridge&, const Ridge&) = default;
  };

  std::vector<Ridge> ridges;
  SynthProceduralSource source;
  SynthSynthesisSettings synthesis;
  double hue = 0;
  double saturation = 0;
  double smoothness = 0;
  double elevation = 0;
  double tail = 0;
  SynthEffectModulation lfo1;
  SynthEffectModulation lfo2;
  double motion1 = 0;
  double motion2 = 0;
  double bpm = 0;
  double fusion = 0;
  SynthFusionMode fusionMode = SynthFusionMode::layer;
  std::vector<double> sampleContour;

  // None for an invalid design or one without a procedural source. `peaks`
  // is the designer's overview of the loaded sample (may be empty).
  static std::optional<SynthTerrainProfile> make(const SynthSoundDesign& design, std::span<const float> peaks,
                                                 double brightness);

  // The amplitude envelope's level 0...1 at `seconds`, the sustain held 1 s.
  double envelope(double seconds) const;
  // The raw height at normalised column x and row y over the base height.
  double height(double x, double y, double base) const;
  // Heights over the base terrain of seed 7319, the highest |value| 0.85.
  FractalTerrainHeightMap heightMap() const;

  friend bool operator==(const SynthTerrainProfile&, const SynthTerrainProfile&) = default;
};

// Seed of every synthesizer landscape's base terrain.
inline constexpr int synthTerrainSeed = 7319;

// The frequency in hertz an LFO moves a drawing at: its beats at `bpm`, else
// 0.05 × 240^rate.
double synthVisualLFOFrequency(const SynthEffectModulation& lfo, double bpm);

}  // namespace Orvanta
