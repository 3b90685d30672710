#include "app/ai/control/AIModuleControlTextSources.h"

#include "app/ai/control/AIModuleGuides.h"

namespace Orvanta {

QString AIModuleControlTextSources::chatPolicyPrompt() const { return chatAppControlPrompt(); }

std::optional<QString> AIModuleControlTextSources::statusText(AIAppDataStatus) const { return std::nullopt; }

}  // namespace Orvanta
