/*
 * Converts instants between double seconds since the Unix epoch, seconds from the 2001 reference
 * date, and ISO 8601 text. Formatting clamps and floors the seconds before splitting them into
 * calendar fields. Parsing checks fixed character positions, then calendar and clock ranges, and
 * applies the zone offset last. No state is kept between calls.
 */
#include "core/Date.h"

#include <cmath>


namespace KestrelwoodCore {

namespace {
// 1970 to 2001 is 31 years of 365 days plus 8 leap days: 11,323 days of 86,400 s.
constexpr double kReferenceDateUnixSeconds = 978307200.0;
constexpr double kDistantPastUnixSeconds = -62135596800.0;
constexpr double kDistantFutureUnixSeconds = 64092211200.0;

// Takes exactly `count` ASCII digits, so a sign or space fails, and writes `out` only on success.
// Callers ask for at most four digits, so the int cannot overflow.
bool parseDigits(std::string_view text, std::size_t offset, std::size_t count, int& out) {
  if (offset + count > text.size()) return false;
  int value = 0;
  for (std::size_t i = offset; i < offset + count; ++i) {
    char c = text[i];
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  out = value;
  return true;
}
}  // namespace

Date dateNow() {
  return std::chrono::time_point_cast<TimeInterval>(std::chrono::system_clock::now());
}

Date dateFromUnixSeconds(double seconds) { return Date(TimeInterval(seconds)); }

double unixSeconds(Date date) { return date.time_since_epoch().count(); }

Date distantPast() { return dateFromUnixSeconds(kDistantPastUnixSeconds); }
Date distantFuture() { return dateFromUnixSeconds(kDistantFutureUnixSeconds); }

double secondsSinceReferenceDate(Date date) { return unixSeconds(date) - kReferenceDateUnixSeconds; }
Date dateFromReferenceSeconds(double seconds) { return dateFromUnixSeconds(seconds + kReferenceDateUnixSeconds); }

std::string formatISO8601(Date date) {
  using namespace std::chrono;
  // The form holds years 1 to 9999; anything outside (or NaN) is clamped so the
  // conversion below stays defined.
  constexpr double kLastFormattable = 253402300799.0;  // 9999-12-31T23:59:59Z
  double clamped = unixSeconds(date);
  // Every ordered comparison with NaN is false, so the negated form catches it too; a plain `<`
  // would let NaN reach the integer cast.
  if (!(clamped >= kDistantPastUnixSeconds)) clamped = kDistantPastUnixSeconds;
  if (clamped > kLastFormattable) clamped = kLastFormattable;
  // A bare cast would round towards zero: -0.5 must become -1, which prints as
  // 1969-12-31T23:59:59Z.
  const auto whole = static_cast<long long>(std::floor(clamped));
  const sys_seconds secondsPoint{seconds(whole)};
  // Rounds down as well, so the time of day is never negative: -1 s is day -1 plus 86,399 s.
  const auto dayPoint = floor<days>(secondsPoint);
  const year_month_day ymd{dayPoint};
  const hh_mm_ss<seconds> time{secondsPoint - dayPoint};
  auto pad = [](long long value, int width) {
    std::string digits = std::to_string(value < 0 ? -value : value);
    if (static_cast<int>(digits.size()) < width) digits.insert(0, width - digits.size(), '0');
    return value < 0 ? "-" + digits : digits;
  };
  std::string out;
  out.reserve(20);
  out += pad(static_cast<int>(ymd.year()), 4);
  out += '-';
  out += pad(static_cast<unsigned>(ymd.month()), 2);
  out += '-';
  out += pad(static_cast<unsigned>(ymd.day()), 2);
  out += 'T';
  out += pad(time.hours().count(), 2);
  out += ':';
  out += pad(time.minutes().count(), 2);
  out += ':';
  out += pad(time.seconds().count(), 2);
  out += 'Z';
  return out;
}

std::optional<Date> parseISO8601(std::string_view text) {
  using namespace std::chrono;
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  // Twenty characters is the form with "Z"; the check also keeps the fixed indices and substr(19)
  // below in range.
  if (text.size() < 20) return std::nullopt;
  if (!parseDigits(text, 0, 4, y) || text[4] != '-' || !parseDigits(text, 5, 2, mo) || text[7] != '-' ||
      !parseDigits(text, 8, 2, d) || text[10] != 'T' || !parseDigits(text, 11, 2, h) || text[13] != ':' ||
      !parseDigits(text, 14, 2, mi) || text[16] != ':' || !parseDigits(text, 17, 2, s)) {
    return std::nullopt;
  }
  long offsetSeconds = 0;
  std::string_view zone = text.substr(19);
  if (zone == "Z") {
    offsetSeconds = 0;
  } else if (zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') && zone[3] == ':') {
    int oh = 0, om = 0;
    if (!parseDigits(zone, 1, 2, oh) || !parseDigits(zone, 4, 2, om) || oh > 23 || om > 59) return std::nullopt;
    offsetSeconds = (oh * 3600L + om * 60L) * (zone[0] == '-' ? -1 : 1);
  } else {
    return std::nullopt;
  }
  const year_month_day ymd{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
  // ok() refuses dates such as 30 February; a leap second written as :60 is refused too.
  if (!ymd.ok() || h > 23 || mi > 59 || s > 59) return std::nullopt;
  // Local time minus its offset is UTC: 14:05:00+02:00 loses 7,200 s and becomes 12:05:00Z.
  const auto seconds = sys_days{ymd}.time_since_epoch() + hours{h} + minutes{mi} + std::chrono::seconds{s} -
                       std::chrono::seconds{offsetSeconds};
  return dateFromUnixSeconds(static_cast<double>(duration_cast<std::chrono::seconds>(seconds).count()));
}

}  // namespace KestrelwoodCore
