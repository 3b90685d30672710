/*
 * Scales seven seeded draws into a journey's ranges; all seven are spent even at depth 0, so the
 * statements' order fixes each field's draw and where later draws start.
 */
#include "app/synth/sound-design/SynthSeededRandom.h"

namespace Orvanta {

SynthProceduralSource::Journey synthRandomJourney(SynthSeededRandom& random, double depth) {
  SynthProceduralSource::Journey journey;
  journey.bloom = 0.25 + 0.65 * random.unit();
  journey.bloomTime = 0.8 + 7 * random.unit();
  journey.orbitRate = 0.025 + 0.19 * random.unit();
  journey.orbitDepth = depth * (0.3 + 0.7 * random.unit());
  journey.ripple = 0.55 * (depth * random.unit());
  journey.rippleRate = 0.1 + 1.4 * random.unit();
  journey.width = depth * (0.25 + 0.65 * random.unit());
  return journey;
}

}  // namespace Orvanta
