#pragma once
// The created-module library document: its JSON form (absent optionals left
// out, UUIDs in upper-case canonical text, read in either case) and its
// consistency check, which every save and load of the library applies.
// Pure; any thread.
#include <expected>

#include <nlohmann/json.hpp>

#include "app/interfaces/created-modules/CreatedModule.h"
#include "app/interfaces/created-modules/ModuleCreatorError.h"
#include "app/interfaces/created-modules/ModuleRecipeSectionChecks.h"
#include "core/JSONCoding.h"

namespace Orvanta {

nlohmann::ordered_json encodeJSON(const ModuleStoreOrigin& origin);
nlohmann::ordered_json encodeJSON(const CreatedModule& module);
nlohmann::ordered_json encodeJSON(const ModuleCreatorDocument& document);

std::expected<ModuleStoreOrigin, KestrelwoodCore::DecodingError> decodeModuleStoreOrigin(const nlohmann::json& value);
std::expected<CreatedModule, KestrelwoodCore::DecodingError> decodeCreatedModule(const nlohmann::json& value);
std::expected<ModuleCreatorDocument, KestrelwoodCore::DecodingError> decodeModuleCreatorDocument(
    const nlohmann::json& value);

// Drops every engine state that no longer fits its module's current recipe
// (its component gone, without a native engine, or the state refused by the
// check), as the library is loaded and before it is stored.
void pruneNativeStates(ModuleCreatorDocument& document, const ModuleRecipeSectionChecks& checks);

// Version 1, at most four modules with distinct ids, an editing id that names
// one of them, every recipe valid, and at most one engine state per module,
// held by a component with a native engine and fitting it.
std::expected<void, ModuleCreatorError> validate(const ModuleCreatorDocument& document,
                                                 const ModuleRecipeSectionChecks& checks = {});

}  // namespace Orvanta
