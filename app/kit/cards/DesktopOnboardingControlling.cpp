/*
 * Keeps one maker and the controller it builds on first request in a function-local static, and
 * hands the controller out as a pointer the caller does not own.
 */
#include "app/kit/cards/DesktopOnboardingControlling.h"

namespace Orvanta {

namespace {

struct SharedOnboarding {
  DesktopOnboardingControllerMaker maker;
  std::unique_ptr<DesktopOnboardingControlling> controller;
};

SharedOnboarding& sharedOnboarding() {
  static SharedOnboarding shared;
  return shared;
}

}  // namespace

void installDesktopOnboardingControllerMaker(DesktopOnboardingControllerMaker maker) {
  auto& shared = sharedOnboarding();
  // Pointers handed out earlier are invalid from here on.
  shared.controller.reset();
  shared.maker = std::move(maker);
}

DesktopOnboardingControlling* sharedDesktopOnboardingController() {
  auto& shared = sharedOnboarding();
  // A maker that returns null is asked again at the next call.
  if (!shared.controller && shared.maker) shared.controller = shared.maker();
  return shared.controller.get();
}

DesktopOnboardingControlling* existingDesktopOnboardingController() { return sharedOnboarding().controller.get(); }

}  // namespace Orvanta
