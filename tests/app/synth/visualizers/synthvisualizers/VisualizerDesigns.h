/*
 * Builds sound designs and pedal settings as plain values for the visualizer tests. A test takes a
 * design, changes the one thing it is about, adds pedals to its effects if needed, and hands it to
 * a profile's make().
 */
#pragma once
// Designs for the visualizer suites: valid version-4 sounds with a source of
// three partials, shaped by the test.
#include "app/interfaces/synth/SynthesizerStatus.h"
#include "app/synth/sound-design/SynthSoundDesignValidation.h"

namespace OrvantaTest {

inline Orvanta::SynthSoundDesign visualizerDesign(
    Orvanta::SynthProceduralSource::Structure structure = Orvanta::SynthProceduralSource::Structure::spectrum) {
  Orvanta::SynthSoundDesign design;
  design.version = 4;
  Orvanta::SynthProceduralSource source;
  source.structure = structure;
  source.partials = {{1, 0.5, 0.2, 0.1}, {2, 0.3, 0.4, -0.7}, {3.5, 0.2, 0.6, 1.2}};
  source.modulatorRatio = 2;
  source.depth = 0.4;
  source.evolution = 1;
  // Structures that require an articulation get a default one, so the design stays valid whichever
  // structure is passed.
  if (!Orvanta::isArticulationOptional(structure)) source.articulation = Orvanta::SynthProceduralSource::Articulation{};
  design.source = source;
  design.synthesis.enabled = true;
  return design;
}

inline Orvanta::SynthPedalSettings visualizerEffect(Orvanta::SynthPedalKind kind, double mix, double amount,
                                                    bool bypassed = false) {
  Orvanta::SynthPedalSettings effect;
  effect.kind = kind;
  // A fresh id for each call keeps two pedals of the same kind distinct within one design.
  effect.id = QUuid::createUuid();
  effect.mix = mix;
  effect.amount = amount;
  effect.bypassed = bypassed;
  return effect;
}

}  // namespace OrvantaTest
