#pragma once
// What the tool catalogue and the tool-call mapping take from the scores:
// the score tool's schema, the score arguments of the four presets, and
// older note lists rewritten as the "notes" array. Installed as the others
// of the app-data tool dependencies at start. Pure; any thread.
#include "app/assistant/providers/AIJSONValue.h"
#include "app/assistant/providers/AISynthPerformancePreset.h"
#include "app/assistant/providers/AIToolDependencies.h"

namespace Orvanta {

// "title", "instrument" (concertPiano), "bpm" and the preset's "notes".
AIJSONValue synthPresetScoreArguments(AISynthPerformancePreset preset);

// A legacy note source (one element or an array of them) as note objects:
// names and numbers become one-beat notes at their position, arrays chords,
// objects take their start, length and pitch aliases. Values are left as
// given; the score command checks them.
AIJSONValue canonicalScoreNotes(const AIJSONValue& legacyNotes);

class AISynthScoreToolDependencies final : public AIToolDependencies {
 public:
  AIJSONValue appDataScopeSchema() const override { return {}; }
  bool isKnownAppDataScope(const QString&) const override { return false; }
  AIJSONValue synthScoreToolSchema() const override;
  AIJSONValue synthPresetScoreArguments(AISynthPerformancePreset preset) const override;
  AIJSONValue canonicalScoreNotes(const AIJSONValue& legacyNotes) const override;
};

}  // namespace Orvanta
