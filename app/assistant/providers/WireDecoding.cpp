/*
 * Reads typed members out of parsed JSON objects and reports what is wrong as a value rather than
 * by throwing. The required readers go through present, which tells a non-object, a missing key
 * and a null apart, and then check the type themselves; optionalString goes through member, which
 * folds those three cases into one null pointer. The array and object readers hand back pointers
 * into the caller's JSON, so that document must outlive them and stay unchanged while they are
 * used.
 */
#include "app/assistant/providers/WireDecoding.h"

#include <cmath>
#include <limits>

namespace Orvanta::wire {

const nlohmann::ordered_json* member(const nlohmann::ordered_json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto found = object.find(std::string(key));
  if (found == object.end() || found->is_null()) return nullptr;
  return &*found;
}

namespace {

std::expected<const nlohmann::ordered_json*, DecodingError> present(const nlohmann::ordered_json& object, std::string_view key) {
  if (!object.is_object()) return std::unexpected(KestrelwoodCore::typeMismatch(key, "object"));
  const auto found = object.find(std::string(key));
  if (found == object.end()) return std::unexpected(KestrelwoodCore::keyNotFound(key));
  if (found->is_null()) {
    return std::unexpected(DecodingError{DecodingError::Kind::valueNotFound, std::string(key), "Found null"});
  }
  return &*found;
}

}  // namespace

std::expected<std::int64_t, DecodingError> requiredInteger(const nlohmann::ordered_json& object, std::string_view key) {
  auto value = present(object, key);
  if (!value) return std::unexpected(value.error());
  const nlohmann::ordered_json& number = **value;
  if (number.is_number_integer()) {
    // A value above the signed maximum is held as unsigned, and reading it as a signed integer
    // would wrap: 9223372036854775808 would come out negative. It is refused instead.
    if (number.is_number_unsigned() &&
        number.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return std::unexpected(KestrelwoodCore::dataCorrupted(key, "Number does not fit in Int."));
    }
    return number.get<std::int64_t>();
  }
  // A whole number written with a fraction part ("12.0") still reads as one.
  if (number.is_number_float()) {
    const double d = number.get<double>();
    // 12.0 gives 12, while 12.5 is refused. The bound lies just below 2^63 (about 9.223e18), so
    // the cast cannot overflow. An integer literal too long for 64 bits is parsed as a float and
    // ends here too.
    if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.2e18) return static_cast<std::int64_t>(d);
    return std::unexpected(KestrelwoodCore::dataCorrupted(key, "Number does not fit in Int."));
  }
  return std::unexpected(KestrelwoodCore::typeMismatch(key, "integer"));
}

std::expected<std::string, DecodingError> requiredString(const nlohmann::ordered_json& object, std::string_view key) {
  auto value = present(object, key);
  if (!value) return std::unexpected(value.error());
  if (!(*value)->is_string()) return std::unexpected(KestrelwoodCore::typeMismatch(key, "string"));
  return (*value)->get<std::string>();
}

std::expected<std::optional<std::string>, DecodingError> optionalString(const nlohmann::ordered_json& object,
                                                                        std::string_view key) {
  const nlohmann::ordered_json* value = member(object, key);
  // Absent, null and a parent that is not an object all read as no string; a value of another type
  // is an error.
  if (!value) return std::optional<std::string>{};
  if (!value->is_string()) return std::unexpected(KestrelwoodCore::typeMismatch(key, "string"));
  return std::optional<std::string>(value->get<std::string>());
}

std::expected<const nlohmann::ordered_json*, DecodingError> requiredArray(const nlohmann::ordered_json& object, std::string_view key) {
  auto value = present(object, key);
  if (!value) return std::unexpected(value.error());
  if (!(*value)->is_array()) return std::unexpected(KestrelwoodCore::typeMismatch(key, "array"));
  return *value;
}

std::expected<const nlohmann::ordered_json*, DecodingError> requiredObject(const nlohmann::ordered_json& object,
                                                                   std::string_view key) {
  auto value = present(object, key);
  if (!value) return std::unexpected(value.error());
  if (!(*value)->is_object()) return std::unexpected(KestrelwoodCore::typeMismatch(key, "object"));
  return *value;
}

}  // namespace Orvanta::wire
