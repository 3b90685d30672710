/*
 * Checks the arguments of the recall and learn memory tools, words the memory store's errors for
 * display, and builds the two tools' JSON schemas. Both checks answer a refusal with the same
 * invalidMemory error, so a caller cannot tell which rule failed. The limits tested come from the
 * header's constants, while the schemas spell out 300 and 320 themselves, so a new limit has to be
 * changed in both places.
 */
#include "app/assistant/providers/AIMemoryToolArguments.h"

#include "app/assistant/providers/AIToolDependencies.h"
#include "app/platform/text/GraphemeText.h"

namespace Orvanta {

// The two kinds that carry text pass it on unchanged; for fileSystem that is the system's own
// message, filled in by the factory from the error code.
QString message(const AIMemoryStoreError& error) {
  switch (error.kind) {
    case AIMemoryStoreError::Kind::queryFailed:
    case AIMemoryStoreError::Kind::fileSystem: return error.text;
    case AIMemoryStoreError::Kind::openFailed: return QStringLiteral("Orvanta could not open the local memory database.");
    case AIMemoryStoreError::Kind::invalidMemory: return QStringLiteral("That memory is empty or contains sensitive data.");
  }
  return {};
}

std::expected<QString, AIMemoryStoreError> memorySearchQuery(const AIJSONValue& toolArguments) {
  const auto query = stringMember(toolArguments, "query");
  if (!query) return std::unexpected(AIMemoryStoreError::invalidMemory());
  const QString text = qtext(*query);
  // The length is taken before trimming, because the text is also returned untrimmed: 299 letters
  // and two trailing spaces count as 301 and are refused.
  if (graphemeCount(text) > maximumMemoryQueryCharacters || text.trimmed().isEmpty()) {
    return std::unexpected(AIMemoryStoreError::invalidMemory());
  }
  return text;
}

std::expected<void, AIMemoryStoreError> validateMemoryCandidate(const AIJSONValue& toolArguments) {
  const auto kind = stringMember(toolArguments, "kind");
  const auto key = stringMember(toolArguments, "key");
  const auto value = stringMember(toolArguments, "value");
  const auto refused = std::unexpected(AIMemoryStoreError::invalidMemory());
  if (!kind || !key || !value) return refused;
  if (*kind != "profile" && *kind != "preference" && *kind != "project" && *kind != "decision") return refused;
  const QString keyText = qtext(*key);
  const QString valueText = qtext(*value);
  if (keyText.isEmpty() || graphemeCount(keyText) > maximumMemoryKeyCharacters) return refused;
  if (graphemeCount(valueText) > maximumMemoryValueCharacters) return refused;
  const auto sanitiser = installedAIMemorySanitiser();
  // With no sanitiser installed every candidate is refused, so nothing can be learned until one is
  // set.
  if (!sanitiser || !sanitiser(qtext(*kind), keyText, valueText, 0.8)) return refused;
  return {};
}

const AIJSONValue& learnUserMemoryToolSchema() {
  static const AIJSONValue schema = [] {
    AIJSONValue properties = AIJSONValue::object();
    // These names repeat the list tested in validateMemoryCandidate; a kind added here alone would
    // be offered to the model and then refused.
    properties["kind"] = {{"type", "string"}, {"enum", {"profile", "preference", "project", "decision"}}};
    properties["key"] = {{"type", "string"}, {"description", "Stable topic key; reuse it for corrections."}};
    properties["value"] = {{"type", "string"}, {"description", "One user fact, at most 320 characters."}};
    AIJSONValue result = AIJSONValue::object();
    result["type"] = "object";
    result["properties"] = std::move(properties);
    result["required"] = {"kind", "key", "value"};
    result["additionalProperties"] = false;
    return result;
  }();
  return schema;
}

const AIJSONValue& recallUserMemoryToolSchema() {
  static const AIJSONValue schema = [] {
    AIJSONValue properties = AIJSONValue::object();
    properties["query"] = {{"type", "string"}, {"maxLength", 300}};
    AIJSONValue result = AIJSONValue::object();
    result["type"] = "object";
    result["properties"] = std::move(properties);
    result["required"] = AIJSONValue::array({"query"});
    result["additionalProperties"] = false;
    return result;
  }();
  return schema;
}

}  // namespace Orvanta
