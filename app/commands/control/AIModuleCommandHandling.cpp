/*
 * Holds one process-wide table from desktop module to shared command handler, written when an area
 * installs its handler and read when the dispatcher looks one up.
 */
#include "app/commands/control/AIModuleCommandHandling.h"

#include <map>

namespace Orvanta {

namespace {
std::map<DesktopModule, std::shared_ptr<AIModuleCommandHandling>>& moduleCommandHandlers() {
  // Built on first use, so an install that runs during static initialisation of another source
  // file still finds a constructed map.
  static std::map<DesktopModule, std::shared_ptr<AIModuleCommandHandling>> handlers;
  return handlers;
}
}  // namespace

void installModuleCommandHandler(DesktopModule module, std::shared_ptr<AIModuleCommandHandling> handler) {
  if (handler) {
    moduleCommandHandlers()[module] = std::move(handler);
  } else {
    moduleCommandHandlers().erase(module);
  }
}

std::shared_ptr<AIModuleCommandHandling> installedModuleCommandHandler(DesktopModule module) {
  const auto found = moduleCommandHandlers().find(module);
  return found == moduleCommandHandlers().end() ? nullptr : found->second;
}

}  // namespace Orvanta
