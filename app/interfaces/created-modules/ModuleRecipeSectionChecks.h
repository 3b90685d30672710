#pragma once
// The checks of the recipe sections other areas own: interactive programs
// and native worlds (programs), data explorers (trackers), native engines
// (engines). Each area installs its own pair when it is built; a section
// whose check is not installed is refused with its area's message, so no
// recipe passes unchecked.
//
// `decodeFields` checks the raw JSON of a present, non-null section (exact
// field sets, collection budgets); `validate` checks the section of a decoded
// recipe. Both return the failure, none when the section is acceptable.
// Pure functions; any thread.
#include <cstdint>
#include <functional>
#include <optional>

#include <nlohmann/json.hpp>

#include "app/interfaces/created-modules/ModuleCreatorError.h"

namespace Orvanta {

struct ModuleRecipeSectionCheck {
  std::function<std::optional<ModuleCreatorError>(const nlohmann::json& section, std::int64_t schemaVersion)>
      decodeFields;
  // A data explorer's check is told whether its component carries a
  // connection; the others ignore the flag.
  std::function<std::optional<ModuleCreatorError>(const nlohmann::json& section, std::int64_t schemaVersion,
                                                  bool hasConnection)>
      validate;
};

struct ModuleRecipeSectionChecks {
  ModuleRecipeSectionCheck native;
  ModuleRecipeSectionCheck explorer;
  ModuleRecipeSectionCheck world;
  ModuleRecipeSectionCheck program;
  // A native engine's saved state against its definition (the component's
  // `native` section).
  std::function<std::optional<ModuleCreatorError>(const nlohmann::json& state, const nlohmann::json& definition)>
      nativeSavedState;
};

}  // namespace Orvanta
