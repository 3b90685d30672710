#pragma once
// A JSON value exchanged with the providers and the assistant's actions:
// string, number, bool, array, object or null, with members kept in the order
// they were made or read. Written through the one JSON writer (core); reading
// never throws. Pure; any thread.
#include <QByteArray>
#include <QString>

#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/JSONCoding.h"
#include "core/JSONWriter.h"

namespace Orvanta {

using AIJSONValue = nlohmann::ordered_json;

inline std::string utf8(const QString& text) { return text.toStdString(); }
inline QString qtext(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Any JSON value; text that is not JSON fails with the decoder's
// dataCorrupted error.
std::expected<AIJSONValue, KestrelwoodCore::DecodingError> decodeAIJSONValue(std::string_view text);
// A JSON object; any other value fails with typeMismatch.
std::expected<AIJSONValue, KestrelwoodCore::DecodingError> decodeAIJSONObject(std::string_view text);

// Equality of the values themselves: numbers by value, arrays in order,
// objects as dictionaries (member order does not count).
bool equalJSONValues(const AIJSONValue& left, const AIJSONValue& right);

// The string member `key` of an object, or nothing when absent or of
// another type.
std::optional<std::string> stringMember(const AIJSONValue& object, std::string_view key);

// Compact, "/" escaped: the bytes a standard encoder at its default settings
// writes. Fails only on a non-finite number.
std::expected<QByteArray, KestrelwoodCore::JSONWriteError> encodeWireJSON(const AIJSONValue& value);

}  // namespace Orvanta
