#pragma once
// Whether a sound design may be used: its version against the parts of the
// procedural source it may use, and every number against its range. The
// single gate every design passes before a consumer accepts it.
//
// Pure; any thread. Only answers true or false; callers refuse in their
// own words.
#include "app/interfaces/synth/SynthesizerStatus.h"

namespace Orvanta {

bool isValid(const SynthSoundDesign& design);

// False for the three structures that need an articulation.
bool isArticulationOptional(SynthProceduralSource::Structure structure);

}  // namespace Orvanta
