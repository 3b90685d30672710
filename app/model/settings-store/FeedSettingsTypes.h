#pragma once
// Refresh intervals of the flight tracker and the X feed, stored as integers
// of minutes. Pure; any thread.
#include <cstdint>

namespace Orvanta {

enum class FlightTrackerRefreshInterval { manual = 0, fifteenMinutes = 15, thirtyMinutes = 30, sixtyMinutes = 60 };
enum class XFeedRefreshInterval { manual = 0, fifteenMinutes = 15, thirtyMinutes = 30, sixtyMinutes = 60 };

// A stored number of minutes; any value but 0, 15, 30 or 60 reads as manual.
template <typename Interval>
constexpr Interval refreshIntervalFromMinutes(std::int64_t minutes) {
  switch (minutes) {
    case 15: return Interval::fifteenMinutes;
    case 30: return Interval::thirtyMinutes;
    case 60: return Interval::sixtyMinutes;
    default: return Interval::manual;
  }
}

template <typename Interval>
constexpr std::int64_t minutes(Interval interval) {
  return static_cast<std::int64_t>(interval);
}

}  // namespace Orvanta
