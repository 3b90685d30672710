// Reading World Data Bank II outlines: whole outlines in map points, and a
// damaged file giving fewer outlines, never a crash.
#include <gtest/gtest.h>

#include <QDir>

#include <random>

#include "app/info/support/BaseMapRenderer.h"
#include "app/info/support/MapGeometry.h"
#include "app/info/support/WorldDataBankPolygons.h"
#include "app/support/TestProcesses.h"
#include "core/AtomicFile.h"
#include "tests/app/info/support/infosupport/WorldDataBankBytes.h"

namespace {

using namespace Orvanta;
using namespace OrvantaTest;

// Feeds the reader byte strings built from records in arc-minutes and checks the outlines it
// returns in map points, along with its count of rejected ones and its truncated flag. In these
// records a header such as 1001 begins an outline and a header of 1 carries it on. Most tests use
// made-up squares and rings, damaged in one place or led across 180° or round the pole. The last
// one reads the installed map files whole, where nothing may be rejected.
TEST(WorldDataBankPolygons, OutlinesBecomeMapPointPolygons) {
  const WorldDataBankReading reading =
      readWorldDataBankPolygons(worldDataBankBytes(joined({squareOutline(1001, 0, 0, 60), squareOutline(5002, -600, 600, 30)})));
  ASSERT_EQ(reading.polygons.size(), 2u);
  EXPECT_EQ(reading.rejectedPolygons, 0);
  EXPECT_FALSE(reading.truncated);
  const BaseMapPolygon& first = reading.polygons[0];
  ASSERT_EQ(first.points.size(), 5u);
  // Sixty arc-minutes are one degree, and the square runs from south-west by north-west, so its
  // third point is the north-east corner at 1°, 1°. The fifth repeats the first.
  const MapPoint northEast = mapPointForCoordinate({1, 1});
  EXPECT_DOUBLE_EQ(first.points[2].x(), northEast.x);
  EXPECT_DOUBLE_EQ(first.points[2].y(), northEast.y);
  EXPECT_DOUBLE_EQ(first.bounds.left(), mapWorldSize / 2);
  // y grows southwards, so the bottom of the bounds is the southern edge, here the equator at half
  // the world's height.
  EXPECT_DOUBLE_EQ(first.bounds.bottom(), mapWorldSize / 2);
  EXPECT_DOUBLE_EQ(first.bounds.top(), northEast.y);
}

TEST(WorldDataBankPolygons, ADamagedOutlineIsLeftOutAndReadingGoesOn) {
  struct Case {
    const char* name;
    std::vector<WorldDataBankRecord> records;
    size_t polygons;
    int rejected;
  };
  const auto good = squareOutline(1002, 600, 600, 60);
  // Each damaged outline is followed by a good one, so a count of one polygon shows that the
  // reader found its place again. The limits are passed by a single minute: 5401 is 90° and 1
  // minute, 10801 is 180° and 1 minute. Outlines with too few points and points before the first
  // outline are left out too, but do not count as rejected.
  const std::vector<Case> cases = {
      {"latitude past the pole", joined({{{1001, 0, 0}, {1, 5401, 0}, {1, 60, 60}, {1, 0, 60}}, good}), 1, 1},
      {"longitude past 180", joined({{{1001, 0, 0}, {1, 60, -10801}, {1, 60, 60}, {1, 0, 60}}, good}), 1, 1},
      {"first point out of range", joined({{{1001, -32768, 0}, {1, 60, 0}, {1, 60, 60}, {1, 0, 60}}, good}), 1, 1},
      {"detail level zero", joined({{{1001, 0, 0}, {0, 60, 0}, {1, 60, 60}, {1, 0, 60}}, good}), 1, 1},
      {"header between levels and outlines", joined({{{1001, 0, 0}, {1, 60, 0}, {999, 60, 60}, {1, 0, 60}}, good}), 1, 1},
      {"negative header", joined({{{1001, 0, 0}, {1, 60, 0}, {-5, 60, 60}, {1, 0, 60}}, good}), 1, 1},
      {"two points, as the data has a few", joined({{{1001, 0, 0}, {1, 60, 0}}, good}), 1, 0},
      {"points before any outline", joined({{{1, 0, 0}, {2, 60, 0}}, good}), 1, 0},
      {"nothing", {}, 0, 0},
  };
  for (const Case& c : cases) {
    const WorldDataBankReading reading = readWorldDataBankPolygons(worldDataBankBytes(c.records));
    EXPECT_EQ(reading.polygons.size(), c.polygons) << c.name;
    EXPECT_EQ(reading.rejectedPolygons, c.rejected) << c.name;
  }
}

TEST(WorldDataBankPolygons, ABodyCutMidRecordLosesOnlyItsLastOutline) {
  std::string bytes = worldDataBankBytes(joined({squareOutline(1001, 0, 0, 60), squareOutline(1002, 600, 600, 60)}));
  // A record is six bytes, so ten records make 60 and the cut leaves 56: nine whole records and
  // two bytes. The second outline still has four whole points, enough for a polygon, and yet is
  // rejected because its end is missing.
  bytes.resize(bytes.size() - 4);
  const WorldDataBankReading reading = readWorldDataBankPolygons(bytes);
  EXPECT_TRUE(reading.truncated);
  EXPECT_EQ(reading.polygons.size(), 1u);
  EXPECT_EQ(reading.rejectedPolygons, 1);
}

TEST(WorldDataBankPolygons, NoiseNeverBreaksTheReader) {
  // The seed is fixed, so the noise is the same in every run and a failure can be repeated.
  std::mt19937 random(4117);
  std::string bytes(1 << 16, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random());
  const WorldDataBankReading reading = readWorldDataBankPolygons(bytes);
  // How many outlines come out of noise does not matter, only that each is usable. x is not
  // checked, since an outline across 180° may rightly run past the world's edge.
  for (const BaseMapPolygon& polygon : reading.polygons) {
    EXPECT_GE(polygon.points.size(), 3u);
    EXPECT_GE(polygon.bounds.top(), 0);
    EXPECT_LE(polygon.bounds.bottom(), mapWorldSize);
  }
}

TEST(WorldDataBankPolygons, AnOutlineAcross180RunsOnWithoutAJump) {
  // An island from 179°E to 179°W, written with the data's jump in longitude.
  const WorldDataBankReading reading = readWorldDataBankPolygons(
      worldDataBankBytes({{1001, 0, 10740}, {1, 60, 10740}, {1, 60, -10740}, {1, 0, -10740}, {1, 0, 10740}}));
  ASSERT_EQ(reading.polygons.size(), 1u);
  const QRectF bounds = reading.polygons[0].bounds;
  // 10740 minutes are 179°, and -10740 is read on as 181°. The island is then 2° wide with its
  // centre on 180°, the world's east edge; with the jump left in, it would span 358°.
  EXPECT_NEAR(bounds.width(), mapWorldSize * 2 / 360, 1e-3);
  EXPECT_NEAR(bounds.center().x(), mapWorldSize, 1e-3);
}

TEST(WorldDataBankPolygons, AnOutlineAroundThePoleIsClosedAlongTheMapsEdge) {
  // A ring at 70°S all round the world, as the data draws Antarctica.
  std::vector<WorldDataBankRecord> ring{{1001, -4200, -10800}};
  // Steps of 30° from -150° to 180°, after the first point at -180°.
  for (int longitude = -9000; longitude <= 10800; longitude += 1800) ring.push_back({1, -4200, longitude});
  // -179° comes after 180° and is read on as 181°. The ring thus spans 361° and ends one turn away
  // from its start, which is where the extra degree in the expected width comes from.
  ring.push_back({1, -4200, -10800 + 60});
  const WorldDataBankReading reading = readWorldDataBankPolygons(worldDataBankBytes(ring));
  ASSERT_EQ(reading.polygons.size(), 1u);
  const BaseMapPolygon& cap = reading.polygons[0];
  // The ring itself lies at 70°S. The bounds reach the bottom of the map only because points along
  // that edge are added to close the shape.
  EXPECT_DOUBLE_EQ(cap.bounds.bottom(), mapWorldSize);
  EXPECT_NEAR(cap.bounds.width(), mapWorldSize * (360.0 + 1) / 360, 1e-3);
  // The added points end under the ring's first point, so the closing side runs straight up and
  // not across the map.
  EXPECT_DOUBLE_EQ(cap.points.back().x(), cap.points.front().x());
}

TEST(WorldDataBankPolygons, DebiansFilesReadWhole) {
  const QDir folder(QString::fromLatin1(BaseMapRenderer::defaultDataFolder));
  if (!folder.exists(QStringLiteral("PCOAST.PNT"))) {
    if (OrvantaTest::runsInCI()) FAIL() << "marble-qt-data is not installed";
    GTEST_SKIP() << "marble-qt-data is not installed";
  }
  for (const char* name : {"PCOAST.PNT", "PISLAND.PNT", "PLAKE.PNT", "PLAKEISLAND.PNT"}) {
    const auto bytes = KestrelwoodCore::readRegularFile(folder.filePath(QString::fromLatin1(name)).toStdString());
    ASSERT_TRUE(bytes.has_value()) << name;
    const WorldDataBankReading reading = readWorldDataBankPolygons(*bytes);
    EXPECT_FALSE(reading.truncated) << name;
    // The data's few outlines of two points do not count as rejected, so zero can be expected even
    // of real files.
    EXPECT_EQ(reading.rejectedPolygons, 0) << name;
    EXPECT_FALSE(reading.polygons.empty()) << name;
  }
}

}  // namespace
