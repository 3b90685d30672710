/*
 * Parses, compares, reads and writes the JSON values of the provider layer, with parse and write
 * failures returned as values. decodeAIJSONObject builds on decodeAIJSONValue and adds the demand
 * for an object at the top level; encodeWireJSON turns a value back into bytes.
 */
#include "app/assistant/providers/AIJSONValue.h"

namespace Orvanta {

using KestrelwoodCore::DecodingError;

std::expected<AIJSONValue, DecodingError> decodeAIJSONValue(std::string_view text) {
  auto value = KestrelwoodCore::parseOrderedJSON(text);
  if (!value) return std::unexpected(KestrelwoodCore::dataCorrupted({}, "The given data was not valid JSON."));
  return std::move(*value);
}

std::expected<AIJSONValue, DecodingError> decodeAIJSONObject(std::string_view text) {
  auto value = decodeAIJSONValue(text);
  if (!value) return value;
  if (!value->is_object()) return std::unexpected(KestrelwoodCore::typeMismatch({}, "object"));
  return value;
}

bool equalJSONValues(const AIJSONValue& left, const AIJSONValue& right) {
  // Numbers go before the type test because integers and floating-point numbers differ in type():
  // 1 and 1.0 are equal here, but would fail below.
  if (left.is_number() && right.is_number()) return left == right;
  if (left.type() != right.type()) return false;
  if (left.is_array()) {
    if (left.size() != right.size()) return false;
    for (std::size_t index = 0; index < left.size(); ++index) {
      if (!equalJSONValues(left[index], right[index])) return false;
    }
    return true;
  }
  if (left.is_object()) {
    // With equal sizes, finding each left key on the right is enough. Order does not count:
    // {"a":1,"b":2} equals {"b":2,"a":1}.
    if (left.size() != right.size()) return false;
    for (const auto& [key, value] : left.items()) {
      const auto other = right.find(key);
      if (other == right.end() || !equalJSONValues(value, *other)) return false;
    }
    return true;
  }
  return left == right;
}

// A non-object, an absent key and a value of another type all give nothing, so a caller cannot
// tell them apart.
std::optional<std::string> stringMember(const AIJSONValue& object, std::string_view key) {
  if (!object.is_object()) return std::nullopt;
  const auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

std::expected<QByteArray, KestrelwoodCore::JSONWriteError> encodeWireJSON(const AIJSONValue& value) {
  auto text = KestrelwoodCore::writeJSON(value);
  if (!text) return std::unexpected(text.error());
  return QByteArray::fromStdString(*text);
}

}  // namespace Orvanta
