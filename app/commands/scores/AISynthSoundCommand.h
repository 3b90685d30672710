#pragma once
// The assistant's sound commands, answered through the designer's typed
// operations: the help text, the design as JSON, the visualizer, generation,
// patching or replacing the design, undo and A/B. Checks run in a fixed
// order (no synthesizer, the three commands that answer while locked, the
// lock, the rest) and every check of a command runs before its first change.
//
// Thread: main thread; never suspends. Failures: AIAppControlError values
// with the texts the assistant is shown; a refused command changed nothing.
#include <QString>

#include "app/assistant/providers/AIAppControl.h"
#include "app/assistant/providers/AIJSONValue.h"

namespace Orvanta {

class SynthInstrumentDesigning;

bool isSoundCommand(const QString& command);

// `designer` may be absent: "Synth unavailable".
AIAppControlResult<QString> handleSoundCommand(SynthInstrumentDesigning* designer, const QString& command,
                                                const AIJSONValue& arguments);

}  // namespace Orvanta
