/*
 * Turns nlohmann JSON values into typed C++ values, or into a DecodingError that names the key.
 * KeyedDecoder keeps only a pointer to the object it reads, so the JSON must outlive the decoder.
 * The required readers all pass through required(), then check the stored type before calling get,
 * which would throw on a mismatch. The optional readers settle absence first and then reuse their
 * required twin, so a wrong type gives the same error from both. Dates must be read with the
 * strategy they were written with.
 */
#include "core/JSONCoding.h"

namespace KestrelwoodCore {

// An empty key stands for the top level and reads as "the data". The two not-found kinds leave
// debugDescription out; a type mismatch on "count" gives: The value of "count" has the wrong type:
// expected a number.
std::string DecodingError::message() const {
  std::string where = key.empty() ? std::string("the data") : "\"" + key + "\"";
  switch (kind) {
    case Kind::keyNotFound: return "No value associated with key " + where + ".";
    case Kind::valueNotFound: return "Expected a value for " + where + " but found null.";
    case Kind::typeMismatch: return "The value of " + where + " has the wrong type: " + debugDescription;
    case Kind::dataCorrupted: return "The value of " + where + " is corrupted: " + debugDescription;
  }
  return debugDescription;
}

// The caller passes a bare noun phrase such as "a number"; "expected" and the full stop are added
// here.
DecodingError typeMismatch(std::string_view key, std::string_view expected) {
  return {DecodingError::Kind::typeMismatch, std::string(key), "expected " + std::string(expected) + "."};
}

DecodingError keyNotFound(std::string_view key) {
  return {DecodingError::Kind::keyNotFound, std::string(key), "No value associated with key."};
}

DecodingError dataCorrupted(std::string_view key, std::string_view description) {
  return {DecodingError::Kind::dataCorrupted, std::string(key), std::string(description)};
}

nlohmann::ordered_json encodeDate(Date date, DateCodingStrategy strategy) {
  switch (strategy) {
    case DateCodingStrategy::deferredToDate: return secondsSinceReferenceDate(date);
    case DateCodingStrategy::iso8601: return formatISO8601(date);
  }
  // Reached only by a value outside the enum; the date then becomes a JSON null.
  return nullptr;
}

// Checks the JSON type before reading, since get and get_ref throw on a wrong type. Text that is a
// string but no valid date counts as corrupt, not as a type mismatch.
std::expected<Date, DecodingError> decodeDate(const nlohmann::json& value, DateCodingStrategy strategy,
                                              std::string_view key) {
  switch (strategy) {
    case DateCodingStrategy::deferredToDate:
      if (!value.is_number()) return std::unexpected(typeMismatch(key, "a number"));
      return dateFromReferenceSeconds(value.get<double>());
    case DateCodingStrategy::iso8601: {
      if (!value.is_string()) return std::unexpected(typeMismatch(key, "a string"));
      auto date = parseISO8601(value.get_ref<const std::string&>());
      if (!date) return std::unexpected(dataCorrupted(key, "Expected date string to be ISO8601-formatted."));
      return *date;
    }
  }
  return std::unexpected(dataCorrupted(key, "Unknown date strategy."));
}

// The only way to obtain a decoder, so find() can rely on object_ being an object. An array, a
// scalar or null is refused with an empty key.
std::expected<KeyedDecoder, DecodingError> KeyedDecoder::make(const nlohmann::json& value) {
  if (!value.is_object()) return std::unexpected(typeMismatch("", "a keyed object"));
  return KeyedDecoder(value);
}

// The pointer leads into the borrowed JSON and is null for a missing key. A key that holds null
// still gives a pointer, so contains() is true for it.
const nlohmann::json* KeyedDecoder::find(std::string_view key) const {
  auto it = object_->find(key);
  return it == object_->end() ? nullptr : &*it;
}

bool KeyedDecoder::contains(std::string_view key) const { return find(key) != nullptr; }

bool KeyedDecoder::isNullOrAbsent(std::string_view key) const {
  const auto* value = find(key);
  return value == nullptr || value->is_null();
}

// Keeps the two failures apart: no such key is keyNotFound, a key holding null is valueNotFound.
// On success the pointer is never null, so callers dereference it unchecked.
std::expected<const nlohmann::json*, DecodingError> KeyedDecoder::required(std::string_view key) const {
  const auto* value = find(key);
  if (value == nullptr) return std::unexpected(keyNotFound(key));
  if (value->is_null()) {
    return std::unexpected(DecodingError{DecodingError::Kind::valueNotFound, std::string(key), "Found null."});
  }
  return value;
}

std::expected<bool, DecodingError> KeyedDecoder::requiredBool(std::string_view key) const {
  auto value = required(key);
  if (!value) return std::unexpected(value.error());
  if (!(*value)->is_boolean()) return std::unexpected(typeMismatch(key, "a Bool"));
  return (*value)->get<bool>();
}

// Integers pass too: 3 is read as 3.0. Integers beyond 2^53 may be rounded to the nearest double.
std::expected<double, DecodingError> KeyedDecoder::requiredDouble(std::string_view key) const {
  auto value = required(key);
  if (!value) return std::unexpected(value.error());
  if (!(*value)->is_number()) return std::unexpected(typeMismatch(key, "a number"));
  return (*value)->get<double>();
}

std::expected<std::string, DecodingError> KeyedDecoder::requiredString(std::string_view key) const {
  auto value = required(key);
  if (!value) return std::unexpected(value.error());
  if (!(*value)->is_string()) return std::unexpected(typeMismatch(key, "a String"));
  return (*value)->get<std::string>();
}

// Reports two different errors: a non-string is a type mismatch, a string that does not parse as a
// UUID is corrupt data.
std::expected<UUID, DecodingError> KeyedDecoder::requiredUUID(std::string_view key) const {
  auto text = requiredString(key);
  if (!text) return std::unexpected(text.error());
  auto uuid = UUID::parse(*text);
  if (!uuid) return std::unexpected(dataCorrupted(key, "Attempted to decode UUID from invalid UUID string."));
  return *uuid;
}

std::expected<Date, DecodingError> KeyedDecoder::requiredDate(std::string_view key,
                                                              DateCodingStrategy strategy) const {
  auto value = required(key);
  if (!value) return std::unexpected(value.error());
  return decodeDate(**value, strategy, key);
}

// The absence test must come first, because requiredBool would turn a missing key or null into an
// error. After it, any error left is a real one and is passed on.
std::expected<std::optional<bool>, DecodingError> KeyedDecoder::optionalBool(std::string_view key) const {
  if (isNullOrAbsent(key)) return std::optional<bool>{};
  auto value = requiredBool(key);
  if (!value) return std::unexpected(value.error());
  return std::optional<bool>(std::move(*value));
}

std::expected<std::optional<double>, DecodingError> KeyedDecoder::optionalDouble(std::string_view key) const {
  if (isNullOrAbsent(key)) return std::optional<double>{};
  auto value = requiredDouble(key);
  if (!value) return std::unexpected(value.error());
  return std::optional<double>(std::move(*value));
}

std::expected<std::optional<std::string>, DecodingError> KeyedDecoder::optionalString(std::string_view key) const {
  if (isNullOrAbsent(key)) return std::optional<std::string>{};
  auto value = requiredString(key);
  if (!value) return std::unexpected(value.error());
  return std::optional<std::string>(std::move(*value));
}

std::expected<std::optional<Date>, DecodingError> KeyedDecoder::optionalDate(std::string_view key,
                                                                             DateCodingStrategy strategy) const {
  if (isNullOrAbsent(key)) return std::optional<Date>{};
  auto value = requiredDate(key, strategy);
  if (!value) return std::unexpected(value.error());
  return std::optional<Date>(std::move(*value));
}

}  // namespace KestrelwoodCore
