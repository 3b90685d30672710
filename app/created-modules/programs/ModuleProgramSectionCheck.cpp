/*
 * Adapts the checks of the program and world types to the pair of callables that a recipe section
 * check holds. Both callables answer with an empty optional on success and an error otherwise.
 */
#include "app/created-modules/programs/ModuleProgramSectionCheck.h"

#include "app/created-modules/programs/ModuleProgram.h"
#include "app/created-modules/programs/ModuleWorld.h"

namespace Orvanta {

namespace {

// The length is passed along because a string_view need not end in a null character.
ModuleCreatorError invalid(std::string_view message) {
  return ModuleCreatorError::invalid(QString::fromUtf8(message.data(), qsizetype(message.size())));
}

// Turns the result around: success, which holds a value in std::expected, becomes the empty
// optional.
std::optional<ModuleCreatorError> failure(const std::expected<void, ModuleCreatorError>& result) {
  if (result) return std::nullopt;
  return result.error();
}

}  // namespace

ModuleRecipeSectionCheck moduleProgramSectionCheck() {
  return {
      [](const nlohmann::json& section, std::int64_t version) {
        return failure(ModuleProgram::decodeFields(section, version));
      },
      [](const nlohmann::json& section, std::int64_t version, bool) -> std::optional<ModuleCreatorError> {
        const auto program = decodeModuleProgram(section);
        if (!program) return invalid(invalidProgramMessage);
        return failure(program->validate(version, false));
      },
  };
}

ModuleRecipeSectionCheck moduleWorldSectionCheck() {
  return {
      [](const nlohmann::json& section, std::int64_t) { return failure(ModuleWorld::decodeFields(section)); },
      [](const nlohmann::json& section, std::int64_t, bool) -> std::optional<ModuleCreatorError> {
        // Decoding comes first, as validate needs a typed world; the version plays no part here.
        const auto world = decodeModuleWorld(section);
        if (!world) return invalid(invalidWorldMessage);
        return failure(world->validate());
      },
  };
}

// Overwrites these two entries and leaves the rest of checks as it was.
void installModuleProgramChecks(ModuleRecipeSectionChecks& checks) {
  checks.program = moduleProgramSectionCheck();
  checks.world = moduleWorldSectionCheck();
}

}  // namespace Orvanta
