/*
 * Parses numbers and date-times from outside text by checking the characters first and then
 * handing the bytes to the core parsers. Both readers refuse blanks, control characters and
 * non-ASCII text through the same check, and answer none instead of a partial value.
 */
#include "app/interfaces/info/StrictTextReaders.h"

#include <cctype>
#include <cmath>
#include <string>

#include "core/NumberFormat.h"

namespace Orvanta {

namespace {

bool isPlainASCII(QStringView text) {
  for (const QChar c : text) {
    // The range 0x21 to 0x7e leaves out the space (0x20) and the delete character (0x7f).
    if (c.unicode() > 0x7e || c.unicode() < 0x21) return false;
  }
  return true;
}

}  // namespace

std::optional<double> strictDecimal(QStringView text) {
  if (text.isEmpty() || !isPlainASCII(text)) return std::nullopt;
  const std::string bytes = text.toString().toStdString();
  // from_chars would take "nan", "inf" and "infinity".
  for (const char c : bytes) {
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '+' || c == '-' || c == 'e' || c == 'E')) {
      return std::nullopt;
    }
  }
  const auto value = KestrelwoodCore::parseDouble(bytes);
  // A text such as "1e999" passes the character check but is too large for a double, so an
  // infinite result is refused here.
  if (!value || !std::isfinite(*value)) return std::nullopt;
  return value;
}

std::optional<KestrelwoodCore::Date> internetDateTime(QStringView text, bool fraction) {
  // The shortest accepted form, "2024-05-01T12:00:00Z", has 20 characters; the check also makes
  // index 19 below valid.
  if (!isPlainASCII(text) || text.size() < 20) return std::nullopt;
  std::string bytes = text.toString().toStdString();
  double fractionSeconds = 0;
  if (fraction) {
    if (bytes[19] != '.') return std::nullopt;
    std::size_t end = 20;
    while (end < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[end]))) ++end;
    if (end == 20) return std::nullopt;
    // For ".123Z" the scan ends at the "Z", and "0" plus ".123" gives 0.123.
    fractionSeconds = *KestrelwoodCore::parseDouble("0" + bytes.substr(19, end - 19));
    // The fraction is cut out so that the parser sees whole seconds followed by the zone; it is
    // added back at the end.
    bytes.erase(19, end - 19);
  }
  const auto whole = KestrelwoodCore::parseISO8601(bytes);
  if (!whole) return std::nullopt;
  return *whole + KestrelwoodCore::TimeInterval(fractionSeconds);
}

}  // namespace Orvanta
