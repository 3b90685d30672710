/*
 * Checks a lookup's result and converts it to and from JSON. Decoding judges only the shape, that
 * is which members exist and their types, while validate() judges sizes, ranges and URLs, so a
 * decoded result is not yet a valid one. A discovered API is checked by wrapping it in a small
 * recipe and running the ordinary recipe rules over it.
 */
#include "app/created-modules/trackers/ModuleTrackerResult.h"

#include <cmath>
#include <string>

#include "app/created-modules/creator/ModuleRecipeRules.h"
#include "app/created-modules/creator/ModuleRecipeValidation.h"

namespace Orvanta {

namespace {

const char* const boundedMessage = "The lookup did not return a bounded answer with valid sources.";

// The texts are read as Latin-1, so a message with characters beyond that set would come out
// garbled.
ModuleCreatorError resultFailure(const char* text) { return ModuleCreatorError::invalid(QString::fromLatin1(text)); }

// A missing member and one of another type give the same nullopt; an empty string is returned as
// found.
std::optional<QString> textMember(const nlohmann::json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return std::nullopt;
  return QString::fromStdString(found->get<std::string>());
}

// The discovered API as the recipe rules see it: one tracker component.
ModuleRecipe apiCheckRecipe(const ModuleRecipe::Connection& api) {
  ModuleRecipe::Component component(u"tracker", 100);
  component.id = QStringLiteral("value");
  component.title = QStringLiteral("Value");
  // Only the URL, path and body vary between calls. The token flag is fixed to false, so the
  // recipe rules cannot notice an API that asks for one; validate() has to refuse that beforehand.
  component.connection = ModuleRecipe::Connection{api.url, api.path, api.body, false};
  component.tracking = ModuleTracker{QStringLiteral("Check public value"), 1440};
  ModuleRecipe recipe;
  recipe.schemaVersion = 5;
  recipe.name = QStringLiteral("Check");
  recipe.components = {component};
  return recipe;
}

}  // namespace

// Returns the first error found, or nullopt when the result is valid.
std::optional<ModuleCreatorError> ModuleTrackerResult::validate() const {
  if (records) {
    if (auto error = ModuleDataExplorer::validateRecords(*records)) return error;
  }
  // Blankness is judged on the trimmed value, but the limit counts the UTF-8 bytes of the whole
  // one: 2048 two-byte letters fit, 2049 do not. Credits of exactly 0 and 100 pass; NaN needs the
  // isfinite test, as both comparisons are false for it.
  if (value.trimmed().isEmpty() || value.toUtf8().size() > 4096 || sources.isEmpty() || sources.size() > sourceLimit ||
      !std::isfinite(creditsUsed) || creditsUsed < 0 || creditsUsed > 100)
    return resultFailure(boundedMessage);
  for (const auto& source : sources) {
    if (source.title.isEmpty() || source.title.toUtf8().size() > 200 || !validateConnectionURL(source.url))
      return resultFailure(boundedMessage);
  }
  if (!api) return std::nullopt;
  if (api->requiresToken || !api->body.isEmpty()) return resultFailure("Discovered APIs must be public and read-only.");
  // Qualified because the plain name would find this member function instead of the recipe check.
  if (const auto checked = Orvanta::validate(apiCheckRecipe(*api)); !checked) return checked.error();
  return std::nullopt;
}

// "api" and "records" are written only when set, and the decoder reads their absence as none. An
// empty record list is still written, so it stays distinct from no list.
nlohmann::json encodeJSON(const ModuleTrackerResult& result) {
  nlohmann::json sources = nlohmann::json::array();
  for (const auto& source : result.sources)
    sources.push_back({{"title", source.title.toStdString()}, {"url", source.url.toStdString()}});
  nlohmann::json json{{"value", result.value.toStdString()}, {"sources", sources}, {"creditsUsed", result.creditsUsed}};
  if (const auto& api = result.api)
    json["api"] = {{"url", api->url.toStdString()},
                   {"path", api->path.toStdString()},
                   {"body", api->body.toStdString()},
                   {"requiresToken", api->requiresToken}};
  if (result.records) {
    nlohmann::json records = nlohmann::json::array();
    for (const auto& record : *result.records) records.push_back(encodeJSON(record));
    json["records"] = records;
  }
  return json;
}

// One malformed source or record rejects the whole result; nothing is dropped silently. Members it
// does not know are ignored.
std::optional<ModuleTrackerResult> decodeModuleTrackerResult(const nlohmann::json& value) {
  if (!value.is_object()) return std::nullopt;
  ModuleTrackerResult result;
  auto text = textMember(value, "value");
  const auto sources = value.find("sources");
  const auto credits = value.find("creditsUsed");
  // Whole numbers count too: a creditsUsed of 3 is read as 3.0.
  if (!text || sources == value.end() || !sources->is_array() || credits == value.end() || !credits->is_number())
    return std::nullopt;
  result.value = std::move(*text);
  result.creditsUsed = credits->get<double>();
  for (const auto& entry : *sources) {
    if (!entry.is_object()) return std::nullopt;
    auto title = textMember(entry, "title");
    auto url = textMember(entry, "url");
    if (!title || !url) return std::nullopt;
    result.sources.append({std::move(*title), std::move(*url)});
  }
  // An explicit null means the same as a missing member, here and for the records below.
  if (const auto api = value.find("api"); api != value.end() && !api->is_null()) {
    if (!api->is_object()) return std::nullopt;
    auto url = textMember(*api, "url");
    auto path = textMember(*api, "path");
    auto body = textMember(*api, "body");
    const auto token = api->find("requiresToken");
    // The flag must be present but may be true; refusing such an API is left to validate().
    if (!url || !path || !body || token == api->end() || !token->is_boolean()) return std::nullopt;
    result.api = ModuleRecipe::Connection{std::move(*url), std::move(*path), std::move(*body), token->get<bool>()};
  }
  if (const auto records = value.find("records"); records != value.end() && !records->is_null()) {
    if (!records->is_array()) return std::nullopt;
    QList<ModuleDataRecord> list;
    for (const auto& entry : *records) {
      auto record = decodeModuleDataRecord(entry);
      if (!record) return std::nullopt;
      list.append(std::move(*record));
    }
    result.records = std::move(list);
  }
  return result;
}

}  // namespace Orvanta
