/*
 * Fills the model's dependency slots with tracker code and adapts the creator's search to the form
 * a tracker runtime calls. Each runtime made here gets a bundle of search, token loading and
 * reading, held in closures that outlive the installing call. Loading and removal go through one
 * token store, so a deleted module's tokens leave the same store its reads used. Without a
 * keychain, runtimes can still be made, but with an empty token loader and no removal hook.
 */
#include "app/created-modules/trackers/ModuleTrackerServices.h"

#include "app/created-modules/trackers/ModuleConnectionTokens.h"
#include "app/created-modules/trackers/ModuleDataExplorer.h"
#include "app/created-modules/trackers/ModuleTrackerCacheFiles.h"
#include "app/created-modules/trackers/ModuleTrackerLive.h"
#include "app/created-modules/trackers/ModuleTrackerRead.h"

namespace Orvanta {

// Returns null until some call brings a keychain; such an early call does not stop a later one
// from making the store.
std::shared_ptr<ModuleConnectionTokens> moduleConnectionTokens(std::shared_ptr<KeychainStore> keychain) {
  static std::shared_ptr<ModuleConnectionTokens> shared;
  if (!shared && keychain) shared = std::make_shared<ModuleConnectionTokens>(std::move(keychain));
  return shared;
}

ModuleTrackerOperations::Search trackerSearchOperation(ModuleTrackerSearch search) {
  // The closure owns `search`, and the coroutine touches it only before its first co_await. A use
  // after that would need the function object to outlive the task.
  return [search = std::move(search)](QString query,
                                      std::stop_token stop) -> QCoro::Task<std::expected<ModuleTrackerResult, ModuleConnectionFailure>> {
    if (!search) {
      co_return std::unexpected(ModuleConnectionFailure::invalid(QString::fromUtf8(ModuleTrackerTexts::searchUnavailable)));
    }
    if (stop.stop_requested()) co_return std::unexpected(ModuleConnectionFailure::cancelled());
    auto searching = search(std::move(query), QString(), stop);
    auto reply = co_await std::move(searching);
    // Tested before the reply is read, so an answer or error arriving after a stop counts as
    // cancelled.
    if (stop.stop_requested()) co_return std::unexpected(ModuleConnectionFailure::cancelled());
    if (!reply) {
      using Kind = ModuleTrackerSearchFailure::Kind;
      // Each case returns, and the code below relies on it: a kind without a case would fall
      // through and read a reply that holds an error.
      switch (reply.error().kind) {
        case Kind::invalid: co_return std::unexpected(ModuleConnectionFailure::invalid(reply.error().message));
        case Kind::cancelled: co_return std::unexpected(ModuleConnectionFailure::cancelled());
        case Kind::other: co_return std::unexpected(ModuleConnectionFailure::platform(reply.error().message));
      }
    }
    // Decoding checks types only; validate() is not run here.
    auto result = decodeModuleTrackerResult(reply->body);
    if (!result) co_return std::unexpected(ModuleConnectionFailure::platform(QStringLiteral("Unreadable search answer.")));
    co_return std::move(*result);
  };
}

void installModuleTrackerServices(ModuleCreatorModel::Dependencies& dependencies,
                                  std::shared_ptr<KeychainStore> keychain, std::shared_ptr<Clock> clock) {
  dependencies.checks.explorer = moduleDataExplorerSectionCheck();
  dependencies.snowExampleRecipe = [] { return ModuleDataExplorer::sampleRecipe(); };
  dependencies.runtimeMakers.pruneTrackerCache = pruneTrackerCache;
  // Settled before the maker captures it, so the runtimes of one installation share one clock.
  if (!clock) clock = std::make_shared<SystemClock>();
  ModuleTrackerOperations::LoadToken loadToken;
  if (keychain) {
    loadToken = [tokens = moduleConnectionTokens(keychain)](
                    QUuid moduleID,
                    ModuleRecipe::Component component) -> QCoro::Task<std::expected<std::optional<QString>, ModuleCreatorError>> {
      // An account error ends the load before the store is asked.
      const auto account = ModuleConnectionTokens::account(moduleID, component);
      if (!account) co_return std::unexpected(account.error());
      auto loading = tokens->load(*account);
      co_return co_await loading;
    };
  }
  // Captures copies because it runs after the installer has returned. Each call makes its own
  // operations and its own cache store over the given folder.
  dependencies.runtimeMakers.makeTrackerRuntime = [clock, loadToken](QUuid moduleID, const ModuleRecipe::Component& component,
                                                                     const std::filesystem::path& cacheFolder,
                                                                     ModuleTrackerSearch search) {
    ModuleTrackerOperations operations;
    operations.search = trackerSearchOperation(std::move(search));
    operations.loadToken = loadToken;
    operations.read = [loadToken](ModuleRecipe::Connection connection, QUuid module, ModuleRecipe::Component part,
                                  std::stop_token stop) {
      return readTrackerAPI(std::move(connection), module, std::move(part), loadToken, std::move(stop));
    };
    std::shared_ptr<ModuleTrackerRuntime> runtime = ModuleTrackerLive::make(
        moduleID, component, std::make_shared<ModuleTrackerCacheStore>(cacheFolder), std::move(operations), clock);
    return runtime;
  };
  // The maker is already set here, so leaving now costs only the removal hook.
  if (!keychain) return;
  dependencies.removeConnectionTokens = [tokens = moduleConnectionTokens(std::move(keychain))](QUuid moduleID) {
    return tokens->removeAll(moduleID);
  };
}

}  // namespace Orvanta
