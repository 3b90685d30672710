#pragma once
// The shapes of a modulation cycle, the normalizations every consumer of an
// LFO or an effect record applies before trusting it, and the texts effects
// and procedural structures are shown by.
//
// Pure functions; any thread.
#include "app/interfaces/synth/SynthesizerStatus.h"

namespace Orvanta {

// -1...1 at a phase in cycles (only its fractional part counts).
double shapeValue(SynthModulationShape shape, double phase);

// Rate and depth clamped to 0...1 (a non-finite rate becomes 0.4, depth 0),
// beats kept only when one of 0.25, 0.5, 1, 2, 4, 8.
SynthEffectModulation normalized(const SynthEffectModulation& modulation);
// Every knob within its range; the modulation normalized; a sidechain track
// outside 0...3 dropped.
SynthPedalSettings normalized(const SynthPedalSettings& settings);

// The texts an effect is shown by: its name and its two main knobs' labels.
QString displayName(SynthPedalKind kind);
QString amountLabel(SynthPedalKind kind);
QString characterLabel(SynthPedalKind kind);
// A procedural structure's name as the editors show it ("Spectral FM").
QString displayName(SynthProceduralSource::Structure structure);

// A new effect of `kind`: a fresh id, not bypassed, mix 1 for the filters
// and the sidechain compressor and 0.35 otherwise, amount and character 0.4.
SynthPedalSettings makePedalSettings(SynthPedalKind kind);

}  // namespace Orvanta
