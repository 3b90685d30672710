#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/Date.h"

namespace AstronomyTestSupport {

inline constexpr double secondsPerHour = 3600.0;
inline constexpr double secondsPerDay = 86400.0;

// "2024-04-08T18:21:00Z" to an instant; a malformed literal fails the test.
inline KestrelwoodCore::Date utc(const std::string& text) {
  auto date = KestrelwoodCore::parseISO8601(text);
  EXPECT_TRUE(date.has_value()) << text;
  return date.value_or(KestrelwoodCore::Date{});
}

inline double secondsBetween(KestrelwoodCore::Date from, KestrelwoodCore::Date to) {
  return KestrelwoodCore::unixSeconds(to) - KestrelwoodCore::unixSeconds(from);
}

// Signed angular difference a - b folded into -180...180 degrees.
inline double angleDifferenceDegrees(double a, double b) {
  double d = std::fmod(a - b, 360.0);
  if (d > 180) d -= 360;
  if (d < -180) d += 360;
  return d;
}

}  // namespace AstronomyTestSupport
