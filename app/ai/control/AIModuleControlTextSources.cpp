/*
 * Supplies the app-data side with text by forwarding to module control's own functions: the policy
 * prompt, the capability directory and the settings status; other statuses yield none.
 */
#include "app/ai/control/AIModuleControlTextSources.h"

#include "app/ai/control/AIModuleGuides.h"
#include "app/ai/control/AIModuleHandlers.h"

namespace Orvanta {

QString AIModuleControlTextSources::chatPolicyPrompt() const { return chatAppControlPrompt(); }

std::optional<QString> AIModuleControlTextSources::statusText(AIAppDataStatus status) const {
  switch (status) {
    case AIAppDataStatus::capabilities: return capabilityDirectory();
    case AIAppDataStatus::settings: return appSettingsStatusText(model_);
    default: return std::nullopt;
  }
}

}  // namespace Orvanta
