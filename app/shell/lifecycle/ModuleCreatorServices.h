#pragma once
// What the module creator's model gets from the application: the creator
// request (the hosted service, or the user's own provider key), the local
// check run with its offscreen preview and the world check over the world
// engine, and the request bodies.
//
// Thread: main thread. The request reaches the application model through a
// holder that is filled once the model exists and may go empty at quit; an
// empty holder ends a request as cancelled.
#include <QPointer>

#include <memory>

#include "app/created-modules/creator/ModuleCreatorModel.h"

namespace Orvanta {

class AppModel;
class KeychainStore;

void installModuleCreatorServices(ModuleCreatorModel::Dependencies& dependencies,
                                  std::shared_ptr<QPointer<AppModel>> application);

// The creator's dependencies whole, as the application makes them: every
// section's check, the runtimes, the trackers' services and the services
// above. `keychain` may be null (no connection tokens).
ModuleCreatorModel::Dependencies moduleCreatorDependencies(std::shared_ptr<QPointer<AppModel>> application,
                                                           std::shared_ptr<KeychainStore> keychain);

// After every change of the library: a terrain crawler whose module or
// component is gone ends the lander session, the desktop lays the created
// modules out again and the library's watchers hear of it.
void followModuleCreatorLibrary(ModuleCreatorModel& creator, QPointer<AppModel> application);

// The creator request of the application model: the user's key when the
// chat provider uses one, else the hosted creator service.
QCoro::Task<std::expected<ModuleCreatorReply, ModuleCreatorError>> generateModuleDraft(QPointer<AppModel> application,
                                                                                       QString description,
                                                                                       std::optional<ModuleRecipe> draft,
                                                                                       ModuleRecipeSectionChecks checks,
                                                                                       std::stop_token stop);

// A search tracker's lookup: the user's OpenAI key when the chat provider
// uses a personal key, else the hosted tracker search. A stop request ends
// it as cancelled at its next step. Only the lookups' own refusals come
// back `invalid`; transport, parsing and key errors are `other`.
QCoro::Task<std::expected<ModuleTrackerSearchReply, ModuleTrackerSearchFailure>> searchModuleTracker(
    QPointer<AppModel> application, QString query, QString trackerID, std::stop_token stop = {});

}  // namespace Orvanta
