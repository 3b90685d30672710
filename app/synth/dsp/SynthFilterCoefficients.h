#pragma once
// The numeric core the effects, their drawings and the designed voices
// share: resonant biquads at the engine's fixed 48 kHz, one biquad section's
// memory (which silences itself rather than ring on), and the per-effect
// state configured from an effect's amount and character.
//
// Plain values; per sample on the render thread, no allocation, no failure.
#include "app/interfaces/synth/SynthesizerStatus.h"

namespace Orvanta {

struct SynthFilterCoefficients {
  double b0 = 1;
  double b1 = 0;
  double b2 = 0;
  double a1 = 0;
  double a2 = 0;

  // Low-pass, high-pass, or (any other kind) the 0 dB band-pass: cutoff
  // 30 x 600^amount Hz, Q 0.5 + 11.5 x character.
  static SynthFilterCoefficients make(SynthPedalKind kind, double amount, double character);
  // A resonant low-pass at `cutoffHz` with quality `q`.
  static SynthFilterCoefficients lowpass(double cutoffHz, double q);
  // |1 - mix + mix x H(f)|.
  double magnitude(double frequencyHz, double mix) const;
};

// Transposed direct form II memory.
struct SynthBiquadState {
  double z1 = 0;
  double z2 = 0;

  // A non-finite output or one past +-100 clears the memory and gives 0.
  double process(double input, const SynthFilterCoefficients& coefficients);
};

struct SynthHarmonicState {
  SynthFilterCoefficients coefficients;
  SynthBiquadState left;
  SynthBiquadState right;
  double phase = 0;
  double step = 0;
  double detector = 0;
  double gain = 1;
  double targetGain = 1;
  double release = 0;
  double threshold = 0;
  double previousL = 0;
  double previousR = 0;
  double dcInputL = 0;
  double dcInputR = 0;
  double dcOutputL = 0;
  double dcOutputR = 0;

  void configure(SynthPedalKind kind, double amount, double character);
};

// The three resonant filters, treated as one family.
constexpr bool isFilter(SynthPedalKind kind) {
  return kind == SynthPedalKind::lowpass || kind == SynthPedalKind::highpass || kind == SynthPedalKind::bandpass;
}

}  // namespace Orvanta
