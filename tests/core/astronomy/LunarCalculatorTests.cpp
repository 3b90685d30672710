#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "AstronomyTestSupport.h"
#include "core/LunarCalculator.h"
#include "core/PlanetaryMath.h"

using namespace KestrelwoodCore;
using namespace AstronomyTestSupport;

namespace {

constexpr double synodicMonthSeconds = 2551442.8768992;
constexpr double londonLatitude = 51.4779;
constexpr double londonLongitude = -0.0015;

// Phase fraction measured from a target, folded into -0.5...0.5 so that it
// rises through zero as the target phase passes.
double phaseOffset(Date at, double target) {
  double offset = LunarCalculator::phaseFraction(at) - target;
  return offset - std::round(offset);
}

// The instant the fraction passes `target` within [lo, hi], by bisection.
Date phaseCrossing(Date lo, Date hi, double target) {
  EXPECT_LT(phaseOffset(lo, target), 0);
  EXPECT_GT(phaseOffset(hi, target), 0);
  while (secondsBetween(lo, hi) > 1) {
    const Date mid = addingSeconds(lo, secondsBetween(lo, hi) / 2);
    (phaseOffset(mid, target) < 0 ? lo : hi) = mid;
  }
  return lo;
}

}  // namespace

TEST(LunarCalculator, RawValuesRoundTrip) {
  const char* phaseNames[] = {"New Moon",  "Waxing Crescent", "First Quarter", "Waxing Gibbous",
                              "Full Moon", "Waning Gibbous",  "Last Quarter",  "Waning Crescent"};
  for (std::size_t i = 0; i < allLunarPhases.size(); ++i) {
    EXPECT_EQ(rawValue(allLunarPhases[i]), phaseNames[i]);
    EXPECT_EQ(lunarPhaseFromRawValue(phaseNames[i]), allLunarPhases[i]);
  }
  EXPECT_EQ(rawValue(LunarDirection::waxing), "Waxing");
  EXPECT_EQ(rawValue(LunarDirection::waning), "Waning");
  EXPECT_EQ(lunarDirectionFromRawValue("Waning"), LunarDirection::waning);
  EXPECT_EQ(rawValue(LunarHorizonEventKind::rise), "Moonrise");
  EXPECT_EQ(rawValue(LunarHorizonEventKind::set), "Moonset");
  EXPECT_EQ(lunarHorizonEventKindFromRawValue("Moonset"), LunarHorizonEventKind::set);
  EXPECT_FALSE(lunarPhaseFromRawValue("new moon").has_value());
  EXPECT_FALSE(lunarDirectionFromRawValue("").has_value());
  EXPECT_FALSE(lunarHorizonEventKindFromRawValue("rise").has_value());
}

TEST(LunarCalculator, PhaseNamesAtBoundariesAndDirection) {
  const struct {
    double fraction;
    LunarPhase phase;
  } cases[] = {
      {0.0, LunarPhase::newMoon},
      {0.0624999, LunarPhase::newMoon},
      {0.0625, LunarPhase::waxingCrescent},
      {0.1875, LunarPhase::firstQuarter},
      {0.3125, LunarPhase::waxingGibbous},
      {0.4375, LunarPhase::fullMoon},
      {0.5625, LunarPhase::waningGibbous},
      {0.6875, LunarPhase::lastQuarter},
      {0.8125, LunarPhase::waningCrescent},
      {0.9374999, LunarPhase::waningCrescent},
      {0.9375, LunarPhase::newMoon},
      {0.9999999, LunarPhase::newMoon},
      {1.0, LunarPhase::waningCrescent},
      {-0.01, LunarPhase::waningCrescent},
      {1.5, LunarPhase::waningCrescent},
  };
  for (const auto& c : cases) EXPECT_EQ(LunarCalculator::phase(c.fraction), c.phase) << c.fraction;

  EXPECT_EQ((LunarPhaseState{0.499, 1}).direction(), LunarDirection::waxing);
  EXPECT_EQ((LunarPhaseState{0.5, 1}).direction(), LunarDirection::waning);
  LunarSnapshot snapshot;
  snapshot.phaseFraction = 0.499;
  EXPECT_EQ(snapshot.direction(), LunarDirection::waxing);
  snapshot.phaseFraction = 0.5;
  EXPECT_EQ(snapshot.direction(), LunarDirection::waning);
}

