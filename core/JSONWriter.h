#pragma once
// The one JSON writer for every stored or measured form. It writes what the
// system's files have always held: "/" escaped as "\/", the shortest round-trip numbers,
// non-ASCII text as raw UTF-8, and, on request, sorted keys and the
// pretty-printed layout ("key" : value, two-space indent). Byte budgets and
// digests are measured on its output so the same content gives the same bytes.
// Reading accepts both escaped and unescaped forms (any JSON parser does).
#include <expected>
#include <optional>
#include <string_view>
#include <string>

#include <nlohmann/json.hpp>

namespace KestrelwoodCore {

enum class JSONKeyOrder { asInserted, sorted };
enum class JSONLayout { compact, prettyPrinted };
enum class JSONSlashes { escaped, unescaped };

struct JSONWriteOptions {
  JSONKeyOrder keyOrder = JSONKeyOrder::asInserted;
  JSONLayout layout = JSONLayout::compact;
  JSONSlashes slashes = JSONSlashes::escaped;
};

enum class JSONWriteError { nonFiniteNumber };

// Fails only on a NaN or infinite number, which JSON cannot hold.
std::expected<std::string, JSONWriteError> writeJSON(const nlohmann::ordered_json& value,
                                                     JSONWriteOptions options = {});
std::expected<std::string, JSONWriteError> writeJSON(const nlohmann::json& value, JSONWriteOptions options = {});

// Every JSON from outside the process nests at most this deep; deeper text is
// refused as invalid before a value is built.
inline constexpr int maximumJSONDepth = 64;

// Parses without throwing; invalid or too deeply nested text gives no value.
std::optional<nlohmann::json> parseJSON(std::string_view text);
std::optional<nlohmann::ordered_json> parseOrderedJSON(std::string_view text);

}  // namespace KestrelwoodCore
