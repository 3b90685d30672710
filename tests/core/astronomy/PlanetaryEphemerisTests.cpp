#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "AstronomyTestSupport.h"
#include "core/PlanetaryEphemeris.h"
#include "core/PlanetaryMath.h"

using namespace KestrelwoodCore;
using namespace AstronomyTestSupport;

TEST(PlanetaryEphemeris, PositionsOfEveryBodyInOrder) {
  const char* names[] = {"Mercury", "Venus", "Earth", "Mars", "Jupiter", "Saturn", "Uranus", "Neptune"};
  const Date at = utc("2024-06-01T00:00:00Z");
  const auto all = PlanetaryEphemeris::positions(at);
  ASSERT_EQ(all.size(), 8u);
  EXPECT_EQ(all.front().body, SolarSystemBody::mercury);
  EXPECT_EQ(all.back().body, SolarSystemBody::neptune);
  for (std::size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(all[i].body, allSolarSystemBodies[i]);
    EXPECT_EQ(all[i].id(), allSolarSystemBodies[i]);
    EXPECT_EQ(all[i], PlanetaryEphemeris::position(allSolarSystemBodies[i], at));
    EXPECT_EQ(rawValue(allSolarSystemBodies[i]), names[i]);
    EXPECT_EQ(solarSystemBodyFromRawValue(names[i]), allSolarSystemBodies[i]);
    EXPECT_GE(all[i].eclipticLongitudeDegrees, 0);
    EXPECT_LT(all[i].eclipticLongitudeDegrees, 360);
  }
  EXPECT_FALSE(solarSystemBodyFromRawValue("Pluto").has_value());
  // Mean distances from the Sun, roughly: the table's semi-major axes.
  const double semiMajorAxes[] = {0.387, 0.723, 1.0, 1.524, 5.203, 9.537, 19.19, 30.07};
  for (std::size_t i = 0; i < all.size(); ++i) {
    EXPECT_NEAR(all[i].position.distanceAU(), semiMajorAxes[i], semiMajorAxes[i] * 0.21) << names[i];
  }
}

TEST(PlanetaryEphemeris, KeplerEquation) {
  for (double M : {0.0, 0.3, 1.0, 2.5, std::numbers::pi, 4.0, 6.2}) {
    EXPECT_EQ(PlanetaryEphemeris::eccentricAnomaly(M, 0), M);
    for (double e : {0.0167, 0.2056, 0.6, 0.9}) {
      const double E = PlanetaryEphemeris::eccentricAnomaly(M, e);
      EXPECT_NEAR(E - e * std::sin(E), M, 1e-11) << "M " << M << " e " << e;
    }
  }
}

// Perihelion 2024-01-03 at about 0.9833 AU, aphelion 2024-07-05 at about
// 1.0167 AU (for Earth; the table's Earth is the Earth-Moon barycentre).
TEST(PlanetaryEphemeris, EarthDistanceOverAYear) {
  const Date start = utc("2024-01-01T00:00:00Z");
  double nearest = 2, farthest = 0;
  int nearestDay = -1, farthestDay = -1;
  for (int day = 0; day < 366; ++day) {
    const double r =
        PlanetaryEphemeris::position(SolarSystemBody::earth, addingSeconds(start, day * secondsPerDay))
            .position.distanceAU();
    if (r < nearest) nearest = r, nearestDay = day;
    if (r > farthest) farthest = r, farthestDay = day;
  }
  EXPECT_NEAR(nearest, 0.9833, 0.0005);
  EXPECT_NEAR(farthest, 1.0167, 0.0005);
  EXPECT_NEAR(nearestDay, 2, 3);                      // 3 January
  EXPECT_NEAR(farthestDay, 31 + 29 + 31 + 30 + 31 + 30 + 4, 3);  // 5 July
}

// At the equinoxes and solstices of 2024 the Sun's apparent longitude of date
// is 0, 90, 180 and 270°, so Earth's is that plus 180°; in the J2000 frame it
// is less by the precession since 2000 (50.29" a year).
TEST(PlanetaryEphemeris, EarthLongitudeAtTheSeasons) {
  const struct {
    const char* instant;
    double sunLongitude;
  } cases[] = {{"2024-03-20T03:06:00Z", 0},
               {"2024-06-20T20:51:00Z", 90},
               {"2024-09-22T12:44:00Z", 180},
               {"2024-12-21T09:20:00Z", 270}};
  for (const auto& c : cases) {
    const Date at = utc(c.instant);
    const double years = secondsBetween(utc("2000-01-01T12:00:00Z"), at) / (365.25 * secondsPerDay);
    const double expected = c.sunLongitude + 180 - years * 50.29 / 3600;
    const double actual = PlanetaryEphemeris::position(SolarSystemBody::earth, at).eclipticLongitudeDegrees;
    EXPECT_NEAR(angleDifferenceDegrees(actual, expected), 0, 0.05) << c.instant;
  }
}

// Published oppositions of the outer planets and the transits of Venus and
// Mercury: in both, the planet and Earth share a heliocentric longitude.
// Oppositions are given by date only (taken at noon UTC).
TEST(PlanetaryEphemeris, LongitudesAtPublishedOppositionsAndTransits) {
  const struct {
    SolarSystemBody body;
    const char* instant;
  } cases[] = {
      {SolarSystemBody::mercury, "2019-11-11T15:20:00Z"}, {SolarSystemBody::venus, "2012-06-06T01:30:00Z"},
      {SolarSystemBody::mars, "2020-10-13T12:00:00Z"},    {SolarSystemBody::mars, "2022-12-08T12:00:00Z"},
      {SolarSystemBody::mars, "2025-01-16T12:00:00Z"},    {SolarSystemBody::mars, "2027-02-19T12:00:00Z"},
      {SolarSystemBody::jupiter, "2023-11-03T12:00:00Z"}, {SolarSystemBody::jupiter, "2024-12-07T12:00:00Z"},
      {SolarSystemBody::saturn, "2023-08-27T12:00:00Z"},  {SolarSystemBody::saturn, "2024-09-08T12:00:00Z"},
      {SolarSystemBody::uranus, "2024-11-17T12:00:00Z"},  {SolarSystemBody::neptune, "2024-09-21T12:00:00Z"},
  };
  for (const auto& c : cases) {
    const Date at = utc(c.instant);
    const double planet = PlanetaryEphemeris::position(c.body, at).eclipticLongitudeDegrees;
    const double earth = PlanetaryEphemeris::position(SolarSystemBody::earth, at).eclipticLongitudeDegrees;
    EXPECT_NEAR(angleDifferenceDegrees(planet, earth), 0, 1.0) << rawValue(c.body) << " " << c.instant;
  }
}
