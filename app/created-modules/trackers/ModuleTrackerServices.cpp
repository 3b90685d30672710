#include "app/created-modules/trackers/ModuleTrackerServices.h"

#include "app/created-modules/trackers/ModuleConnectionTokens.h"
#include "app/created-modules/trackers/ModuleDataExplorer.h"
#include "app/created-modules/trackers/ModuleTrackerCacheFiles.h"

namespace Orvanta {

std::shared_ptr<ModuleConnectionTokens> moduleConnectionTokens(std::shared_ptr<KeychainStore> keychain) {
  static std::shared_ptr<ModuleConnectionTokens> shared;
  if (!shared && keychain) shared = std::make_shared<ModuleConnectionTokens>(std::move(keychain));
  return shared;
}

void installModuleTrackerServices(ModuleCreatorModel::Dependencies& dependencies,
                                  std::shared_ptr<KeychainStore> keychain) {
  dependencies.checks.explorer = moduleDataExplorerSectionCheck();
  dependencies.runtimeMakers.pruneTrackerCache = pruneTrackerCache;
  if (!keychain) return;
  dependencies.removeConnectionTokens = [tokens = moduleConnectionTokens(std::move(keychain))](QUuid moduleID) {
    return tokens->removeAll(moduleID);
  };
}

}  // namespace Orvanta
