#pragma once
// The local check run: a recipe validated, installed into a scratch library
// of its own in a temporary folder, its components exercised (the behaviour
// checks), revised, restored, read back by a second model and compared,
// then its preview drawn offscreen in 24 combinations of text size,
// appearance and width. The user's library is never touched; the scratch
// folder is removed before the run returns.
//
// Thread: main thread; the run suspends on the stage reporter, the scratch
// models' storage and a yield after every render.
// Failures: the first one, as ModuleCreatorError (the run's, the behaviour
// checks', the validation's, the reporter's, or the cancellation).
#include <filesystem>
#include <functional>
#include <optional>

#include "app/created-modules/creator/ModuleCreatorModel.h"

namespace Orvanta {

// One combination of the render matrix.
struct ModuleLocalTestRender {
  double fontScale = 1.0;  // 0.88, 1, 1.18, 1.36: small to extra large
  bool dark = false;
  int width = 0;
  int height = 0;
  bool compact = false;  // narrower than 300 points
};

struct ModuleLocalTestEnvironment {
  // The checks every recipe and scratch library is read with.
  ModuleRecipeSectionChecks checks;
  // Lays out and draws the recipe's preview once, offscreen; false when no
  // drawing target could be had. Without it every render fails.
  std::function<bool(const ModuleRecipe& recipe, const ModuleLocalTestRender& render)> renderPreview;
  // The behaviour checks of native engines and worlds, installed by their
  // areas: the failure message, none when the section passed. A section
  // whose check is missing fails with that check's message.
  std::function<std::optional<ModuleCreatorError>(const nlohmann::json& definition)> checkNativeEngine;
  std::function<std::optional<ModuleCreatorError>(const nlohmann::json& world)> checkWorld;
  // Where scratch folders go; the system's temporary folder when empty.
  std::filesystem::path temporaryFolder;
};

QCoro::Task<std::expected<void, ModuleCreatorError>> runModuleLocalTest(
    ModuleRecipe recipe, ModuleCreatorModel::StageReporter reportStage, std::stop_token stop,
    std::shared_ptr<const ModuleLocalTestEnvironment> environment);

// The run bound to an environment, as a model's `checkRecipe`.
ModuleCreatorModel::CheckRecipe moduleLocalTest(ModuleLocalTestEnvironment environment);

// The text sizes, appearances and widths of the render matrix, in order.
std::vector<ModuleLocalTestRender> moduleLocalTestRenders();

}  // namespace Orvanta
