#pragma once
// An imprint: the relative strength of 32 quarter-octave bands from C2 up,
// captured from recorded audio, and the 24 harmonic weights it gives a
// played note (optionally shifted like a formant).
//
// Plain values; the capture runs off the render thread (about a million
// filter steps). The capture fails on silence.
#include <array>
#include <expected>
#include <span>
#include <vector>

namespace Orvanta {

enum class SynthImprintError { silentAudio };

struct SynthImprint {
  static constexpr int bandCount = 32;
  static constexpr int harmonicCount = 24;

  std::vector<double> bands;

  // From interleaved stereo frames at 48 kHz.
  static std::expected<SynthImprint, SynthImprintError> capture(std::span<const float> interleavedStereo);
  // The weights of harmonics 1...24 of `note` (their sum at most 1).
  static std::array<double, harmonicCount> harmonicWeights(int note, std::span<const double> bands,
                                                           double formantSemitones);

  friend bool operator==(const SynthImprint&, const SynthImprint&) = default;
};

}  // namespace Orvanta
