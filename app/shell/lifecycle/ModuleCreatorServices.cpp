/*
 * Links the module creator's model to the application model by filling its table of dependencies
 * and running its two asynchronous requests, the recipe draft and the tracker search. Each request
 * copies the application pointer out of a shared holder when it is called, asks the model which
 * route applies, then awaits either the personal-key client or the hosted one and turns failures
 * into the creator's own error types. The model can be destroyed while a request is suspended, so
 * the pointer is tested again after an await before it is used again. Installation order matters,
 * because the closures made here copy the checks as they stand at that moment.
 */
#include "app/shell/lifecycle/ModuleCreatorServices.h"

#include "app/assistant/hosted/TessarineHostedRequests.h"
#include "app/created-modules/creator/ModuleCreatorPersonalKey.h"
#include "app/created-modules/creator/ModuleCreatorRequests.h"
#include "app/created-modules/creator/ModuleLocalTest.h"
#include "app/created-modules/creator/ModuleRecipeCoding.h"
#include "app/created-modules/creator/views/ModuleCreatorViews.h"
#include "app/created-modules/programs/ModuleProgramRuntime.h"
#include "app/created-modules/programs/ModuleProgramSectionCheck.h"
#include "app/created-modules/programs/views/ModuleSceneEnvironment.h"
#include "app/created-modules/trackers/ModuleTrackerServices.h"
#include "app/native-engines/ModuleNativeEngine.h"
#include "app/native-engines/ModuleNativeEngineSamples.h"
#include "app/native-engines/ModuleNativeLive.h"
#include "app/created-modules/trackers/ModuleTrackerLive.h"
#include "app/created-modules/trackers/ModuleTrackerWebSearch.h"
#include "app/created-modules/worlds/ModuleWorldEngine.h"
#include "app/model/AppModel.h"

