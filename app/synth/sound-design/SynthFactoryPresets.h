#pragma once
// The 44 factory presets in display order: the instruments' own voices
// with set macros, six spectral scenes and eight seeded atmospheres. Built
// once on first use and never changed, so the identifiers inside the
// designed ones stay fixed for the process and an applied preset keeps
// matching until it is edited.
//
// Any thread after the first call; the first call builds the list.
#include <span>

#include "app/interfaces/synth/SynthesizerStatus.h"

namespace Orvanta {

std::span<const SynthFactoryPreset> synthFactoryPresets();

// One of the six spectral scenes, index 0...5; fresh identifiers each call.
SynthParameters synthFactorySoundscape(int index);

}  // namespace Orvanta
