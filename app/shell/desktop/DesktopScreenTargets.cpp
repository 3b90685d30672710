/*
 * Splits the connected screens into one primary screen and the rest, then lists the ones a display
 * mode asks for. desktopScreenTargets() builds on primaryAndOtherScreens(), so both agree on which
 * screen is primary, and neither keeps state between calls.
 */
#include "app/shell/desktop/DesktopScreenTargets.h"

namespace Orvanta {

PrimaryAndOtherScreens primaryAndOtherScreens(const ScreenProvider& provider) {
  const auto screens = provider.screens();
  PrimaryAndOtherScreens result;
  for (const auto& screen : screens) {
    // The first built-in screen wins; a second built-in one lands in the others and counts as
    // external.
    if (screen.isBuiltIn) {
      result.primary = screen;
      break;
    }
  }
  if (!result.primary) result.primary = provider.mainScreen();
  if (!result.primary && !screens.isEmpty()) result.primary = screens.front();
  if (!result.primary) return result;
  for (const auto& screen : screens) {
    if (screen.id != result.primary->id) result.others.append(screen);
  }
  return result;
}

QList<DesktopScreenTarget> desktopScreenTargets(DesktopDisplayMode mode, const ScreenProvider& provider) {
  const auto [primary, others] = primaryAndOtherScreens(provider);
  QList<DesktopScreenTarget> targets;
  if (!primary) return targets;
  const auto addPrimary = [&] { targets.append({primary->id, *primary, DesktopDisplayContext::primary}); };
  const auto addOthers = [&] {
    for (const auto& screen : others) targets.append({screen.id, screen, DesktopDisplayContext::external});
  };
  switch (mode) {
    case DesktopDisplayMode::builtInOnly:
      addPrimary();
      break;
    case DesktopDisplayMode::externalOnly:
      // With no other screen the primary one stands in, and addOthers() then adds nothing.
      if (others.isEmpty()) addPrimary();
      addOthers();
      break;
    case DesktopDisplayMode::mirror:
    case DesktopDisplayMode::separate:
      addPrimary();
      addOthers();
      break;
  }
  return targets;
}

}  // namespace Orvanta
