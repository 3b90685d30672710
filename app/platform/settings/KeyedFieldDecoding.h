#pragma once
// Keyed readings that the core decoder lacks: whole numbers (as the
// system's earlier coders wrote them, integers or whole doubles) and
// enumerations by raw value. Pure; any thread; failures are DecodingErrors.
#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>

#include "app/platform/settings/RawValueEnum.h"
#include "core/JSONCoding.h"

namespace Orvanta {

// An integer field of a keyed record: a JSON integer, or a whole number
// that fits in 64 bits; none for a missing key or null.
std::expected<std::optional<std::int64_t>, KestrelwoodCore::DecodingError> optionalWholeNumber(
    const KestrelwoodCore::KeyedDecoder& decoder, std::string_view key);

// A string field that must hold one of the enumeration's raw values.
template <typename E>
std::expected<std::optional<E>, KestrelwoodCore::DecodingError> optionalRawValue(
    const KestrelwoodCore::KeyedDecoder& decoder, std::string_view key) {
  auto text = decoder.optionalString(key);
  if (!text) return std::unexpected(text.error());
  if (!*text) return std::optional<E>{};
  auto value = fromRawValue<E>(std::string_view(**text));
  if (!value) return std::unexpected(KestrelwoodCore::dataCorrupted(key, "Cannot initialize from invalid raw value"));
  return value;
}

}  // namespace Orvanta
