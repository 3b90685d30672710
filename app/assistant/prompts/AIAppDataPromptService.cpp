/*
 * Thin adapters that put the app-data functions behind the interfaces the chat and the tool
 * catalogue call. Scope questions go to the shared parser and schema builder, so the catalogue
 * accepts the same names as a read does; score questions are passed on to the wrapped `others_`.
 */
#include "app/assistant/prompts/AIAppDataPromptService.h"

#include "app/assistant/prompts/AIAppDataScope.h"
#include "app/assistant/prompts/AIAppDataTextSources.h"
#include "app/assistant/prompts/AISystemPrompts.h"

namespace Orvanta {

QString AIAppDataChatPrompting::chatSystemPrompt(const AIAppDataSnapshot& snapshot) const {
  // The local pointer keeps these sources alive for the whole call, even if others are installed
  // meanwhile; with none installed the policy is an empty string.
  const auto sources = installedAIAppDataTextSources();
  return Orvanta::chatSystemPrompt(snapshot, sources ? sources->chatPolicyPrompt() : QString());
}

AIAppDataToolDependencies::AIAppDataToolDependencies(std::shared_ptr<const AIToolDependencies> others)
    : others_(std::move(others)) {}

AIJSONValue AIAppDataToolDependencies::appDataScopeSchema() const { return Orvanta::appDataScopeSchema(); }

bool AIAppDataToolDependencies::isKnownAppDataScope(const QString& name) const {
  return appDataScopeFromName(name).has_value();
}

AIJSONValue AIAppDataToolDependencies::synthScoreToolSchema() const {
  return others_ ? others_->synthScoreToolSchema() : AIJSONValue();
}

AIJSONValue AIAppDataToolDependencies::synthPresetScoreArguments(AISynthPerformancePreset preset) const {
  return others_ ? others_->synthPresetScoreArguments(preset) : AIJSONValue();
}

AIJSONValue AIAppDataToolDependencies::canonicalScoreNotes(const AIJSONValue& legacyNotes) const {
  return others_ ? others_->canonicalScoreNotes(legacyNotes) : AIJSONValue();
}

}  // namespace Orvanta
