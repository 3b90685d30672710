/*
 * Checks the calculations behind the animated wallpapers: repeatable random numbers, a ripple on a
 * square membrane, the projected terrain grid and a fixed set of points. For the ripple,
 * rippleModes builds a table for one moment, and rippleDisplacement reads it for any position. For
 * the terrain, projectTerrain turns a height map into a grid of screen points, and
 * terrainCellOrder sorts the cells between them so that near ones can be painted over far ones.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/terrain/AnimatedWallpaperRenderer.h"

namespace Orvanta::AnimatedWallpaperRenderer {
namespace {

TEST(WallpaperUnitRandom, KnownValuesAndWrapKeepsSign) {
  // The second argument is added after the multiplication and the last four digits are kept: 37035
  // gives 0.7035, and 1103515245 + 37035 = 1103552280 gives 0.2280.
  EXPECT_DOUBLE_EQ(unitRandom(0, 37035), 0.7035);
  EXPECT_DOUBLE_EQ(unitRandom(1, 37035), 0.228);
  // Wraps at 2^32 before the low 31 bits are kept.
  EXPECT_DOUBLE_EQ(unitRandom(0xffffffffu, 0), static_cast<double>((0xffffffffu * 1103515245u & 0x7fffffffu) % 10000u) / 10000.0);
  EXPECT_DOUBLE_EQ(wrapHue(1.25), 0.25);
  // The sign is kept as with fmod, so a negative hue is not moved into 0 to 1.
  EXPECT_DOUBLE_EQ(wrapHue(-0.25), -0.25);
}

TEST(MembraneRipple, LowestFrequenciesAndAxisCoefficient) {
  EXPECT_NEAR(rippleFrequency(0, 1), 0.8517, 5e-5);
  EXPECT_NEAR(rippleFrequency(1, 0), 0.8517, 5e-5);
  EXPECT_NEAR(rippleFrequency(1, 1), 1.2244, 5e-5);
  EXPECT_NEAR(rippleFrequency(0, 2), 1.7455, 5e-5);
  // At a quarter period of the axis mode, sin is 1: the table holds the
  // damped coefficient over the frequency.
  const double quarter = std::numbers::pi / 2 / rippleFrequency(0, 1);
  const auto modes = rippleModes(quarter);
  ASSERT_TRUE(modes.present);
  // Multiplying by the frequency and dividing by the damping undoes both factors and leaves the
  // mode's bare coefficient.
  EXPECT_NEAR(modes.at(0, 1) * rippleFrequency(0, 1) / std::exp(-0.22 * quarter), 0.029551, 1e-6);
  EXPECT_EQ(modes.at(0, 0), 0);
  for (int a = 0; a < 8; ++a)
    for (int b = 0; b < 8; ++b) EXPECT_DOUBLE_EQ(modes.at(a, b), modes.at(b, a));
}

// The ripple exists from 0 up to but not including 32 s. Any other time, NaN and infinity
// included, gives the empty table.
TEST(MembraneRipple, LifetimeAndEmptyInputs) {
  struct Case {
    double elapsed;
    bool present;
  };
  for (const Case c : {Case{0, true}, Case{31.999, true}, Case{32, false}, Case{-0.1, false},
                       Case{std::numeric_limits<double>::quiet_NaN(), false},
                       Case{std::numeric_limits<double>::infinity(), false}}) {
    const auto modes = rippleModes(c.elapsed);
    EXPECT_EQ(modes.present, c.present) << c.elapsed;
    if (!c.present) EXPECT_EQ(modes, MembraneRippleModes::empty()) << c.elapsed;
  }
  // sin(0) everywhere: nothing moves at the strike.
  EXPECT_EQ(rippleDisplacement(0, 0, rippleModes(0)), 0);
  const auto late = rippleModes(31.999);
  // By then the damping is exp(-0.22 * 31.999), about 0.0009, so the ripple ends at 32 s without a
  // visible jump.
  EXPECT_LT(std::abs(rippleDisplacement(0, 0, late)), 1e-4);
  EXPECT_GT(std::abs(rippleDisplacement(0, 0, rippleModes(2))), 1e-2);
}

// Swapping the coordinates or flipping a sign must not change the height, as the table is
// symmetric and the ripple starts from the centre.
TEST(MembraneRipple, DisplacementIsSymmetricAndPeaksAtTheCentre) {
  const auto modes = rippleModes(1.3);
  const double value = rippleDisplacement(0.3, -0.7, modes);
  EXPECT_NE(value, 0);
  EXPECT_NEAR(rippleDisplacement(-0.7, 0.3, modes), value, 1e-12);
  EXPECT_NEAR(rippleDisplacement(-0.3, -0.7, modes), value, 1e-12);
  EXPECT_NEAR(rippleDisplacement(0.3, 0.7, modes), value, 1e-12);
  EXPECT_GT(rippleDisplacement(0, 0, modes), std::abs(value));
}

TEST(TerrainCellOrder, FarCellsFirstAndEqualDepthsKeepRowMajorOrder) {
  const int n = 3;
  // Three cells per side need 4 * 4 points. All depths start at 0, so this first run shows that
  // equal cells keep their order. The last point of a row starts no cell, so cell 3 begins at
  // point 4.
  std::vector<ProjectedTerrainPoint> points(16);
  auto cells = terrainCellOrder(points, n);
  ASSERT_EQ(cells.size(), 9u);
  for (std::size_t i = 0; i < cells.size(); ++i)
    EXPECT_EQ(cells[i].topLeft, static_cast<int>(i / 3) * 4 + static_cast<int>(i % 3));
  // Depth growing down the rows, equal along each row: rows come far to
  // near, and each keeps its column order.
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) points[static_cast<std::size_t>(j * 4 + i)].depth = -j;
  cells = terrainCellOrder(points, n);
  const std::vector<int> expected{8, 9, 10, 4, 5, 6, 0, 1, 2};
  for (std::size_t i = 0; i < cells.size(); ++i) EXPECT_EQ(cells[i].topLeft, expected[i]);
  // A cell's depth is the mean of its corners: the last row lies between depths -2 and -3, giving
  // -2.5. The smallest depth is the farthest and comes first.
  EXPECT_DOUBLE_EQ(cells.front().depth, -2.5);
  EXPECT_TRUE(terrainCellOrder(points, 0).empty());
}

TEST(TerrainProjection, UnrotatedGridAndBudget) {
  const FractalTerrainHeightMap terrain(7319, 0.55);
  TerrainProjection projection{24, 0.58, 0.52, 0.1, 0, 1600, 1000, nullptr};
  const auto points = projectTerrain(terrain, projection);
  // 24 cells per side give 25 * 25 = 625 points and 24 * 24 = 576 cells.
  ASSERT_EQ(points.size(), 625u);
  const double s = 0.285 * 1000;
  const double e = terrain.sample(0, 0);
  EXPECT_NEAR(points[0].position.x, 800 - s, 1e-9);
  // Without the height term this is 630 - 285 * 0.52 = 481.8; a positive elevation moves the point
  // up, towards smaller y.
  EXPECT_NEAR(points[0].position.y, 1000 * (0.1 + 0.53) - s * 0.52 - 0.46 * s * e * 0.58, 1e-9);
  EXPECT_DOUBLE_EQ(points[0].elevation, e);
  EXPECT_EQ(terrainCellOrder(points, 24).size(), 576u);
  // Through a camera looking from straight above the target, the target
  // projects to the canvas' focal point.
  LunarLanderCamera camera;
  // This is where the first grid point lies in the camera's space: a corner at -40 on both ground
  // axes, with its elevation scaled to match. Aimed there, the camera puts it at half the width
  // and 0.53 of the height, 800 and 530.
  camera.target = {-40, 40 * 0.46 * 0.58 * e, -40};
  // The projection holds just a pointer, so the camera has to outlive its use.
  projection.camera = &camera;
  const auto viewed = projectTerrain(terrain, projection);
  EXPECT_NEAR(viewed[0].position.x, 800, 1e-9);
  EXPECT_NEAR(viewed[0].position.y, 530, 1e-9);
}

TEST(FocusPoints, SevenHundredTwentyOrderedPointsInsideTheSquare) {
  const auto& points = sharedFocusPoints();
  ASSERT_EQ(points.size(), 720u);
  // Both calls must return the same object, so the points are shared and not built anew for each
  // caller.
  EXPECT_EQ(&points, &sharedFocusPoints());
  EXPECT_EQ(points.front().order, 0);
  // The order values start at 0 and rise strictly to 719/720, so they stay below 1.
  EXPECT_DOUBLE_EQ(points.back().order, 719.0 / 720);
  for (std::size_t i = 0; i < points.size(); ++i) {
    EXPECT_LE(std::abs(points[i].x), 1);
    EXPECT_LE(std::abs(points[i].y), 1);
    if (i > 0) EXPECT_GT(points[i].order, points[i - 1].order);
  }
}

}  // namespace
}  // namespace Orvanta::AnimatedWallpaperRenderer
