#pragma once
// Module control's texts as the app-data side places them: the chat and
// voice policy prompts, the synthesizer score guide and the status texts of
// the modules module control answers for (capabilities, settings, star map,
// documents, 3D viewer, the created modules' listing). Those come from the
// live model; without one, or while a module's model is absent, its status
// is none.
//
// Owner: the application, which installs it over its model.
// Thread: main thread. Failures: none.
#include <QPointer>

#include "app/assistant/prompts/AIAppDataTextSources.h"
#include "app/assistant/voice/LiveVoiceBackend.h"

namespace Orvanta {

class AppModel;

class AIModuleControlTextSources final : public AIAppDataTextSources {
 public:
  explicit AIModuleControlTextSources(AppModel* model = nullptr);
  QString chatPolicyPrompt() const override;
  QString voicePolicyPrompt() const override;
  QString synthScoreGuide() const override;
  std::optional<QString> statusText(AIAppDataStatus status) const override;

 private:
  QPointer<AppModel> model_;
};

// The live voice back end's texts: the chat's system prompt, the voice
// policy, the guides chosen for each request and their round limit. The
// hosted client is the lifecycle's to add.
LiveVoiceBackendGuides moduleControlLiveVoiceGuides();

}  // namespace Orvanta
