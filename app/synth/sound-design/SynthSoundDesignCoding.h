#pragma once
// The JSON form of a sound design and of every record in it: fixed keys in
// declaration order, absent optionals left out (never null), UUIDs in upper
// case, the seed as an unsigned integer that comes back bit for bit.
// Decoding a design checks keys and types only; SynthSoundDesignValidation
// decides whether it may be used, which a whole sound's decoding asks.
//
// Pure; any thread. Decoding fails with the decoder's error, never throws.
#include <expected>
#include <nlohmann/json.hpp>

#include "app/interfaces/synth/SynthesizerStatus.h"
#include "core/JSONCoding.h"

namespace Orvanta {

nlohmann::ordered_json encodeJSON(const SynthSoundDesign& design);
nlohmann::ordered_json encodeJSON(const SynthPedalSettings& settings);
nlohmann::ordered_json encodeJSON(const SynthEffectModulation& modulation);
// The whole sound: the instrument's raw value, tuning, the five levels and
// the design when there is one.
nlohmann::ordered_json encodeJSON(const SynthParameters& parameters);

std::expected<SynthSoundDesign, KestrelwoodCore::DecodingError> decodeSynthSoundDesign(const nlohmann::json& value);
std::expected<SynthPedalSettings, KestrelwoodCore::DecodingError> decodeSynthPedalSettings(const nlohmann::json& value);
std::expected<SynthEffectModulation, KestrelwoodCore::DecodingError> decodeSynthEffectModulation(
    const nlohmann::json& value);
// The seven scalar keys are required, an unknown instrument fails, and so
// does a design that does not validate.
std::expected<SynthParameters, KestrelwoodCore::DecodingError> decodeSynthParameters(const nlohmann::json& value);

}  // namespace Orvanta
