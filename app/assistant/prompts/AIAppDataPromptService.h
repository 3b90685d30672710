#pragma once
// What the chat and the tool catalogue take from the app-data side: the chat
// prompt for a turn's snapshot, and the read tool's schema and scope parser.
// The application installs both at start. The catalogue's score and memory
// members belong to their own areas: they are answered by `others` when
// given, and otherwise report their area as missing (a null schema or
// score, a refused memory).
//
// Thread: any; both objects are immutable.
#include <memory>

#include "app/assistant/chat/AIAppDataPrompting.h"
#include "app/assistant/providers/AIToolDependencies.h"

namespace Orvanta {

class AIAppDataChatPrompting final : public AIAppDataPrompting {
 public:
  // The policy comes from the installed text sources on each call.
  QString chatSystemPrompt(const AIAppDataSnapshot& snapshot) const override;
};

class AIAppDataToolDependencies final : public AIToolDependencies {
 public:
  explicit AIAppDataToolDependencies(std::shared_ptr<const AIToolDependencies> others = nullptr);

  AIJSONValue appDataScopeSchema() const override;
  bool isKnownAppDataScope(const QString& name) const override;
  AIJSONValue synthScoreToolSchema() const override;
  AIJSONValue synthPresetScoreArguments(AISynthPerformancePreset preset) const override;
  AIJSONValue canonicalScoreNotes(const AIJSONValue& legacyNotes) const override;

 private:
  std::shared_ptr<const AIToolDependencies> others_;
};

}  // namespace Orvanta
