#pragma once
// The assistant's module "onboarding": module control hands each of its
// commands, as sent, to the voice orientation, which the application
// installs (the onboarding sits above module control). Without one the
// module answers as a module not controllable yet. Main thread.
#include <QString>

#include <functional>

#include "app/commands/control/AIControlArguments.h"
#include "app/assistant/providers/AIAppControl.h"

namespace Orvanta {

using AIOnboardingCommandHandler =
    std::function<AIAppControlResult<QString>(const QString& command, const AIControlArguments& arguments)>;

// None removes the handler.
void installOnboardingCommandHandler(AIOnboardingCommandHandler handler);
const AIOnboardingCommandHandler& installedOnboardingCommandHandler();

}  // namespace Orvanta
