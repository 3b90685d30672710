#pragma once
// The recipe's JSON form: reading checks types and the presence of keys and
// nothing else (unlisted keys are ignored; parseModuleRecipe refuses them for
// outside text), writing always writes the base fields and leaves out the
// absent sections. Pure; any thread.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "app/interfaces/created-modules/CreatedModule.h"
#include "core/JSONCoding.h"
#include "core/JSONWriter.h"

namespace Orvanta {

nlohmann::ordered_json encodeJSON(const ModuleRecipe& recipe);
std::expected<ModuleRecipe, KestrelwoodCore::DecodingError> decodeModuleRecipe(const nlohmann::json& value);

// A decoding error inside a nested object, named by its path
// ("components[2].items[0].label").
KestrelwoodCore::DecodingError nestedDecodingError(KestrelwoodCore::DecodingError error, const std::string& prefix);

// A JSON number with an integral value that fits a signed 64-bit integer.
std::optional<std::int64_t> integralInt64(const nlohmann::json& value);

// The compact form the byte budgets are measured on; fails only on a
// non-finite number.
std::expected<std::string, KestrelwoodCore::JSONWriteError> writeModuleRecipe(const ModuleRecipe& recipe);

}  // namespace Orvanta
