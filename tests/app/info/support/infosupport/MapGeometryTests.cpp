// The Web-Mercator plane: known map points, the way back, regions framed on
// images of another shape, and views across 180°.
#include <gtest/gtest.h>

#include <cmath>

#include "app/info/support/MapGeometry.h"

namespace {

using namespace Orvanta;

// Checks the conversions between coordinates, map points, rectangles and image points, mostly by
// sending a value through one function and back through its inverse. Fixed points at quarters of
// the world come first and pin the axes down: x grows eastwards and y southwards from the
// north-west corner. Without them, two functions wrong in matching ways could still agree with
// each other. The later tests build on this by framing a region on an image and reading image
// points back, across 180° too.
constexpr double mapPointTolerance = 1e-3;

TEST(MapGeometry, CoordinatesLandOnTheirMapPointsAndComeBack) {
  struct Case {
    MapCoordinate coordinate;
    MapPoint point;
  };
  // A quarter of the world's width is 90° of longitude. Longitude 90 is 270° east of the west edge
  // at -180, so its x is three quarters, and the equator's y is two.
  const double quarter = mapWorldSize / 4;
  for (const Case& c : {Case{{0, 0}, {2 * quarter, 2 * quarter}},
                        Case{{0, -180}, {0, 2 * quarter}},
                        Case{{0, 90}, {3 * quarter, 2 * quarter}},
                        Case{{mapMaximumLatitude, -180}, {0, 0}},
                        Case{{-mapMaximumLatitude, 0}, {2 * quarter, mapWorldSize}},
                        // Past the projection's edge a latitude is held at it.
                        Case{{89.9, 0}, {2 * quarter, 0}}}) {
    const MapPoint point = mapPointForCoordinate(c.coordinate);
    EXPECT_NEAR(point.x, c.point.x, mapPointTolerance) << c.coordinate.latitude << "," << c.coordinate.longitude;
    EXPECT_NEAR(point.y, c.point.y, mapPointTolerance) << c.coordinate.latitude << "," << c.coordinate.longitude;
  }
  for (const MapCoordinate coordinate : {MapCoordinate{35.6812, 139.7671}, MapCoordinate{-33.8688, 151.2093},
                                         MapCoordinate{59.9139, 10.7522}, MapCoordinate{64.8378, -147.7164}}) {
    const MapCoordinate back = coordinateForMapPoint(mapPointForCoordinate(coordinate));
    EXPECT_NEAR(back.latitude, coordinate.latitude, 1e-9);
    EXPECT_NEAR(back.longitude, coordinate.longitude, 1e-9);
  }
  // East of 180° the map point runs on; the coordinate comes back wrapped.
  const MapPoint pastDateLine = mapPointForCoordinate({0, 190});
  // 190° lies 370° east of the west edge, so x is 370/360 of the world. On the way back 360° comes
  // off: 190 - 360 = -170.
  EXPECT_GT(pastDateLine.x, mapWorldSize);
  EXPECT_NEAR(coordinateForMapPoint(pastDateLine).longitude, -170, 1e-9);
}

TEST(MapGeometry, RegionAndMapRectAreOneAnother) {
  const MapCoordinateRegion tokyo{{35.68, 139.77}, {4.2, 5.8}};
  const MapRect rect = mapRectForRegion(tokyo);
  EXPECT_GT(rect.width, 0);
  EXPECT_GT(rect.height, 0);
  const MapCoordinateRegion back = regionForMapRect(rect);
  // Mercator stretches latitudes towards the poles, so the middle of a rectangle is not the middle
  // of its latitudes. With edges at 33.58° and 37.78°, the point halfway up lies about 0.03° north
  // of 35.68, far outside this tolerance.
  EXPECT_NEAR(back.center.latitude, tokyo.center.latitude, 1e-9);
  EXPECT_NEAR(back.center.longitude, tokyo.center.longitude, 1e-9);
  EXPECT_NEAR(back.span.latitudeDelta, tokyo.span.latitudeDelta, 1e-9);
  EXPECT_NEAR(back.span.longitudeDelta, tokyo.span.longitudeDelta, 1e-9);

  // Across 180° the rectangle is one piece past the world's east edge, and
  // its region comes back with the centre wrapped onto the same place.
  const MapCoordinateRegion bering{{64, 180}, {16, 40}};
  // The region reaches from 160° to 200°, so the edges lie at 340/360 and 380/360 of the world's
  // width.
  const MapRect across = mapRectForRegion(bering);
  EXPECT_LT(across.origin.x, mapWorldSize);
  EXPECT_GT(across.maxX(), mapWorldSize);
  const MapCoordinateRegion acrossBack = regionForMapRect(across);
  // 180 and -180 name the same meridian, so either sign is accepted.
  EXPECT_NEAR(std::abs(acrossBack.center.longitude), 180, 1e-9);
  EXPECT_NEAR(acrossBack.span.longitudeDelta, 40, 1e-9);
  const MapRect again = mapRectForRegion(acrossBack);
  // If the centre came back as -180, the new rectangle lies one whole world further west. The
  // remainder takes whole worlds off the difference and leaves a value near zero on either side.
  EXPECT_NEAR(std::remainder(again.origin.x - across.origin.x, mapWorldSize), 0, mapPointTolerance);
  EXPECT_NEAR(again.width, across.width, mapPointTolerance);
}

TEST(MapGeometry, AFittedRectHoldsTheRegionAtTheImagesAspect) {
  const MapRect rect{{1000, 2000}, 400, 100};
  struct Case {
    QSizeF size;
    MapRect fitted;
  };
  // The rectangle is 4:1 and may only grow, about its centre. A 2:1 image keeps the width of 400
  // and needs a height of 200, so 50 is added above and below and y goes from 2000 to 1950. An 8:1
  // image keeps the height and doubles the width, moving x from 1000 to 800.
  for (const Case& c : {Case{{200, 100}, {{1000, 1950}, 400, 200}},  // taller than the rect
                        Case{{800, 100}, {{800, 2000}, 800, 100}},   // wider
                        Case{{400, 100}, rect},                       // the same shape
                        Case{{0, 0}, {{1000, 1850}, 400, 400}}}) {    // no size: square
    const MapRect fitted = fittedMapRect(rect, c.size);
    EXPECT_NEAR(fitted.origin.x, c.fitted.origin.x, mapPointTolerance) << c.size.width() << "x" << c.size.height();
    EXPECT_NEAR(fitted.origin.y, c.fitted.origin.y, mapPointTolerance);
    EXPECT_NEAR(fitted.width, c.fitted.width, mapPointTolerance);
    EXPECT_NEAR(fitted.height, c.fitted.height, mapPointTolerance);
  }
}

TEST(MapGeometry, ImagePointsOfAViewAcrossTheDateLineFindBothSides) {
  const QSizeF size(400, 200);
  // 20° by 8° at the equator is wider than 2:1, so only the height grows. The 400 pixels still
  // span 170° to 190°, which is 20 pixels to a degree.
  const MapRect view = fittedMapRect(MapCoordinateRegion{{0, 180}, {8, 20}}, size);
  const QPointF west = imagePointForCoordinate({0, 175}, view, size);
  // By itself -175 maps near the world's west edge, a whole world away from this view. It has to
  // be taken as 185°, 15° into the view, to land on 15 × 20 = 300.
  const QPointF east = imagePointForCoordinate({0, -175}, view, size);
  EXPECT_NEAR(west.x(), 100, 1e-6);
  EXPECT_NEAR(east.x(), 300, 1e-6);
  EXPECT_NEAR(west.y(), 100, 1e-6);
  const MapCoordinate back = coordinateForImagePoint(east, view, size);
  EXPECT_NEAR(back.longitude, -175, 1e-9);
  EXPECT_NEAR(back.latitude, 0, 1e-9);
  // The image's corners are the view's corners.
  const QPointF corner = imagePointForMapPoint(view.origin, view, size);
  EXPECT_NEAR(corner.x(), 0, 1e-9);
  EXPECT_NEAR(corner.y(), 0, 1e-9);
}

}  // namespace
