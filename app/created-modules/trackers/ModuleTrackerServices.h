#pragma once
// What this area installs into the module creator's model: the data
// explorer's section check, the tracker cache prune and the removal of a
// deleted module's connection tokens over the application's keyring.
// Main thread, while the model's dependencies are being made.
#include <memory>

#include "app/created-modules/creator/ModuleCreatorModel.h"
#include "app/created-modules/trackers/ModuleTrackerLive.h"
#include "app/platform/clocks/Clock.h"
#include "app/platform/keychain/KeychainStore.h"

namespace Orvanta {

class ModuleConnectionTokens;

// The application's token store, made over `keychain` on the first call;
// later calls return it whatever they pass.
std::shared_ptr<ModuleConnectionTokens> moduleConnectionTokens(std::shared_ptr<KeychainStore> keychain = nullptr);

// The creator's search (the query and the tracker id in, the service's JSON
// out) as a runtime's search: the answer decoded, a missing search refused.
ModuleTrackerOperations::Search trackerSearchOperation(ModuleTrackerSearch search);

// Also the tracker runtimes' maker, on `clock` (the system's when none).
void installModuleTrackerServices(ModuleCreatorModel::Dependencies& dependencies,
                                  std::shared_ptr<KeychainStore> keychain, std::shared_ptr<Clock> clock = nullptr);

}  // namespace Orvanta
