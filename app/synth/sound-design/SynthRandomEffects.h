#pragma once
// A generated sound's effect chain: a tone effect, perhaps one for motion
// or a reverb, and one for space, each with seeded values, so the same seed
// and inputs give the same chain down to the effects' identifiers.
//
// Pure; any thread (the designer calls it on the main thread).
#include <QString>
#include <cstdint>
#include <vector>

#include "app/interfaces/synth/SynthesizerStatus.h"
#include "app/synth/sound-design/SynthSeededRandom.h"

namespace Orvanta {

// Two or three effects, a reverb always last. Character and movement are
// clamped to 0...1, a value that is not finite counts as 0.5. Only the
// family "Bass" changes anything (a drier reverb).
std::vector<SynthPedalSettings> randomEffectChain(std::uint64_t seed, const QString& family, double character,
                                                  double movement);

// One effect of `kind` from the source's next draws; character and movement
// are already limited. Returned normalised.
SynthPedalSettings randomEffect(SynthPedalKind kind, SynthSeededRandom& random, const QString& family,
                                double character, double movement);

}  // namespace Orvanta
