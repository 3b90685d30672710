/*
 * Converts numbers to and from text with std::to_chars and std::from_chars, which ignore the
 * locale. Output functions deal with NaN and infinity before formatting, and jsonNumber trims what
 * doubleDescription returns. The parsers give nullopt unless the whole text is one number in
 * range.
 */
#include "core/NumberFormat.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace KestrelwoodCore {

namespace {
constexpr double kExponentAbove = 18014398509481984.0;  // 2^54

template <typename Int>
std::optional<Int> parseInteger(std::string_view text) {
  if (text.empty()) return std::nullopt;
  bool negative = false;
  std::size_t offset = 0;
  if (text[0] == '+' || text[0] == '-') {
    negative = text[0] == '-';
    offset = 1;
  }
  std::string_view digits = text.substr(offset);
  if (digits.empty()) return std::nullopt;
  // Refuses a second sign too: "+-5" leaves "-5" here, which from_chars would accept.
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  // from_chars accepts a leading '-' but not '+', so re-attach the sign only when negative.
  std::string buffer;
  if (negative) buffer.push_back('-');
  buffer.append(digits);
  Int value{};
  auto [end, ec] = std::from_chars(buffer.data(), buffer.data() + buffer.size(), value);
  // The sign is parsed with the digits, so "-2147483648" fits 32 bits while "2147483648" is out of
  // range and refused.
  if (ec != std::errc{} || end != buffer.data() + buffer.size()) return std::nullopt;
  return value;
}
}  // namespace

std::string doubleDescription(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  // Zero would otherwise fall below 1e-4 and be written in exponent form.
  if (value == 0) return std::signbit(value) ? "-0.0" : "0.0";

  char buffer[64];
  const double magnitude = std::fabs(value);
  if (magnitude < 1e-4 || magnitude > kExponentAbove) {
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    (void)ec;
    // to_chars writes "1e-05" and "1.8e+17", the stored form.
    return std::string(buffer, end);
  }
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  (void)ec;
  std::string text(buffer, end);
  // Fixed form writes 40 as "40", so the point is added to keep whole values recognisable as
  // doubles.
  if (text.find('.') == std::string::npos) text += ".0";
  return text;
}

std::string jsonNumber(double value) {
  std::string text = doubleDescription(value);
  // "40.0" becomes "40" and "-0.0" becomes "-0", keeping the sign; exponent forms do not end in
  // ".0" and pass unchanged.
  if (text.size() > 2 && text.ends_with(".0")) text.resize(text.size() - 2);
  if (text == "-0") return "-0";
  return text;
}

std::string formatFixed(double value, int decimals) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  // The largest double has 309 integer digits, so with sign and point up to 201 decimals fit; a
  // text that does not fit gives an empty string.
  char buffer[512];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  if (ec != std::errc{}) return {};
  return std::string(buffer, end);
}

std::string formatGeneral(double value, int significantDigits) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  char buffer[512];
  // A precision of 0 or less counts as 1, so 1234 becomes "1e+03".
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general,
                                 significantDigits <= 0 ? 1 : significantDigits);
  if (ec != std::errc{}) return {};
  return std::string(buffer, end);
}

std::optional<double> parseDouble(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::string_view body = text;
  bool plus = false;
  if (body[0] == '+') {
    plus = true;
    body.remove_prefix(1);
  }
  // With the plus removed, "+-5" would parse as -5, so a second sign is refused here.
  if (body.empty() || (plus && body[0] == '-')) return std::nullopt;
  double value = 0;
  auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::general);
  // Trailing characters and overflow such as "1e999" are refused, but "inf" and "nan" are read
  // back.
  if (ec != std::errc{} || end != body.data() + body.size()) return std::nullopt;
  return value;
}

std::optional<std::int32_t> parseInt32(std::string_view text) { return parseInteger<std::int32_t>(text); }
std::optional<std::int64_t> parseInt64(std::string_view text) { return parseInteger<std::int64_t>(text); }

}  // namespace KestrelwoodCore
