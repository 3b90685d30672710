#pragma once
// A score turned into the renderer's timed events, and the full check of a
// score before it is used: validation, then at least one note, every note
// lasting a positive time in seconds, and at most 128 voices held or
// sustained at once (nothing is dropped to fit). Pure; any thread.
#include "app/assistant/providers/AIAppControl.h"
#include "app/interfaces/synth/SynthPerformance.h"
#include "app/interfaces/synth/SynthesizerStatus.h"

namespace Orvanta {

inline constexpr std::int64_t aiScoreVoiceLimit = 128;

AIAppControlResult<SynthPerformance> performance(const AISynthScore& score);

}  // namespace Orvanta
