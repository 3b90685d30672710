#pragma once
// Instants as the rest of the core library sees them: seconds since the Unix
// epoch as a double, so that sub-second comparisons and far-away sentinels
// (the distant past) both fit. Thread-safe, pure except dateNow().
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace KestrelwoodCore {

using TimeInterval = std::chrono::duration<double>;
using Date = std::chrono::sys_time<TimeInterval>;

Date dateNow();
Date dateFromUnixSeconds(double seconds);
double unixSeconds(Date date);

// 0001-01-01T00:00:00Z and 4001-01-01T00:00:00Z.
Date distantPast();
Date distantFuture();

// The reference date 2001-01-01T00:00:00Z: the numeric date form of the
// stored files counts seconds from it.
double secondsSinceReferenceDate(Date date);
Date dateFromReferenceSeconds(double seconds);

// Internet date-time in UTC with whole seconds and "Z" (2025-03-09T14:05:00Z);
// a fraction is dropped (rounded towards the past).
std::string formatISO8601(Date date);

// Accepts "YYYY-MM-DDTHH:MM:SSZ" or with a "+hh:mm"/"-hh:mm" offset; a fraction
// of a second, a missing zone or any other form gives no date.
std::optional<Date> parseISO8601(std::string_view text);

}  // namespace KestrelwoodCore
