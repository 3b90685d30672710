#pragma once
// The only way into the application for recipe text from outside (creator
// replies, store downloads, the library's files), and the check of a recipe
// already held. Checks run in a fixed order and stop at the first failure,
// so one recipe yields one message; they read and never repair.
// Pure; any thread.
#include <QByteArrayView>
#include <QString>

#include <expected>
#include <variant>

#include "app/interfaces/created-modules/CreatedModule.h"
#include "app/interfaces/created-modules/ModuleCreatorError.h"
#include "app/interfaces/created-modules/ModuleRecipeSectionChecks.h"
#include "core/JSONCoding.h"

namespace Orvanta {

// The bytes are not JSON.
struct ModuleRecipeSyntaxError {
  QString message;
  friend bool operator==(const ModuleRecipeSyntaxError&, const ModuleRecipeSyntaxError&) = default;
};

using ModuleRecipeReadError = std::variant<ModuleCreatorError, ModuleRecipeSyntaxError, KestrelwoodCore::DecodingError>;

QString message(const ModuleRecipeReadError& error);

// Size budgets and exact field sets on the raw JSON, then decoding, then
// validate().
std::expected<ModuleRecipe, ModuleRecipeReadError> parseModuleRecipe(QByteArrayView bytes,
                                                                     const ModuleRecipeSectionChecks& checks = {});

std::expected<void, ModuleCreatorError> validate(const ModuleRecipe& recipe,
                                                 const ModuleRecipeSectionChecks& checks = {});

}  // namespace Orvanta