namespace Orvanta {

// Parameters are taken by value so that the coroutine's frame owns them across its suspensions,
// whatever the caller does with its own copies.
QCoro::Task<std::expected<ModuleCreatorReply, ModuleCreatorError>> generateModuleDraft(QPointer<AppModel> application,
                                                                                       QString description,
                                                                                       std::optional<ModuleRecipe> draft,
                                                                                       ModuleRecipeSectionChecks checks,
                                                                                       std::stop_token stop) {
  if (!application) co_return std::unexpected(ModuleCreatorError::cancelled());
  auto routing = application->moduleCreatorDraftRouteAsync();
  auto route = co_await routing;
  if (!application) co_return std::unexpected(ModuleCreatorError::cancelled());
  // A failed route keeps its message and ends as `invalid`, while a vanished model, tested first,
  // ends as cancelled without a text from the route.
  if (!route) co_return std::unexpected(ModuleCreatorError::invalid(message(route.error())));
  if (route->connection) {
    // `description` and `draft` are moved from here and again further down. That holds only
    // because this branch always returns.
    auto asking = ModuleCreatorPersonalKey::generate(*route->connection, std::move(description), std::move(draft),
                                                     std::move(checks), stop);
    co_return co_await asking;
  }
  // An absent draft stays an empty optional and does not become a JSON null.
  std::optional<AIJSONValue> draftJSON;
  if (draft) draftJSON = encodeJSON(*draft);
  // `checks` goes unused on this route; only the personal-key call receives them. No suspension
  // lies between the last pointer test and this use of `application`.
  auto requesting = createModuleRecipe(application->billingClient(), std::move(description), std::move(draftJSON),
                                       route->reasoning, stop);
  auto reply = co_await requesting;
  // Cancellation has to be tested before the general mapping, or a stopped request would come back
  // as an `invalid` error with a message.
  if (!reply && isCancellation(reply.error())) co_return std::unexpected(ModuleCreatorError::cancelled());
  if (!reply) co_return std::unexpected(ModuleCreatorError::invalid(message(reply.error())));
  co_return std::move(*reply);
}

namespace {

using SearchKind = ModuleTrackerSearchFailure::Kind;

std::unexpected<ModuleTrackerSearchFailure> searchRefusal(SearchKind kind, QString text) {
  return std::unexpected(ModuleTrackerSearchFailure{kind, std::move(text)});
}

}  // namespace

QCoro::Task<std::expected<ModuleTrackerSearchReply, ModuleTrackerSearchFailure>> searchModuleTracker(
    QPointer<AppModel> application, QString query, QString trackerID, std::stop_token stop) {
  // Gives every cancelled exit the same kind and text, whichever step noticed the stop.
  const auto cancelled = [] { return searchRefusal(SearchKind::cancelled, ModuleConnectionFailure::cancelled().message); };
  if (!application || stop.stop_requested()) co_return cancelled();
  // The result has two layers: an error means the connection could not be read, while a value
  // holding an empty optional means no personal connection, which selects the hosted search.
  auto resolving = application->personalAIConnectionAsync(application->aiProvider());
  auto connection = co_await std::move(resolving);
  if (!application || stop.stop_requested()) co_return cancelled();
  // Reading or missing the key: not a text of the lookup's own.
  if (!connection) co_return searchRefusal(SearchKind::other, message(connection.error()));
  // Neither route falls back on the other.
  if (*connection) {
    // `trackerID` plays no part on this route; only the hosted search takes it.
    auto searching = searchTrackerWithOpenAI(**connection, std::move(query), KestrelwoodCore::dateNow(), stop);
    auto found = co_await std::move(searching);
    // The stop is tested before the result, so an answer that arrives after a stop is dropped even
    // when the lookup succeeded.
    if (stop.stop_requested() || (!found && found.error().isCancellation())) co_return cancelled();
    if (!found) {
      // Only the kind depends on this: an `invalid` connection failure stays `invalid`, any other
      // becomes `other`, and both keep the original message.
      const bool own = found.error().kind == ModuleConnectionFailure::Kind::invalid;
      co_return searchRefusal(own ? SearchKind::invalid : SearchKind::other, found.error().message);
    }
    co_return ModuleTrackerSearchReply{encodeJSON(*found)};
  }
  auto requesting = searchTracker(application->billingClient(), std::move(query), std::move(trackerID), stop);
  auto reply = co_await std::move(requesting);
  if (stop.stop_requested() || (!reply && isCancellation(reply.error()))) co_return cancelled();
  if (!reply) {
    // Only the service's checked refusals are the creator's errors; transport and client errors are not.
    const bool own = std::holds_alternative<ModuleCreatorError>(reply.error());
    co_return searchRefusal(own ? SearchKind::invalid : SearchKind::other, message(reply.error()));
  }
  // The hosted reply is written out as text and parsed again to get the JSON type that the search
  // reply carries.
  auto body = KestrelwoodCore::parseJSON(reply->json.dump());
  if (!body) co_return searchRefusal(SearchKind::other, QString::fromUtf8(ModuleTrackerTexts::generic));
  co_return ModuleTrackerSearchReply{std::move(*body)};
}

// Unlike the installers below, this captures the pointer itself and not the holder. It must be
// called once the model exists: a pointer that is empty here stays empty, and library changes
// would then do nothing.
void followModuleCreatorLibrary(ModuleCreatorModel& creator, QPointer<AppModel> application) {
  creator.onLayoutChange = [application] {
    if (!application) return;
    // Runs before the signal, so directly connected listeners see the crawler already reconciled.
    application->reconcileLanderCrawler();
    emit application->createdModuleLibraryChanged();
  };
}

void installModuleCreatorServices(ModuleCreatorModel::Dependencies& dependencies,
                                  std::shared_ptr<QPointer<AppModel>> application) {
  dependencies.requests = moduleCreatorRequestBodies();
  // The closure keeps the holder and reads it at each call, so it can be installed before the
  // application model is made.
  dependencies.generateDraft = [application, checks = dependencies.checks](
                                   QString description, std::optional<ModuleRecipe> draft, std::stop_token stop) {
    // `checks` is copied for each request, so one draft's use of the set leaves the next request's
    // set intact.
    return generateModuleDraft(*application, std::move(description), std::move(draft), checks, stop);
  };
  ModuleLocalTestEnvironment environment;
  environment.checks = dependencies.checks;
  environment.renderPreview = [application](const ModuleRecipe& recipe, const ModuleLocalTestRender& render) {
    // With the model gone this returns false without rendering, as `&&` stops at the empty
    // pointer.
    return *application && renderModuleRecipePreview(recipe, render);
  };
  environment.checkWorld = checkModuleWorld;
  environment.checkNativeEngine = checkNativeEngineLocally;
  // The environment is moved away here, so every member has to be set above this line.
  dependencies.checkRecipe = moduleLocalTest(std::move(environment));
  dependencies.searchTracker = [application](QString query, QString trackerID, std::stop_token stop) {
    return searchModuleTracker(*application, std::move(query), std::move(trackerID), std::move(stop));
  };
}

ModuleCreatorModel::Dependencies moduleCreatorDependencies(std::shared_ptr<QPointer<AppModel>> application,
                                                           std::shared_ptr<KeychainStore> keychain) {
  ModuleCreatorModel::Dependencies dependencies;
  installModuleProgramChecks(dependencies.checks);
  installModuleEngineChecks(dependencies.checks);
  dependencies.nativeExampleRecipe = nativeEngineSampleRecipe;
  dependencies.runtimeMakers.makeProgramRuntime = makeModuleProgramRuntime;
  dependencies.runtimeMakers.makeNativeRuntime = [](const nlohmann::json& definition,
                                                    const std::optional<nlohmann::json>& state) {
    ModuleNativeLiveOptions options;
    // The thermal state is looked up at each call, so a running module sees later changes and not
    // the value from its creation.
    options.thermalState = [] { return systemSceneEnvironment()->thermalState(); };
    return makeModuleNativeRuntime(definition, state, std::move(options));
  };
  // The tracker services add the data explorer's check; the local check and
  // the draft's generator copy the checks, so they come after every check.
  installModuleTrackerServices(dependencies, std::move(keychain));
  installModuleCreatorServices(dependencies, std::move(application));
  return dependencies;
}

}  // namespace Orvanta
