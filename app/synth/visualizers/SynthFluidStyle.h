#pragma once
// Ten drawing numbers per instrument, shared by the fluid backdrop and the
// instrument glyph (which moves at `wave` and offsets its strokes by
// `tracerSeedA`). Plain values; any thread.
#include "app/interfaces/synth/SynthesizerControlling.h"

namespace Orvanta {

struct SynthFluidStyle {
  double anchorX = 0.5;
  double anchorY = 0.5;
  double flowX = 0;
  double flowY = 0;
  double swirl = 0;
  double wave = 1;
  double rippleAspect = 1;
  int tracerSeedA = 1;
  int tracerSeedB = 1;
  int tracerCount = 0;

  static const SynthFluidStyle& forInstrument(SynthInstrument instrument);
};

}  // namespace Orvanta