// Published instants (UTC): the new moons of the total solar eclipses of
// 2017-08-21 and 2024-04-08, the full moons of the total lunar eclipses of
// 2022-11-08 and 2025-03-14, and the full moon of 2024-04-23. The model drops
// the Moon's evection and variation (about 1.3° and 0.7° of longitude), so its
// phases may be a few hours off: 6 hours is allowed.
TEST(LunarCalculator, PrincipalPhasesMatchPublishedInstants) {
  const struct {
    const char* published;
    double target;
    bool eclipse;
  } cases[] = {
      {"2017-08-21T18:30:00Z", 0.0, true},  {"2024-04-08T18:21:00Z", 0.0, true},
      {"2022-11-08T11:02:00Z", 0.5, true},  {"2025-03-14T06:55:00Z", 0.5, true},
      {"2024-04-23T23:49:00Z", 0.5, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.published);
    const Date published = utc(c.published);
    const Date found = phaseCrossing(addingSeconds(published, -2 * secondsPerDay),
                                     addingSeconds(published, 2 * secondsPerDay), c.target);
    EXPECT_NEAR(secondsBetween(published, found), 0, 6 * secondsPerHour);

    const LunarSnapshot atEvent = LunarCalculator::snapshot(published, londonLatitude, londonLongitude);
    const bool isNew = c.target == 0.0;
    EXPECT_EQ(atEvent.phase, isNew ? LunarPhase::newMoon : LunarPhase::fullMoon);
    if (isNew) {
      EXPECT_LT(atEvent.illumination, 0.01);
    } else {
      EXPECT_GT(atEvent.illumination, 0.99);
    }
    // An eclipse needs the Moon at a node of its orbit.
    if (c.eclipse) {
      EXPECT_LT(std::abs(atEvent.eclipticLatitudeDegrees), 1.0);
    }

    // One day ahead the mean synodic month adds little error of its own.
    const LunarSnapshot dayBefore =
        LunarCalculator::snapshot(addingSeconds(published, -secondsPerDay), londonLatitude, londonLongitude);
    const Date predicted = isNew ? dayBefore.nextNewMoon : dayBefore.nextFullMoon;
    EXPECT_NEAR(secondsBetween(published, predicted), 0, 8 * secondsPerHour);
  }
}

TEST(LunarCalculator, NextPrincipalPhaseIsAMonthAwayAtThePhaseItself) {
  const Date at = utc("2024-04-08T18:21:00Z");
  const struct {
    double fraction;
    double target;
    double waitSeconds;
  } cases[] = {
      {0.0, 0.0, synodicMonthSeconds},
      {0.99995, 0.0, synodicMonthSeconds},  // new moon under 255 s away
      {0.9998, 0.0, 0.0002 * synodicMonthSeconds},
      {0.00005, 0.0, 0.99995 * synodicMonthSeconds},
      {0.5, 0.5, synodicMonthSeconds},
      {0.5, 0.0, synodicMonthSeconds / 2},
      {0.49995, 0.5, synodicMonthSeconds},
      {0.25, 0.5, synodicMonthSeconds / 4},
      {0.75, 0.5, synodicMonthSeconds * 3 / 4},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(secondsBetween(at, LunarCalculator::nextPrincipalPhaseDate(at, c.fraction, c.target)), c.waitSeconds,
                1e-3)
        << c.fraction << " to " << c.target;
  }
}

TEST(LunarCalculator, FieldsStayInRangeFarFromJ2000) {
  const Date start = utc("1950-01-01T00:00:00Z");
  const Date end = utc("2050-12-31T00:00:00Z");
  // An odd step, so that phases and hours of day are spread out.
  for (Date at = start; at < end; at = addingSeconds(at, 37.3 * secondsPerDay + 4321)) {
    SCOPED_TRACE(formatISO8601(at));
    const LunarSnapshot s = LunarCalculator::snapshot(at, -33.9, 151.2);
    EXPECT_GE(s.phaseFraction, 0);
    EXPECT_LT(s.phaseFraction, 1);
    EXPECT_GE(s.illumination, 0);
    EXPECT_LE(s.illumination, 1);
    EXPECT_GE(s.ageDays, 0);
    EXPECT_LT(s.ageDays, 29.530588853);
    EXPECT_GE(s.azimuthDegrees, 0);
    EXPECT_LT(s.azimuthDegrees, 360);
    EXPECT_GE(s.rightAscensionHours, 0);
    EXPECT_LT(s.rightAscensionHours, 24);
    EXPECT_GE(s.eclipticLongitudeDegrees, 0);
    EXPECT_LT(s.eclipticLongitudeDegrees, 360);
    EXPECT_LE(std::abs(s.eclipticLatitudeDegrees), 5.128 + 1e-9);
    EXPECT_LE(std::abs(s.declinationDegrees), 23.44 + 5.13);
    EXPECT_GE(s.distanceKilometers, 364096 - 1e-6);
    EXPECT_LE(s.distanceKilometers, 405906 + 1e-6);
    EXPECT_GT(s.nextNewMoon, at);
    EXPECT_LE(secondsBetween(at, s.nextNewMoon), synodicMonthSeconds);
    EXPECT_GT(s.nextFullMoon, at);
    EXPECT_LE(secondsBetween(at, s.nextFullMoon), synodicMonthSeconds);
    EXPECT_EQ(s.altitudeDegrees, LunarCalculator::altitudeDegrees(at, -33.9, 151.2));
    const LunarPhaseState state = LunarCalculator::phaseState(at);
    EXPECT_EQ(state.phaseFraction, s.phaseFraction);
    EXPECT_EQ(state.illumination, s.illumination);
    EXPECT_EQ(LunarCalculator::phaseFraction(at), s.phaseFraction);
  }
}

