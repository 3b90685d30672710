#pragma once
// Sound patches: a JSON object holding part of a sound design's coding,
// merged strictly into the design in force (a member the design does not
// hold is refused at any depth, objects merge, everything else replaces),
// with effect and route elements completed over their defaults, the merged
// coding limited to 32,768 bytes of the core writer's compact output, and
// the sample asset never changed. Also the strict member check the sound
// and studio commands share.
//
// Pure; any thread (the defaults' identifiers are random). Refusals are
// AIAppControlError values with the texts the assistant is shown.
#include <set>
#include <string>

#include "app/assistant/providers/AIAppControl.h"
#include "app/assistant/providers/AIJSONValue.h"
#include "app/interfaces/synth/SynthesizerControlling.h"

namespace Orvanta {

inline constexpr std::size_t aiSoundPatchByteLimit = 32'768;

// The first member name, in ascending code-point order, outside `allowed`:
// "Unsupported field: <name>". Anything but an object has no members.
AIAppControlResult<void> rejectUnsupportedFields(const AIJSONValue& object, const std::set<std::string>& allowed);

// `patch`'s members into `base`'s (both objects).
AIAppControlResult<AIJSONValue> mergePatch(const AIJSONValue& patch, AIJSONValue base);

// One element of a patch's "effects", completed as a whole effect object.
AIAppControlResult<AIJSONValue> normalizedEffect(const AIJSONValue& value);

// The bytes the limit is measured on: compact, keys sorted.
std::expected<std::string, AIAppControlError> soundPatchBytes(const AIJSONValue& value);

// `patch` applied to `design`: decoded afresh, valid, same sample asset.
// `changedAssetText` is the refusal of an invalid result or another asset.
AIAppControlResult<SynthSoundDesign> soundDesignApplyingPatch(const AIJSONValue& patch, const SynthSoundDesign& design,
                                                              const QString& changedAssetText);
inline const QString aiSoundPatchChangedAssetText =
    QStringLiteral("Invalid patch or changed sample asset; use native sample import/record");

// A track's instrument settings ("instrument", "generate", "patch", "macros";
// other members are left to the caller) applied to its sound.
AIAppControlResult<SynthParameters> applyInstrumentSpec(const AIJSONValue& spec, const SynthParameters& current);

// The member readers the song and track settings share: a Boolean, and a
// finite number in 0...1 (the default is checked too).
AIAppControlResult<bool> songBool(const AIJSONValue& object, const char* key, bool fallback);
AIAppControlResult<double> unitInterval(const AIJSONValue& object, const char* key, double fallback);

// A design decoded from the core writer's bytes of `object`; the decoder's
// own text is passed on as it is.
AIAppControlResult<SynthSoundDesign> decodeSoundPatchDesign(const std::string& bytes);

}  // namespace Orvanta
