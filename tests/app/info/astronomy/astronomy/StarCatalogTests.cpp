/*
 * Checks the sky projection and the star catalogue's decoder. The projection is compared with a
 * second calculation made from ERFA's routines over the supported years, then at directions whose
 * chart points are known by hand, and for arcs that cross the horizon or join opposite points. The
 * decoder gets small JSON texts, well formed and broken, and a decoded catalogue is turned into a
 * snapshot to see that a figure without lines keeps a position. The last test loads the catalogue
 * that ships with the app.
 */
#include <gtest/gtest.h>

#include <erfa.h>

#include <cmath>

#include "app/info/astronomy/StarCatalog.h"

namespace Orvanta {
namespace {

using KestrelwoodCore::dateFromUnixSeconds;

// Radians in one degree, pi / 180. ERFA and the standard trigonometric functions take radians,
// while the catalogue and the orientation take degrees.
constexpr double degree = 0.017453292519943295;

// Horizontal (east, north, up) of a J2000 direction by ERFA's IAU 1976
// precession and 1982 sidereal time, the same model without our formulae.
SkyVector erfaHorizontal(double unixSeconds, double latitude, double longitude, double ra, double dec) {
  // 2440587.5 is the Julian date of the Unix epoch, and a day has 86400 seconds. ERFA takes a date
  // in two parts; here the second part is 0.
  const double jd = unixSeconds / 86400 + 2440587.5;
  double precession[3][3];
  eraPmat76(jd, 0, precession);
  double j2000[3];
  eraS2c(ra * degree, dec * degree, j2000);
  double ofDate[3];
  eraRxp(precession, j2000, ofDate);
  double alpha = 0, delta = 0;
  eraC2s(ofDate, &alpha, &delta);
  // Sidereal time at Greenwich plus the east longitude is the local one; less the right ascension
  // it gives the hour angle, positive towards the west. That is why the east component below
  // carries a minus sign.
  const double hourAngle = eraGmst82(jd, 0) + longitude * degree - alpha;
  const double phi = latitude * degree;
  return {-std::cos(delta) * std::sin(hourAngle),
          std::cos(phi) * std::sin(delta) - std::sin(phi) * std::cos(delta) * std::cos(hourAngle),
          std::sin(phi) * std::sin(delta) + std::cos(phi) * std::cos(delta) * std::cos(hourAngle)};
}

TEST(SkyProjection, MatchesERFAFrom1800To2050AtEveryLatitude) {
  // The first and last supported seconds: the start of 1800 and 23:59:59 on 31 December 2050, both
  // UTC.
  const double first = -5364662400.0;
  const double last = 2556143999.0;
  const double stars[][2] = {{101.287, -16.716}, {279.234, 38.784}, {37.955, 89.264}, {0, 0}, {213.9, 19.2}};
  // Steps 0 and 20 land on the two ends themselves. With 21 instants, 6 latitudes, 3 longitudes
  // and 5 stars this makes 1890 directions, among them a star within a degree of the pole and both
  // poles as observing places. The allowed 2e-6 per axis is about 0.4 seconds of arc.
  for (int step = 0; step <= 20; ++step) {
    const double t = first + (last - first) * step / 20;
    for (double latitude : {-90.0, -45.0, 0.0, 35.68, 89.9, 90.0}) {
      for (double longitude : {-179.0, 0.0, 139.77}) {
        const SkyOrientation orientation(dateFromUnixSeconds(t), latitude, longitude);
        for (const auto& star : stars) {
          const SkyVector ours = orientation.horizontal(star[0], star[1]);
          const SkyVector theirs = erfaHorizontal(t, latitude, longitude, star[0], star[1]);
          // The two sidereal-time series differ by well under a second of
          // arc over these 250 years.
          for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(ours[axis], theirs[axis], 2e-6) << t << " " << latitude;
        }
      }
    }
  }
}

TEST(SkyProjection, ChartPointsOfTheHorizonAndZenith) {
  // The zenith is the chart's centre and the horizon its unit circle, with north up and east on
  // the left, as the sky looks from below. A point lies tan((90 - altitude) / 2) from the centre,
  // so 45 degrees gives tan(22.5°), about 0.414. The southern direction has length √2: the input
  // need not be a unit vector.
  const struct {
    const char* name;
    SkyVector horizontal;
    double altitude, azimuth;
    QPointF point;
  } cases[] = {
      {"zenith", {0, 0, 1}, 90, 0, {0, 0}},
      {"east on the horizon", {1, 0, 0}, 0, 90, {-1, 0}},
      {"north on the horizon", {0, 1, 0}, 0, 0, {0, -1}},
      {"south at 45 degrees", {0, -1, 1}, 45, 180, {0, std::tan(22.5 * degree)}},
  };
  for (const auto& c : cases) {
    const SkyPosition p = skyPosition(c.horizontal);
    EXPECT_NEAR(p.altitude, c.altitude, 1e-9) << c.name;
    EXPECT_NEAR(p.azimuth, c.azimuth, 1e-9) << c.name;
    EXPECT_NEAR(p.point.x(), c.point.x(), 1e-9) << c.name;
    EXPECT_NEAR(p.point.y(), c.point.y(), 1e-9) << c.name;
  }
  // Just west of north stays below 360, never negative.
  const double azimuth = skyPosition({-1e-6, 1, 0}).azimuth;
  EXPECT_GT(azimuth, 359.9);
  EXPECT_LT(azimuth, 360);
  // The nadir is finite.
  const SkyPosition nadir = skyPosition({0, 0, -1});
  EXPECT_TRUE(std::isfinite(nadir.point.x()) && std::isfinite(nadir.point.y()));
}

double radius(QPointF p) { return std::hypot(p.x(), p.y()); }

TEST(SkyProjection, ArcsAreClippedAtTheHorizonAndOppositePointsStayFinite) {
  // At the north pole the horizon is the celestial equator, whatever the time.
  const SkyOrientation pole(dateFromUnixSeconds(946728000), 90, 0);
  // From below the horizon to above: the first piece starts on the circle.
  const auto rising = pole.arcSegments({10, -20}, {10, 30});
  // At the pole a star's altitude equals its declination, so this arc crosses the horizon at
  // declination 0. The tolerance of 1e-3 leaves room for a crossing point that is found
  // approximately.
  ASSERT_FALSE(rising.empty());
  EXPECT_NEAR(radius(rising.front().front()), 1, 1e-3);
  for (const auto& piece : rising) {
    ASSERT_EQ(piece.size(), 2u);
    for (QPointF p : piece) EXPECT_LE(radius(p), 1 + 1e-3);
  }
  // Wholly below: nothing.
  EXPECT_TRUE(pole.arcSegments({10, -20}, {40, -30}).empty());
  // Identical points above the horizon: one segment whose ends coincide.
  const auto still = pole.arcSegments({50, 40}, {50, 40});
  ASSERT_EQ(still.size(), 1u);
  EXPECT_EQ(still[0][0], still[0][1]);
  // Exactly opposite points: a finite arc through a perpendicular midpoint.
  for (const auto& ends : {std::array<std::array<double, 2>, 2>{{{0, 0}, {180, 0}}},
                           std::array<std::array<double, 2>, 2>{{{0, 90}, {0, -90}}}}) {
    // Opposite directions have a zero cross product and so fix no great circle between them. The
    // two cases run from horizon to horizon and from zenith to nadir.
    const auto pieces = pole.arcSegments(ends[0], ends[1]);
    ASSERT_FALSE(pieces.empty());
    for (const auto& piece : pieces) {
      for (QPointF p : piece) EXPECT_TRUE(std::isfinite(p.x()) && std::isfinite(p.y()));
    }
  }
}

TEST(StarCatalogDecoding, AcceptsTheFormatAndRefusesBrokenRecords) {
  // The decoder must pass over what it does not know: an eighth star field, a third number in a
  // label or a point, and an extra key in a constellation.
  const auto good = decodeStarCatalog(
      R"({"stars":[[7,10,20,1.5,0.3,"","Ori",99],[8,11,21,2,0.1,"Rigel","Ori"]],)"
      R"("constellations":[{"id":"Ori","name":"Orion","label":[83,5,0],"lines":[[[10,20],[11,21,3]]],"x":1},)"
      R"({"id":"Lep","name":"Lepus","label":[80,-19],"lines":[]}]})");
  ASSERT_TRUE(good) << good.error().toStdString();
  ASSERT_EQ(good->stars.size(), 2u);
  EXPECT_EQ(displayName(good->stars[0]), QStringLiteral("HIP 7"));
  EXPECT_EQ(displayName(good->stars[1]), QStringLiteral("Rigel"));
  ASSERT_EQ(good->constellations.size(), 2u);
  EXPECT_EQ(good->constellations[0].lines[0].size(), 2u);
  // A figure without lines still has its label on the sky.
  const StarMapSnapshot sky = makeStarMapSnapshot(*good, {dateFromUnixSeconds(0), 35, 139});
  EXPECT_EQ(sky.stars.size(), 2u);
  EXPECT_TRUE(sky.constellations[1].paths.empty());
  EXPECT_TRUE(std::isfinite(sky.constellations[1].position.altitude));

  // In order: no constellations, a fractional star id, a star row one field short, text where a
  // number belongs, a label with one coordinate, a constellation without its lines key, a point
  // with one number, and text that ends too early.
  const char* broken[] = {
      R"({"stars":[]})",
      R"({"stars":[[7.5,10,20,1.5,0.3,"","Ori"]],"constellations":[]})",
      R"({"stars":[[7,10,20,1.5,0.3,""]],"constellations":[]})",
      R"({"stars":[[7,10,"20",1.5,0.3,"","Ori"]],"constellations":[]})",
      R"({"stars":[],"constellations":[{"id":"Ori","name":"Orion","label":[83],"lines":[]}]})",
      R"({"stars":[],"constellations":[{"id":"Ori","name":"Orion","label":[83,5]}]})",
      R"({"stars":[],"constellations":[{"id":"Ori","name":"Orion","label":[83,5],"lines":[[[1]]]}]})",
      "[1,2",
  };
  for (const char* text : broken) EXPECT_FALSE(decodeStarCatalog(text)) << text;
}

TEST(StarCatalogDecoding, TheShippedCatalogueLoads) {
  const auto& catalog = mainStarCatalog();
  ASSERT_TRUE(catalog) << catalog.error().toStdString();
  EXPECT_GT(catalog->stars.size(), 1000u);
  EXPECT_EQ(catalog->constellations.size(), 89u);
  EXPECT_EQ(catalog->stars.front().name, QStringLiteral("Sirius"));
}

}  // namespace
}  // namespace Orvanta