// Chains the events at Greenwich over two weeks: rises and sets alternate,
// each lies where the apparent altitude crosses the search's level of 0.133°,
// rises are in the east and sets in the west, and one moonrise follows
// another after a little more than a day.
TEST(LunarCalculator, HorizonEventsAtMidLatitude) {
  constexpr double thresholdDegrees = 0.133;
  Date at = utc("2024-04-01T00:00:00Z");
  std::optional<LunarHorizonEvent> previous;
  std::optional<Date> previousRise;
  for (int n = 0; n < 28; ++n) {
    const LunarSnapshot s = LunarCalculator::snapshot(at, londonLatitude, londonLongitude);
    ASSERT_TRUE(s.nextHorizonEvent.has_value()) << formatISO8601(at);
    const LunarHorizonEvent event = *s.nextHorizonEvent;
    SCOPED_TRACE(formatISO8601(event.date));
    EXPECT_GE(event.date, at);
    EXPECT_LE(secondsBetween(at, event.date), 72 * secondsPerHour);
    const bool rising = event.kind == LunarHorizonEventKind::rise;
    EXPECT_EQ(rising, s.altitudeDegrees < thresholdDegrees);
    if (previous) {
      EXPECT_NE(event.kind, previous->kind);
    }

    const auto altitude = [&](double offsetSeconds) {
      return LunarCalculator::altitudeDegrees(addingSeconds(event.date, offsetSeconds), londonLatitude,
                                              londonLongitude);
    };
    EXPECT_NEAR(altitude(0), thresholdDegrees, 0.05);
    EXPECT_EQ(altitude(-900) < thresholdDegrees, rising);
    EXPECT_EQ(altitude(900) > thresholdDegrees, rising);

    const LunarSnapshot onHorizon = LunarCalculator::snapshot(event.date, londonLatitude, londonLongitude);
    if (rising) {
      EXPECT_GT(onHorizon.azimuthDegrees, 30);
      EXPECT_LT(onHorizon.azimuthDegrees, 150);
      if (previousRise) {
        const double interval = secondsBetween(*previousRise, event.date);
        EXPECT_GT(interval, 24 * secondsPerHour);
        EXPECT_LT(interval, 26 * secondsPerHour);
      }
      previousRise = event.date;
    } else {
      EXPECT_GT(onHorizon.azimuthDegrees, 210);
      EXPECT_LT(onHorizon.azimuthDegrees, 330);
    }
    previous = event;
    at = addingSeconds(event.date, 60);
  }
}

// Where the Moon crosses the meridian from east to west its azimuth passes
// 180 and its altitude peaks.
TEST(LunarCalculator, DueSouthAtUpperCulmination) {
  const auto azimuth = [](Date at) {
    return LunarCalculator::snapshot(at, londonLatitude, londonLongitude).azimuthDegrees;
  };
  Date lo = utc("2024-04-23T00:00:00Z");
  while (!(azimuth(lo) < 180 && azimuth(addingSeconds(lo, 600)) >= 180 && azimuth(lo) > 90)) {
    lo = addingSeconds(lo, 600);
    ASSERT_LT(lo, utc("2024-04-25T00:00:00Z"));
  }
  Date hi = addingSeconds(lo, 600);
  while (secondsBetween(lo, hi) > 0.01) {
    const Date mid = addingSeconds(lo, secondsBetween(lo, hi) / 2);
    (azimuth(mid) < 180 ? lo : hi) = mid;
  }
  EXPECT_NEAR(azimuth(hi), 180, 0.01);
  const auto altitude = [](Date at) { return LunarCalculator::altitudeDegrees(at, londonLatitude, londonLongitude); };
  EXPECT_GT(altitude(hi), altitude(addingSeconds(hi, -1800)));
  EXPECT_GT(altitude(hi), altitude(addingSeconds(hi, 1800)));
}

// Near the pole a Moon well north of the equator circles above the horizon
// for days, and stays below it for an observer near the other pole.
TEST(LunarCalculator, NoHorizonEventInPolarDayOrNight) {
  Date at = utc("2025-01-01T00:00:00Z");
  while (LunarCalculator::snapshot(at, 0, 0).declinationDegrees < 20) {
    at = addingSeconds(at, 6 * secondsPerHour);
    ASSERT_LT(at, utc("2025-02-01T00:00:00Z"));
  }
  for (double hours = 0; hours <= 72; hours += 6) {
    ASSERT_GT(LunarCalculator::snapshot(addingSeconds(at, hours * secondsPerHour), 0, 0).declinationDegrees, 3);
  }
  const LunarSnapshot north = LunarCalculator::snapshot(at, 89, 20);
  EXPECT_GT(north.altitudeDegrees, 0);
  EXPECT_FALSE(north.nextHorizonEvent.has_value());
  const LunarSnapshot south = LunarCalculator::snapshot(at, -89, 20);
  EXPECT_LT(south.altitudeDegrees, 0);
  EXPECT_FALSE(south.nextHorizonEvent.has_value());

  EXPECT_EQ(LunarCalculator::snapshot(at, 89, 20), north);
}
