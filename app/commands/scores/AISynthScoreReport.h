#pragma once
// What the assistant reads back about a score it cannot hear: the one-line
// report of its measurable facts, the advisory fit of its notes to the
// declared key, and the revision of single notes by their index. Pure; any
// thread.
#include <QString>

#include "app/assistant/providers/AIAppControl.h"
#include "app/assistant/providers/AIJSONValue.h"
#include "app/interfaces/synth/SynthesizerStatus.h"

namespace Orvanta {

// "{outside}/{total} note events are outside the declared scale; …", or
// empty when the key is not a readable tonic and a known mode.
QString scaleReport(const AISynthScore& score);

// The report line; fails with the first failure of rendering.
AIAppControlResult<QString> summary(const AISynthScore& score);

// The section's "note_edits" (indices as the notes stood before), then the
// rest of the section appended. May leave `score` partly changed on
// failure: callers work on a copy.
AIAppControlResult<void> applyNoteEdits(AISynthScore& score, const AIJSONValue& section);

}  // namespace Orvanta
