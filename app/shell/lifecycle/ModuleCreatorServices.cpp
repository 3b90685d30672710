#include "app/shell/lifecycle/ModuleCreatorServices.h"

#include "app/ai/hosted/TessarineHostedRequests.h"
#include "app/created-modules/creator/ModuleCreatorPersonalKey.h"
#include "app/created-modules/creator/ModuleCreatorRequests.h"
#include "app/created-modules/creator/ModuleLocalTest.h"
#include "app/created-modules/creator/ModuleRecipeCoding.h"
#include "app/created-modules/creator/views/ModuleCreatorViews.h"
#include "app/created-modules/worlds/ModuleWorldEngine.h"
#include "app/shell/model/AppModel.h"

namespace Orvanta {

QCoro::Task<std::expected<ModuleCreatorReply, ModuleCreatorError>> generateModuleDraft(QPointer<AppModel> application,
                                                                                       QString description,
                                                                                       std::optional<ModuleRecipe> draft,
                                                                                       ModuleRecipeSectionChecks checks,
                                                                                       std::stop_token stop) {
  if (!application) co_return std::unexpected(ModuleCreatorError::cancelled());
  auto routing = application->moduleCreatorDraftRouteAsync();
  auto route = co_await routing;
  if (!application) co_return std::unexpected(ModuleCreatorError::cancelled());
  if (!route) co_return std::unexpected(ModuleCreatorError::invalid(message(route.error())));
  if (route->connection) {
    auto asking = ModuleCreatorPersonalKey::generate(*route->connection, std::move(description), std::move(draft),
                                                     std::move(checks), stop);
    co_return co_await asking;
  }
  std::optional<AIJSONValue> draftJSON;
  if (draft) draftJSON = encodeJSON(*draft);
  auto requesting = createModuleRecipe(application->billingClient(), std::move(description), std::move(draftJSON),
                                       route->reasoning, stop);
  auto reply = co_await requesting;
  if (!reply && isCancellation(reply.error())) co_return std::unexpected(ModuleCreatorError::cancelled());
  if (!reply) co_return std::unexpected(ModuleCreatorError::invalid(message(reply.error())));
  co_return std::move(*reply);
}

void installModuleCreatorServices(ModuleCreatorModel::Dependencies& dependencies,
                                  std::shared_ptr<QPointer<AppModel>> application) {
  dependencies.requests = moduleCreatorRequestBodies();
  dependencies.generateDraft = [application, checks = dependencies.checks](
                                   QString description, std::optional<ModuleRecipe> draft, std::stop_token stop) {
    return generateModuleDraft(*application, std::move(description), std::move(draft), checks, stop);
  };
  ModuleLocalTestEnvironment environment;
  environment.checks = dependencies.checks;
  environment.renderPreview = [application](const ModuleRecipe& recipe, const ModuleLocalTestRender& render) {
    return *application && renderModuleRecipePreview(recipe, render);
  };
  environment.checkWorld = checkModuleWorld;
  dependencies.checkRecipe = moduleLocalTest(std::move(environment));
}

}  // namespace Orvanta
