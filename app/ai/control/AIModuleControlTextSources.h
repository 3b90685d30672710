#pragma once
// Module control's texts as the app-data side places them: the chat policy
// prompt. The status texts of the modules module control answers for come
// with those modules; until then each answers none.
// Thread: main thread. Failures: none.
#include "app/ai/prompts/AIAppDataTextSources.h"

namespace Orvanta {

class AIModuleControlTextSources final : public AIAppDataTextSources {
 public:
  QString chatPolicyPrompt() const override;
  std::optional<QString> statusText(AIAppDataStatus status) const override;
};

}  // namespace Orvanta
