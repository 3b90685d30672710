#pragma once
// What the tool catalogue and the tool-call mapping take from the app-data
// scopes and the score model, which are built with their own subsystems, and
// the memory's sanitiser, which the memory installs apart. Those install their
// implementation once at start, before the first chat turn; reading the
// catalogue without one is a programming error (asserts). A member whose own
// area is not built yet answers a null value: its tool is left out or refused.
// Thread: any; the implementation must be immutable.
#include <QString>

#include <functional>
#include <memory>

#include "app/assistant/providers/AIJSONValue.h"
#include "app/assistant/providers/AISynthPerformancePreset.h"

namespace Orvanta {

class AIToolDependencies {
 public:
  virtual ~AIToolDependencies() = default;

  // The read tool's parameters (the scope names of every app-data scope).
  virtual AIJSONValue appDataScopeSchema() const = 0;
  // The tolerant scope-name parser: whether `name` names a scope.
  virtual bool isKnownAppDataScope(const QString& name) const = 0;

  // The score sequence tool's parameters.
  virtual AIJSONValue synthScoreToolSchema() const = 0;
  // The score arguments of a preset's performance.
  virtual AIJSONValue synthPresetScoreArguments(AISynthPerformancePreset preset) const = 0;
  // Legacy note lists ("notes", "events", "beats", "beat" or a "sequence"
  // array) as the canonical "notes" array.
  virtual AIJSONValue canonicalScoreNotes(const AIJSONValue& legacyNotes) const = 0;
};

void installAIToolDependencies(std::shared_ptr<const AIToolDependencies> dependencies);
bool hasAIToolDependencies();
const AIToolDependencies& aiToolDependencies();
// The installed implementation, or null: callers that can do without one
// (a tool left out, a call refused) use this instead of aborting.
std::shared_ptr<const AIToolDependencies> installedAIToolDependencies();

// The memory sanitiser, which the memory subsystem installs apart from the
// rest: whether a learn call's candidate is accepted and keeps a non-empty
// key once normalised. Without one every learn call is refused.
using AIMemorySanitiser =
    std::function<bool(const QString& kind, const QString& key, const QString& value, double confidence)>;
void installAIMemorySanitiser(AIMemorySanitiser sanitiser);
AIMemorySanitiser installedAIMemorySanitiser();

}  // namespace Orvanta
