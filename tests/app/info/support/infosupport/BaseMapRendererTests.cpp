// The base map over outline files made at test time: where it paints land
// and lakes, what it refuses, when it reads its files, and that a snapshot
// painted on the thread pool is the same picture.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <cmath>
#include <limits>

#include "app/info/support/BaseMapRenderer.h"
#include "tests/app/info/support/infosupport/WorldDataBankBytes.h"

namespace {

using namespace Orvanta;
using namespace OrvantaTest;

// Returns void because ASSERT_ macros need it; a failed write ends only this helper, and the
// calling test runs on with the failure recorded.
void writeOutlines(const QTemporaryDir& folder, const char* name, const std::vector<WorldDataBankRecord>& records) {
  QFile file(QDir(folder.path()).filePath(QString::fromLatin1(name)));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  const std::string bytes = worldDataBankBytes(records);
  ASSERT_EQ(file.write(bytes.data(), qint64(bytes.size())), qint64(bytes.size()));
}

// Scale is fixed at 1, so the image has one pixel per point; pixelAt relies on that.
BaseMapRequest requestFor(MapCoordinateRegion region, QSizeF size = {200, 200},
                          BaseMapAppearance appearance = BaseMapAppearance::light) {
  return {fittedMapRect(region, size), size, 1, appearance};
}

// Uses the snapshot's point directly as a pixel index, which holds only at scale 1. The coordinate
// must lie inside the view, since QImage::pixel has no valid answer outside the image.
QRgb pixelAt(const BaseMapSnapshot& snapshot, MapCoordinate coordinate) {
  const QPointF point = snapshot.point(coordinate);
  return snapshot.image.pixel(int(point.x()), int(point.y()));
}

class BaseMapRendererTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running without a folder.
  void SetUp() override { ASSERT_TRUE(folder_.isValid()); }

  // Each test gets its own fixture object and so an empty folder, removed with it; outlines from
  // one test can't reach another.
  QTemporaryDir folder_;
};

TEST_F(BaseMapRendererTest, LandLakesAndLakeIslandsLieWhereTheSnapshotPlacesThem) {
  // Land from 0° to 10° both ways, a lake in it, an island in the lake.
  writeOutlines(folder_, "PCOAST.PNT", squareOutline(1001, 0, 0, 600));
  // Positions and sides are in minutes of arc: 120 is 2° and 120 + 360 = 480 is 8°, so the lake
  // spans 2° to 8° inside the 10° land.
  writeOutlines(folder_, "PLAKE.PNT", squareOutline(6001, 120, 120, 360));
  // 240 to 360 minutes is 4° to 6°, around the probe at 5°, 5°.
  writeOutlines(folder_, "PLAKEISLAND.PNT", squareOutline(8001, 240, 240, 120));
  const BaseMapRenderer renderer(folder_.path());
  // Centred on 5° and 20° wide, the view runs from about -5° to 15°, which leaves sea on each side
  // of the land for the probes.
  const auto snapshot = renderer.render(requestFor({{5, 5}, {20, 20}}));
  ASSERT_TRUE(snapshot.has_value());
  EXPECT_EQ(snapshot->image.size(), QSize(200, 200));
  EXPECT_EQ(snapshot->attribution, QStringLiteral("Map data: World Data Bank II"));

  // Colours are compared with each other, not with fixed values, so the palette can change without
  // breaking the test.
  const QRgb sea = pixelAt(*snapshot, {-4, -4});
  const QRgb land = pixelAt(*snapshot, {1, 1});
  EXPECT_NE(land, sea);
  EXPECT_EQ(pixelAt(*snapshot, {9, 9}), land);
  EXPECT_EQ(pixelAt(*snapshot, {11, 5}), sea);
  EXPECT_EQ(pixelAt(*snapshot, {3, 3}), sea);   // the lake
  EXPECT_EQ(pixelAt(*snapshot, {5, 5}), land);  // its island
  // Latitude and longitude differ here so that a swap of the two on the way there or back would
  // show.
  const MapCoordinate back = snapshot->coordinate(snapshot->point({2.5, 7.5}));
  EXPECT_NEAR(back.latitude, 2.5, 1e-9);
  EXPECT_NEAR(back.longitude, 7.5, 1e-9);
}

TEST_F(BaseMapRendererTest, LandAcross180ShowsOnBothSidesOfTheView) {
  // A ring from 0° to 5° north, 175° east to 175° west. The step from 10500 to -10500 has to be
  // taken as 10° across 180°, not 350° the other way round.
  writeOutlines(folder_, "PISLAND.PNT",
                {{5001, 0, 10500}, {1, 300, 10500}, {1, 300, -10500}, {1, 0, -10500}, {1, 0, 10500}});
  const BaseMapRenderer renderer(folder_.path());
  const auto snapshot = renderer.render(requestFor({{2.5, 180}, {20, 20}}));
  ASSERT_TRUE(snapshot.has_value());
  const QRgb sea = pixelAt(*snapshot, {-5, 180});
  EXPECT_NE(pixelAt(*snapshot, {2.5, 177}), sea);
  EXPECT_NE(pixelAt(*snapshot, {2.5, -177}), sea);
  // 171° lies 4° west of the ring's edge; it would be land if the ring were filled the long way
  // round the world.
  EXPECT_EQ(pixelAt(*snapshot, {2.5, 171}), sea);
}

