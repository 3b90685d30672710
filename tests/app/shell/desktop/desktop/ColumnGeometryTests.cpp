// The column arithmetic: grid snapping, the clamp into a screen, the corner
// defaults, pair alignment, the fit of measured heights and stored origins.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/kit/geometry/DesktopColumnGeometry.h"
#include "app/shell/desktop/desktop/DesktopFixture.h"

using namespace Orvanta;

namespace {

TEST(ColumnGeometry, SnapsDistancesToTheNearestGridLineHalvesAwayFromZeroNeverBelowZero) {
  const struct {
    double distance, snapped;
  } cases[] = {{59, 40}, {61, 80}, {20, 40}, {60, 80}, {100, 120}, {19.9, 0}, {0, 0}, {-20, 0}, {-61, 0}, {400, 400}};
  for (const auto& c : cases) EXPECT_EQ(snappedGridDistance(c.distance), c.snapped) << c.distance;
}

TEST(ColumnGeometry, SnapsFromTheColumnsOwnSideEdgeAndTheCornersEdge) {
  // Area x 0...1600, y 0...1000; column 358 by 300.
  const QRectF area(0, 0, 1600, 1000);
  const QSizeF size(358, 300);
  const struct {
    DesktopSide side;
    DesktopCorner corner;
    QPointF origin, snapped;
  } cases[] = {
      // 59 from the left edge lands at 40; 61 from the top edge lands at 80.
      {DesktopSide::left, DesktopCorner::topLeft, {59, 1000 - 300 - 61}, {40, 1000 - 300 - 80}},
      // Measured from the right edge: 1600 - 1200 - 358 = 42 -> 40.
      {DesktopSide::right, DesktopCorner::topRight, {1200, 1000 - 300 - 20}, {1600 - 358 - 40, 1000 - 300 - 40}},
      // Bottom corner: from the bottom edge; a column past the edge snaps to 0.
      {DesktopSide::left, DesktopCorner::bottomRight, {-30, 61}, {0, 80}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(snappedColumnOrigin(c.origin, size, area, c.side, c.corner), c.snapped)
        << rawValue(c.side) << " " << rawValue(c.corner);
  }
}

TEST(ColumnGeometry, ClampsIntoTheAreaKeepingSizeAndTheBottomLeftWhenTooLarge) {
  const QRectF area(0, 0, 1600, 975);
  const struct {
    QPointF origin;
    QSizeF size;
    QPointF clamped;
  } cases[] = {
      {{-200, 100}, {358, 300}, {0, 100}},           // half off the left edge
      {{1500, 800}, {358, 300}, {1600 - 358, 675}},  // past the right and top edges
      {{24, 500}, {358, 1200}, {24, 0}},             // taller than the area: bottom edge on the area's
      {{300, 10}, {2000, 300}, {0, 10}},             // wider than the area: left edge on the area's
      {{24, 24}, {358, 300}, {24, 24}},              // inside: unchanged
  };
  for (const auto& c : cases) EXPECT_EQ(clampedOrigin(c.origin, c.size, area), c.clamped) << c.origin.x();
}

TEST(ColumnGeometry, PanelFrameClampUsesFrameAndVisibleFrameAndLeavesFramesWithoutScreen) {
  const auto screen = OrvantaTest::makeScreen("display-A", 0, 0, 1600, 1000, false, 25);
  const QRectF proposed(1400, 900, 358, 300);
  EXPECT_EQ(constrainedDesktopPanelFrame(proposed, screen), QRectF(1600 - 358, 975 - 300, 358, 300));
  EXPECT_EQ(constrainedDesktopPanelFrame(proposed, std::nullopt), proposed);
}

TEST(ColumnGeometry, MaximumHeightIsVisibleHeightLessMarginAtLeast200) {
  EXPECT_EQ(maximumPanelHeight(OrvantaTest::makeScreen("a", 0, 0, 800, 220)), 200);
  EXPECT_EQ(maximumPanelHeight(OrvantaTest::makeScreen("a", 0, 0, 1600, 1000, false, 25)), 975 - 48);
  EXPECT_EQ(maximumPanelHeight(std::nullopt), 852);
}

TEST(ColumnGeometry, CornerDefaultsStand24PointsInFromTheCornersEdges) {
  const QRectF visible(1600, 0, 1280, 775);
  const QSizeF size(358, 300);
  EXPECT_EQ(insetCornerOrigin(size, visible, true, true), QPointF(1600 + 1280 - 358 - 24, 775 - 300 - 24));
  EXPECT_EQ(insetCornerOrigin(size, visible, false, false), QPointF(1600 + 24, 24));
}

TEST(ColumnGeometry, PanelHeightUsesMeasuredHeightsOnlyOnceEveryVisibleSideReported) {
  const struct {
    std::vector<std::optional<double>> measured;
    double height;
  } cases[] = {
      {{}, 400},                       // no visible side
      {{std::nullopt, 350}, 400},      // only one reported
      {{300, 350}, 350},               // both: the larger
      {{300, 1200}, 900},              // capped at the maximum
      {{250}, 250},                    // one visible side only
  };
  for (const auto& c : cases) EXPECT_EQ(fittedPanelHeight(400, c.measured, 900), c.height);
}

TEST(ColumnGeometry, PairTopEdgeStaysWithinTheAreaAndAboveTheTallerColumn) {
  const QRectF area(0, 0, 1600, 975);
  EXPECT_EQ(sharedColumnTop(800, 300, area), 800);   // the anchor's top
  EXPECT_EQ(sharedColumnTop(100, 300, area), 300);   // would push the taller below the bottom
  EXPECT_EQ(sharedColumnTop(1100, 300, area), 975);  // above the area's top
}

TEST(ColumnGeometry, StoredOriginTextRoundTripsAndRefusesAnythingElse) {
  EXPECT_EQ(pointString({24, 576.5}), "{24, 576.5}");
  EXPECT_EQ(pointFromString(pointString({-12.25, 3})), QPointF(-12.25, 3));
  EXPECT_EQ(pointFromString(" {24,576} "), QPointF(24, 576));
  for (const char* bad : {"", "24, 576", "{24}", "{24, 576, 1}", "{a, b}", "{nan, 1}", "{1e400, 2}"}) {
    EXPECT_FALSE(pointFromString(bad).has_value()) << bad;
  }
}

TEST(ColumnGeometry, GridLinesRunEvery40PointsUpToHalfTheLength) {
  EXPECT_EQ(gridLineOffsets(100), (std::vector<double>{0.5, 40.5}));
  EXPECT_EQ(gridLineOffsets(0.5), (std::vector<double>{}));
}

TEST(ColumnGeometry, CornerMovedToASideKeepsItsHalf) {
  EXPECT_EQ(moved(DesktopCorner::bottomLeft, DesktopSide::right), DesktopCorner::bottomRight);
  EXPECT_EQ(moved(DesktopCorner::topRight, DesktopSide::left), DesktopCorner::topLeft);
  EXPECT_EQ(moved(DesktopCorner::topRight, DesktopSide::right), DesktopCorner::topRight);
}

}  // namespace
