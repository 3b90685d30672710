/*
 * Holds the single installed onboarding handler in a function-local static, created empty on first
 * use; installing replaces it, and readers get a reference to that same object.
 */
#include "app/commands/control/AIOnboardingCommands.h"

namespace Orvanta {

namespace {
AIOnboardingCommandHandler& onboardingHandlerSlot() {
  static AIOnboardingCommandHandler handler;
  return handler;
}
}  // namespace

void installOnboardingCommandHandler(AIOnboardingCommandHandler handler) { onboardingHandlerSlot() = std::move(handler); }

const AIOnboardingCommandHandler& installedOnboardingCommandHandler() { return onboardingHandlerSlot(); }

}  // namespace Orvanta
