#pragma once
// Reads a JSON object's keys one after another; the first failure wins and
// every later read does nothing, so a decoder lists its keys in order and
// checks once at the end. Shared by the program and world decoders.
// Pure; any thread.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/JSONCoding.h"

namespace Orvanta {

// A JSON object whose key set is exactly `keys`: the strict field checks of
// untrusted sections.
inline bool hasExactKeys(const nlohmann::json& value, std::initializer_list<std::string_view> keys) {
  if (!value.is_object() || value.size() != keys.size()) return false;
  for (auto key : keys)
    if (!value.contains(key)) return false;
  return true;
}

struct ModuleFieldReader {
  const KestrelwoodCore::KeyedDecoder& keyed;
  std::optional<KestrelwoodCore::DecodingError> error;

  // Runs `read(keyed)` (an expected value) unless a key failed before, and
  // keeps its value or its error.
  template <typename T, typename Read>
  void take(T& out, Read read) {
    if (error) return;
    if (auto value = read(keyed)) out = std::move(*value);
    else error = value.error();
  }
  void string(std::string_view key, std::string& out) {
    take(out, [&](const auto& k) { return k.requiredString(key); });
  }
  void number(std::string_view key, double& out) {
    take(out, [&](const auto& k) { return k.requiredDouble(key); });
  }
  void boolean(std::string_view key, bool& out) {
    take(out, [&](const auto& k) { return k.requiredBool(key); });
  }
  void optionalNumber(std::string_view key, std::optional<double>& out) {
    take(out, [&](const auto& k) { return k.optionalDouble(key); });
  }
  // A JSON integer that fits 64 signed bits; a fraction is a type mismatch.
  void integer(std::string_view key, std::int64_t& out) {
    if (error) return;
    const nlohmann::json* value = keyed.find(key);
    if (!value || value->is_null()) error = KestrelwoodCore::keyNotFound(key);
    else if (value->is_number_unsigned() && value->get<std::uint64_t>() > std::uint64_t(INT64_MAX))
      error = KestrelwoodCore::dataCorrupted(key, "integer out of range");
    else if (!value->is_number_integer()) error = KestrelwoodCore::typeMismatch(key, "integer");
    else out = value->get<std::int64_t>();
  }
};

// The array under `key`, each element an object read by `read(reader, element)`
// with a `Reader` (this reader or one derived from it); the first failure wins.
template <typename T, typename Reader = ModuleFieldReader, typename Read>
std::expected<std::vector<T>, KestrelwoodCore::DecodingError> decodeFieldArray(const KestrelwoodCore::KeyedDecoder& keyed,
                                                                               std::string_view key, Read read) {
  const nlohmann::json* array = keyed.find(key);
  if (!array || array->is_null()) return std::unexpected(KestrelwoodCore::keyNotFound(key));
  if (!array->is_array()) return std::unexpected(KestrelwoodCore::typeMismatch(key, "array"));
  std::vector<T> out;
  out.reserve(array->size());
  for (const auto& element : *array) {
    auto elementKeyed = KestrelwoodCore::KeyedDecoder::make(element);
    if (!elementKeyed) return std::unexpected(elementKeyed.error());
    Reader reader = [&] {
      if constexpr (std::is_same_v<Reader, ModuleFieldReader>) return Reader{*elementKeyed, std::nullopt};
      else return Reader{{*elementKeyed, std::nullopt}};
    }();
    T value;
    read(reader, value);
    if (reader.error) return std::unexpected(*reader.error);
    out.push_back(std::move(value));
  }
  return out;
}

}  // namespace Orvanta
