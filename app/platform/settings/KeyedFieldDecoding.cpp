/*
 * Reads one field as an optional 64-bit integer, trying the unsigned, signed and floating forms in
 * turn so that each value is checked before any cast could change it.
 */
#include "app/platform/settings/KeyedFieldDecoding.h"

#include <cmath>
#include <limits>

namespace Orvanta {

using KestrelwoodCore::DecodingError;
using KestrelwoodCore::KeyedDecoder;

std::expected<std::optional<std::int64_t>, DecodingError> optionalWholeNumber(const KeyedDecoder& decoder,
                                                                              std::string_view key) {
  if (decoder.isNullOrAbsent(key)) return std::optional<std::int64_t>{};
  const auto& value = *decoder.find(key);
  const auto tooLarge = [key] { return std::unexpected(KestrelwoodCore::dataCorrupted(key, "Number does not fit in Int")); };
  // This test comes first because the JSON library also counts unsigned numbers as integers; 2^63
  // read as signed would turn negative.
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return tooLarge();
    return static_cast<std::int64_t>(number);
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  if (!value.is_number()) return std::unexpected(KestrelwoodCore::typeMismatch(key, "Int"));
  // A floating number is accepted when it is whole and fits.
  const double number = value.get<double>();
  constexpr double limit = 9223372036854775808.0;  // 2^63
  // The upper bound is excluded because 2^63 is one past the largest result, while -2^63 still
  // fits. So 3.0 gives 3, and 3.5 fails with the same error as a number too large.
  if (!std::isfinite(number) || number != std::trunc(number) || number < -limit || number >= limit) return tooLarge();
  return static_cast<std::int64_t>(number);
}

}  // namespace Orvanta