TEST_F(BaseMapRendererTest, RefusesWhatCannotBeDrawn) {
  const BaseMapRenderer renderer(folder_.path());
  // A valid rectangle, so the cases that use it can fail on their size or scale alone.
  const MapRect usable = fittedMapRect(MapCoordinateRegion{{0, 0}, {10, 10}}, QSizeF(100, 100));
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Fields a case leaves out of its request keep their defaults; only "no scale" sets the scale.
  struct Case {
    const char* name;
    BaseMapRequest request;
    BaseMapError error;
  };
  for (const Case& c : {
           Case{"no width", {usable, {0, 100}}, BaseMapError::invalidSize},
           Case{"under a pixel", {usable, {0.2, 0.2}}, BaseMapError::invalidSize},
           Case{"not a number", {usable, {nan, 100}}, BaseMapError::invalidSize},
           Case{"no scale", {usable, {100, 100}, 0}, BaseMapError::invalidSize},
           Case{"too wide", {usable, {9000, 10}}, BaseMapError::invalidSize},
           Case{"too many pixels", {usable, {5000, 5000}}, BaseMapError::invalidSize},
           Case{"an empty rectangle", {MapRect{{100, 100}, 0, 0}, {100, 100}}, BaseMapError::invalidRegion},
           Case{"a rectangle at no place", {MapRect{{nan, 0}, 100, 100}, {100, 100}}, BaseMapError::invalidRegion},
           Case{"dozens of worlds", {MapRect{{0, 0}, 20 * mapWorldSize, 10}, {100, 100}}, BaseMapError::invalidRegion},
       }) {
    const auto result = renderer.render(c.request);
    // Stops before error() is read from a result that holds a picture.
    ASSERT_FALSE(result.has_value()) << c.name;
    EXPECT_EQ(result.error(), c.error) << c.name;
    EXPECT_FALSE(message(result.error()).empty());
  }
  // One side of zero is widened to the image's shape and drawn.
  EXPECT_TRUE(renderer.render({MapRect{{100, 100}, 1000, 0}, {100, 50}}).has_value());
}

TEST_F(BaseMapRendererTest, ReadsItsFilesOnTheFirstRenderAndOnlyThen) {
  const BaseMapRenderer renderer(folder_.path());
  // Written after the renderer was made: making it read nothing.
  writeOutlines(folder_, "PCOAST.PNT", squareOutline(1001, -600, -600, 1200));
  const BaseMapRequest request = requestFor({{0, 0}, {40, 40}});
  const auto first = renderer.render(request);
  ASSERT_TRUE(first.has_value());
  // An attribution appears only when outline data was loaded, so this shows that the file written
  // after construction was found.
  EXPECT_FALSE(first->attribution.isEmpty());
  // With the file gone, a second read would find no land, so an equal second picture has to come
  // from outlines kept in memory.
  ASSERT_TRUE(QFile::remove(QDir(folder_.path()).filePath("PCOAST.PNT")));
  const auto second = renderer.render(request);
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->image, first->image);
}

TEST_F(BaseMapRendererTest, DamagedOrMissingFilesGiveFewerOutlinesOrTheGraticule) {
  // The first outline holds a latitude past the pole; the second is whole.
  writeOutlines(folder_, "PCOAST.PNT",
                joined({{{1001, 0, 0}, {1, 9000, 0}, {1, 600, 600}, {1, 0, 600}}, squareOutline(1002, -600, -600, 300)}));
  // 9000 minutes is 150° of latitude, which no place has. The second outline covers -10° to -5°
  // both ways, so the probe at -7.5° is its middle.
  const BaseMapRenderer damaged(folder_.path());
  const auto snapshot = damaged.render(requestFor({{0, 0}, {30, 30}}));
  ASSERT_TRUE(snapshot.has_value());
  const QRgb sea = pixelAt(*snapshot, {12, -12});
  EXPECT_NE(pixelAt(*snapshot, {-7.5, -7.5}), sea);
  // Dropping just the bad point would leave a triangle of 0°, 0°; 10°, 10° and 0°, 10°, which
  // contains this spot. Sea here means the whole outline was dropped.
  EXPECT_EQ(pixelAt(*snapshot, {2, 8}), sea);

  QTemporaryDir empty;
  // The renderer is a temporary, gone after this statement; the snapshot is read later without it.
  const auto graticule = BaseMapRenderer(empty.path()).render(requestFor({{0, 0}, {30, 30}}));
  ASSERT_TRUE(graticule.has_value());
  EXPECT_TRUE(graticule->attribution.isEmpty());
  // A line of the graticule along the equator, none between the lines.
  const QRgb plain = pixelAt(*graticule, {2.5, 2.5});
  EXPECT_NE(pixelAt(*graticule, {0, 2.5}), plain);
}

TEST_F(BaseMapRendererTest, ASnapshotIsPaintedOnThePoolAsRenderPaintsIt) {
  writeOutlines(folder_, "PCOAST.PNT", squareOutline(1001, 0, 0, 600));
  const BaseMapRenderer renderer(folder_.path());
  const BaseMapRequest request = requestFor({{5, 5}, {20, 20}}, {120, 80}, BaseMapAppearance::dark);
  // Same map rectangle and size at scale 2: 120 × 80 points become 240 × 160 pixels.
  const BaseMapRequest retina{request.mapRect, request.size, 2, request.appearance};
  auto painting = renderer.snapshot(retina);
  // waitFor runs an event loop until the task ends, so the result from the pool can be delivered
  // to this thread.
  const auto snapshot = QCoro::waitFor(std::move(painting));
  ASSERT_TRUE(snapshot.has_value());
  EXPECT_EQ(snapshot->image.size(), QSize(240, 160));
  EXPECT_EQ(snapshot->image.devicePixelRatio(), 2);
  // The snapshot's size stays in points whatever the scale; only the image grows.
  EXPECT_EQ(snapshot->size, QSizeF(120, 80));
  const auto direct = renderer.render(retina);
  ASSERT_TRUE(direct.has_value());
  EXPECT_EQ(snapshot->image, direct->image);
}

}  // namespace
