#pragma once
// Typed decoding of keyed JSON records (the Codable forms of the system's
// files and wire messages). Decoding never throws: a missing key, a value of
// the wrong type or a corrupt value comes back as a DecodingError.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/Date.h"
#include "core/UUID.h"

namespace KestrelwoodCore {

struct DecodingError {
  enum class Kind { keyNotFound, valueNotFound, typeMismatch, dataCorrupted };
  Kind kind = Kind::dataCorrupted;
  std::string key;  // the coding key involved, empty at the top level
  std::string debugDescription;

  std::string message() const;
  friend bool operator==(const DecodingError&, const DecodingError&) = default;
};

// How a coder writes dates: the stored files' default (seconds since
// 2001-01-01T00:00:00Z as a number) or ISO 8601 with whole seconds.
enum class DateCodingStrategy { deferredToDate, iso8601 };

nlohmann::ordered_json encodeDate(Date date, DateCodingStrategy strategy);
std::expected<Date, DecodingError> decodeDate(const nlohmann::json& value, DateCodingStrategy strategy,
                                              std::string_view key = {});

// Keyed readers on an object. `required*` fail on a missing key or null;
// `optional*` give no value for a missing key or null and fail on a wrong type.
class KeyedDecoder {
 public:
  static std::expected<KeyedDecoder, DecodingError> make(const nlohmann::json& value);

  bool contains(std::string_view key) const;
  bool isNullOrAbsent(std::string_view key) const;
  const nlohmann::json* find(std::string_view key) const;

  std::expected<bool, DecodingError> requiredBool(std::string_view key) const;
  std::expected<double, DecodingError> requiredDouble(std::string_view key) const;
  std::expected<std::string, DecodingError> requiredString(std::string_view key) const;
  std::expected<UUID, DecodingError> requiredUUID(std::string_view key) const;
  std::expected<Date, DecodingError> requiredDate(std::string_view key, DateCodingStrategy strategy) const;

  std::expected<std::optional<bool>, DecodingError> optionalBool(std::string_view key) const;
  std::expected<std::optional<double>, DecodingError> optionalDouble(std::string_view key) const;
  std::expected<std::optional<std::string>, DecodingError> optionalString(std::string_view key) const;
  std::expected<std::optional<Date>, DecodingError> optionalDate(std::string_view key,
                                                                 DateCodingStrategy strategy) const;

 private:
  explicit KeyedDecoder(const nlohmann::json& object) : object_(&object) {}
  std::expected<const nlohmann::json*, DecodingError> required(std::string_view key) const;
  const nlohmann::json* object_;
};

DecodingError typeMismatch(std::string_view key, std::string_view expected);
DecodingError keyNotFound(std::string_view key);
DecodingError dataCorrupted(std::string_view key, std::string_view description);

}  // namespace KestrelwoodCore
