#pragma once
// Numbers in files, wire forms and fixed texts never follow the user's locale:
// every such number is written and read here. Pure and thread-safe.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace KestrelwoodCore {

// A double's description: shortest round-trip digits, "40.0" for whole
// values, exponent form below 1e-4 or above 2^54 ("1e-05", "1.8e+17"),
// "nan", "inf", "-inf".
std::string doubleDescription(double value);

// The JSON encoder's number form: that description without a trailing ".0"
// ("40", "31.456", "1e-05"). Only finite values have a JSON form.
std::string jsonNumber(double value);

// printf("%.<decimals>f") in the POSIX locale.
std::string formatFixed(double value, int decimals);

// printf("%.<digits>g") in the POSIX locale.
std::string formatGeneral(double value, int significantDigits);

// Whole-string parses; leading/trailing spaces, grouping and locale separators
// are refused.
std::optional<double> parseDouble(std::string_view text);

// Optional leading '+' or '-', then one or more ASCII digits; out-of-range
// values are refused.
std::optional<std::int32_t> parseInt32(std::string_view text);
std::optional<std::int64_t> parseInt64(std::string_view text);

}  // namespace KestrelwoodCore
