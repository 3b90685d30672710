#pragma once
// The procedural drum kit: a recipe per drum kind shaped by the kit's style
// and seed, and the per-sample renderers of one hit (the classic kit and the
// styled one). One kind, style and seed always give the same recipe, and a
// hit with the same noise seed the same samples on every build (the room
// compiles without fused multiply-add).
//
// Plain values; the renderer owns the hits and advances them on its render
// thread. Nothing here allocates or fails.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "app/platform/settings/RawValueEnum.h"
#include "app/interfaces/synth/SynthesizerStatus.h"

namespace Orvanta {

struct SynthDrumRecipe {
  double frequency = 0;
  double sweep = 0;
  double decay = 0;
  double noiseMix = 0;
  double metal = 0;
  double drive = 0;
  bool generated = false;

  // Only the seed's low 32 bits count; 0 gives the style's base kit.
  static SynthDrumRecipe make(int kind, SynthDrumStyle style, std::uint64_t seed);
  friend bool operator==(const SynthDrumRecipe&, const SynthDrumRecipe&) = default;
};

struct SynthDrumVoice {
  int kind = 0;
  double time = 0;
  double phase = 0;
  // xorshift state, never 0.
  std::uint32_t noise = 0x6D2B79F5;
  double tone = 0;
  double previousNoise = 0;
  double pitchScale = 1;
  double decayScale = 1;
  double levelScale = 1;
  bool finished = false;
  SynthDrumStyle style = SynthDrumStyle::classic;
  SynthDrumRecipe recipe;
  double heldNoise = 0;
  std::uint32_t frames = 0;

  // The next sample of the hit (about -1...1); sets `finished` at its end.
  double nextSample(double sampleRate);
  double nextStyledSample(double sampleRate);

 private:
  double nextClassicSample(double sampleRate);
  double nextNoise();
};

// The drum kind a note plays: the kit's 24 pads, any other note mod 12.
int synthDrumKind(int note);

}  // namespace Orvanta
