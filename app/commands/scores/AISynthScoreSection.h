#pragma once
// One section of the assistant's score tools applied to a score: title,
// key, meter, tempo and length, then notes, motifs expanded by patterns,
// tempo changes and pedal events, every beat counted from the section's
// offset; last the whole score is validated. Motifs live for their section
// alone. Pure; any thread.
#include "app/assistant/providers/AIAppControl.h"
#include "app/assistant/providers/AIJSONValue.h"
#include "app/interfaces/synth/SynthesizerStatus.h"

namespace Orvanta {

// Changes `score` in place and may leave it partly changed on failure:
// callers apply it to a copy and keep the copy only on success.
AIAppControlResult<void> appendSection(AISynthScore& score, const AIJSONValue& section);

}  // namespace Orvanta
