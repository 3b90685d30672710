/*
 * Converts the created-module library between its structs and JSON, and decides whether a library
 * is acceptable. Decoding runs from the document down through modules to recipes and store
 * origins, stops at the first problem, and passes an inner error up together with the key it
 * occurred under. It settles presence and type, while limits such as the version number and the
 * module count are left to validate. Engine states that no longer fit are removed by
 * pruneNativeStates, which therefore has to run before validate, since validate refuses a document
 * still holding one. No state is kept between calls.
 */
#include "app/created-modules/creator/ModuleLibraryCoding.h"

#include <QSet>

#include <algorithm>

#include "app/created-modules/creator/ModuleRecipeCoding.h"
#include "app/created-modules/creator/ModuleRecipeValidation.h"
#include "app/platform/settings/SettingsJSON.h"

namespace Orvanta {

using KestrelwoodCore::DecodingError;
using KestrelwoodCore::KeyedDecoder;
using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

namespace {

// Requires exactly 36 characters because QUuid::fromString also accepts the 38-character form in
// braces. A failed parse yields the null UUID, so the isNull test catches bad text and also
// refuses a well-formed UUID of all zeros.
std::expected<QUuid, DecodingError> uuidFrom(const Json& value, const char* key) {
  if (!value.is_string()) return std::unexpected(KestrelwoodCore::typeMismatch(key, "a UUID string"));
  const QString text = QString::fromStdString(value.get<std::string>());
  const QUuid id = QUuid::fromString(text);
  if (text.size() != 36 || id.isNull())
    return std::unexpected(KestrelwoodCore::dataCorrupted(key, "Attempted to decode UUID from invalid UUID string."));
  return id;
}

// Treats a missing key and an explicit null alike, so a required field set to null is reported as
// not found and an optional one as absent. The pointer refers into the given object and is good
// only while that object lives unchanged.
const Json* present(const Json& object, const char* key) {
  const auto found = object.find(key);
  return found == object.end() || found->is_null() ? nullptr : &*found;
}


// Has three outcomes: an error when the value is there but malformed, an empty optional when it is
// absent, and otherwise the recipe. Callers must test the outer expected before looking at the
// inner optional.
std::expected<std::optional<ModuleRecipe>, DecodingError> optionalRecipe(const Json& object, const char* key) {
  const Json* value = present(object, key);
  if (!value) return std::optional<ModuleRecipe>{};
  auto recipe = decodeModuleRecipe(*value);
  if (!recipe) return std::unexpected(nestedDecodingError(recipe.error(), key));
  return std::optional<ModuleRecipe>(std::move(*recipe));
}

std::expected<std::optional<ModuleStoreOrigin>, DecodingError> optionalOrigin(const Json& object, const char* key) {
  const Json* value = present(object, key);
  if (!value) return std::optional<ModuleStoreOrigin>{};
  auto origin = decodeModuleStoreOrigin(*value);
  if (!origin) return std::unexpected(nestedDecodingError(origin.error(), key));
  return std::optional<ModuleStoreOrigin>(*origin);
}

template <typename E>
std::expected<std::optional<E>, DecodingError> optionalRaw(const Json& object, const char* key) {
  // Absence succeeds with an empty optional, but a string that names no enum value is an error. An
  // unknown value therefore fails the whole module instead of being silently dropped.
  const Json* value = present(object, key);
  if (!value) return std::optional<E>{};
  if (!value->is_string()) return std::unexpected(KestrelwoodCore::typeMismatch(key, "a String"));
  const auto parsed = fromRawValue<E>(value->get<std::string>());
  if (!parsed) return std::unexpected(KestrelwoodCore::dataCorrupted(key, "Cannot initialize from invalid String value."));
  return std::optional<E>(*parsed);
}

std::unexpected<ModuleCreatorError> fail(const char16_t* text) {
  return std::unexpected(ModuleCreatorError::invalid(QString::fromUtf16(text)));
}

}  // namespace

nlohmann::ordered_json encodeJSON(const ModuleStoreOrigin& origin) {
  // With each element a pair that starts with a string, the nlohmann initializer list becomes an
  // object, not an array. The ordered type keeps the keys in the order given here.
  return OrderedJson{{"listingID", uuidText(origin.listingID)}, {"revision", origin.revision}, {"modified", origin.modified}};
}

nlohmann::ordered_json encodeJSON(const CreatedModule& module) {
  OrderedJson json = OrderedJson::object();
  json["id"] = uuidText(module.id);
  json["recipe"] = encodeJSON(module.recipe);
  if (module.previous) json["previous"] = encodeJSON(*module.previous);
  json["visible"] = module.visible;
  if (module.storeOrigin) json["storeOrigin"] = encodeJSON(*module.storeOrigin);
  if (module.previousStoreOrigin) json["previousStoreOrigin"] = encodeJSON(*module.previousStoreOrigin);
  // A map that is present but empty is written as an empty object, and decoding turns that back
  // into an empty map. The difference between no map and an empty one thus survives a round trip.
  if (module.engineStates) {
    OrderedJson states = OrderedJson::object();
    for (const auto& [component, state] : *module.engineStates) states[component.toStdString()] = state;
    json["engineStates"] = std::move(states);
  }
  if (module.desktopSide) json["desktopSide"] = std::string(rawValue(*module.desktopSide));
  if (module.desktopBefore) json["desktopBefore"] = std::string(rawValue(*module.desktopBefore));
  return json;
}

nlohmann::ordered_json encodeJSON(const ModuleCreatorDocument& document) {
  OrderedJson json = OrderedJson::object();
  json["version"] = document.version;
  // Created before the loop so that a library without modules still writes an empty array. The
  // decoder requires this key and would reject the document if it were left out.
  json["installed"] = OrderedJson::array();
  for (const auto& module : document.installed) json["installed"].push_back(encodeJSON(module));
  if (document.draft) json["draft"] = encodeJSON(*document.draft);
  if (document.editingID) json["editingID"] = uuidText(*document.editingID);
  return json;
}

std::expected<ModuleStoreOrigin, DecodingError> decodeModuleStoreOrigin(const nlohmann::json& value) {
  auto keys = KeyedDecoder::make(value);
  if (!keys) return std::unexpected(keys.error());
  // Looked up with present rather than through the keyed decoder, so that null counts as missing
  // here too.
  const Json* listing = present(value, "listingID");
  if (!listing) return std::unexpected(KestrelwoodCore::keyNotFound("listingID"));
  auto id = uuidFrom(*listing, "listingID");
  if (!id) return std::unexpected(id.error());
  const Json* revision = present(value, "revision");
  if (!revision) return std::unexpected(KestrelwoodCore::keyNotFound("revision"));
  // Kept apart from the lookup above so that a missing revision and a revision that is not an
  // integer give different errors.
  const auto number = integralInt64(*revision);
  if (!number) return std::unexpected(KestrelwoodCore::typeMismatch("revision", "an integer"));
  auto modified = keys->requiredBool("modified");
  if (!modified) return std::unexpected(modified.error());
  return ModuleStoreOrigin{*id, *number, *modified};
}

// Reads the fields in the order encodeJSON writes them, so with several bad fields the earliest
// one is reported. The module is built up locally and returned only once every field has decoded,
// so callers never receive a half-filled one.
std::expected<CreatedModule, DecodingError> decodeCreatedModule(const nlohmann::json& value) {
  auto keys = KeyedDecoder::make(value);
  if (!keys) return std::unexpected(keys.error());
  CreatedModule module;
  const Json* id = present(value, "id");
  if (!id) return std::unexpected(KestrelwoodCore::keyNotFound("id"));
  auto uuid = uuidFrom(*id, "id");
  if (!uuid) return std::unexpected(uuid.error());
  module.id = *uuid;
  const Json* recipe = present(value, "recipe");
  if (!recipe) return std::unexpected(KestrelwoodCore::keyNotFound("recipe"));
  auto current = decodeModuleRecipe(*recipe);
  // The inner error knows only its place within the recipe. Adding the key here tells a faulty
  // current recipe from a faulty previous one, which goes through optionalRecipe.
  if (!current) return std::unexpected(nestedDecodingError(current.error(), "recipe"));
  module.recipe = std::move(*current);
  auto previous = optionalRecipe(value, "previous");
  if (!previous) return std::unexpected(previous.error());
  module.previous = std::move(*previous);
  auto visible = keys->requiredBool("visible");
  if (!visible) return std::unexpected(visible.error());
  module.visible = *visible;
  auto origin = optionalOrigin(value, "storeOrigin");
  if (!origin) return std::unexpected(origin.error());
  module.storeOrigin = *origin;
  auto previousOrigin = optionalOrigin(value, "previousStoreOrigin");
  if (!previousOrigin) return std::unexpected(previousOrigin.error());
  module.previousStoreOrigin = *previousOrigin;
  if (const Json* states = present(value, "engineStates")) {
    if (!states->is_object()) return std::unexpected(KestrelwoodCore::typeMismatch("engineStates", "a dictionary"));
    std::map<QString, Json> map;
    for (const auto& [component, state] : states->items()) {
      // A null state is refused here, although a null engineStates as a whole counts as absent.
      // For a component called "a" the error names "engineStates.a".
      if (!state.is_object())
        return std::unexpected(KestrelwoodCore::typeMismatch("engineStates." + component, "an object"));
      map.emplace(QString::fromStdString(component), state);
    }
    module.engineStates = std::move(map);
  }
  auto side = optionalRaw<DesktopSide>(value, "desktopSide");
  if (!side) return std::unexpected(side.error());
  module.desktopSide = *side;
  auto before = optionalRaw<DesktopModule>(value, "desktopBefore");
  if (!before) return std::unexpected(before.error());
  module.desktopBefore = *before;
  return module;
}

// Accepts any integer version and any number of modules, including duplicates, because those rules
// belong to validate. A document that decodes is therefore not yet known to be consistent.
std::expected<ModuleCreatorDocument, DecodingError> decodeModuleCreatorDocument(const nlohmann::json& value) {
  if (!value.is_object()) return std::unexpected(KestrelwoodCore::typeMismatch("", "a keyed object"));
  ModuleCreatorDocument document;
  const Json* version = present(value, "version");
  if (!version) return std::unexpected(KestrelwoodCore::keyNotFound("version"));
  const auto number = integralInt64(*version);
  if (!number) return std::unexpected(KestrelwoodCore::typeMismatch("version", "an integer"));
  document.version = *number;
  const Json* installed = present(value, "installed");
  if (!installed) return std::unexpected(KestrelwoodCore::keyNotFound("installed"));
  if (!installed->is_array()) return std::unexpected(KestrelwoodCore::typeMismatch("installed", "an array"));
  for (std::size_t i = 0; i < installed->size(); ++i) {
    auto module = decodeCreatedModule((*installed)[i]);
    // The index counts from zero, so a fault in the third module is reported under "installed[2]".
    // One bad module fails the whole document; it is not skipped.
    if (!module) return std::unexpected(nestedDecodingError(module.error(), "installed[" + std::to_string(i) + "]"));
    document.installed.append(std::move(*module));
  }
  auto draft = optionalRecipe(value, "draft");
  if (!draft) return std::unexpected(draft.error());
  document.draft = std::move(*draft);
  if (const Json* editing = present(value, "editingID")) {
    auto id = uuidFrom(*editing, "editingID");
    if (!id) return std::unexpected(id.error());
    document.editingID = *id;
  }
  return document;
}

// Builds a new map of the states worth keeping, which avoids erasing from the map being walked.
// Only the current recipe is consulted, so a state that would suit just the previous recipe is
// dropped.
void pruneNativeStates(ModuleCreatorDocument& document, const ModuleRecipeSectionChecks& checks) {
  for (auto& module : document.installed) {
    if (!module.engineStates) continue;
    std::map<QString, nlohmann::json> kept;
    for (const auto& [componentID, state] : *module.engineStates) {
      const auto component = std::find_if(module.recipe.components.cbegin(), module.recipe.components.cend(),
                                          [&](const auto& c) { return c.id == componentID; });
      if (component == module.recipe.components.cend() || !component->native) continue;
      // The check returns an error when the state does not fit, so a result that holds something
      // means drop. When no check is supplied, each state is dropped, in line with validate, which
      // refuses a state it cannot check.
      if (!checks.nativeSavedState || checks.nativeSavedState(state, *component->native)) continue;
      kept.emplace(componentID, state);
    }
    // The optional stays set even when nothing was kept. validate accepts an empty map just as it
    // accepts none.
    module.engineStates = std::move(kept);
  }
}

std::expected<void, ModuleCreatorError> validate(const ModuleCreatorDocument& document,
                                                 const ModuleRecipeSectionChecks& checks) {
  QSet<QUuid> ids;
  // Equal ids collapse in the set, so three modules of which two share an id give a set of two,
  // and the size comparison below exposes the duplicate.
  for (const auto& module : document.installed) ids.insert(module.id);
  // True as well when nothing is being edited. Otherwise the id must belong to an installed
  // module.
  const bool editsInstalled = !document.editingID || ids.contains(*document.editingID);
  if (document.version != 1 || document.installed.size() > 4 || ids.size() != document.installed.size() ||
      !editsInstalled)
    return fail(u"Invalid module library or more than four installed modules.");
  // The draft is checked before the installed modules, so its error is the one returned when both
  // are at fault.
  if (document.draft)
    if (auto ok = validate(*document.draft, checks); !ok) return ok;
  for (const auto& module : document.installed) {
    if (auto ok = validate(module.recipe, checks); !ok) return ok;
    if (module.previous)
      if (auto ok = validate(*module.previous, checks); !ok) return ok;
    if (!module.engineStates || module.engineStates->empty()) continue;
    // From here on the map holds exactly one entry, which is what makes taking the first element
    // below valid.
    if (module.engineStates->size() >= 2) return fail(u"Excess native engine state.");
    const auto& [componentID, state] = *module.engineStates->begin();
    const auto component = std::ranges::find_if(module.recipe.components,
                                                [&](const auto& c) { return c.id == componentID; });
    if (component == module.recipe.components.end() || !component->native) return fail(u"Orphan native engine state.");
    // Without the engines area no saved state can be shown to fit.
    if (!checks.nativeSavedState) return fail(u"Native saved state does not match its definition.");
    // Reached only when the check is set, since calling an empty std::function would throw. The
    // check's own error is handed back unchanged, unlike the fixed messages above.
    if (auto error = checks.nativeSavedState(state, *component->native)) return std::unexpected(*error);
  }
  return {};
}

}  // namespace Orvanta
