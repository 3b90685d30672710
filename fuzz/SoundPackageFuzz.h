#pragma once
// One fuzz input as a sound package's "sound.json". Aborts when a refusal
// carries no text, or when an accepted sound has a value out of range, an
// invalid design, or does not come back equal through its own JSON form.
// Used by the libFuzzer target and by the replay test under the sanitizers.
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "app/synth/sound-design/SynthSoundDesignCoding.h"
#include "app/synth/sound-design/SynthSoundDesignValidation.h"
#include "app/synth/sound-design/SynthSoundPackage.h"
#include "core/JSONWriter.h"

namespace OrvantaFuzz {

inline void fuzzSoundPackageJSON(std::string_view text) {
  const auto sound = Orvanta::decodeSynthSoundJSON(text);
  if (!sound) {
    if (sound.error().message().isEmpty()) std::abort();
    return;
  }
  if (sound->design && !Orvanta::isValid(*sound->design)) std::abort();
  if (!(std::abs(sound->tuningCents) <= 100) || !(sound->masterGain >= 0 && sound->masterGain <= 1)) std::abort();
  const auto again = KestrelwoodCore::writeJSON(Orvanta::encodeJSON(*sound));
  if (!again) std::abort();
  const auto decoded = Orvanta::decodeSynthSoundJSON(*again);
  if (!decoded || !(*decoded == *sound)) std::abort();
}

}  // namespace OrvantaFuzz
