/*
 * Checks a square height map of 33 by 33 doubles, stored row by row and built from a seed and a
 * roughness. The constructor's result is fully determined by these two, with heights stretched to
 * span -1 to 1. sample() reads the grid at fractional positions from 0 to 1, while at() takes a
 * row and a column. flattenPad and carveValley return changed copies, so the tests compare them
 * with the untouched source.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/terrain/FractalTerrainHeightMap.h"

using Orvanta::FractalTerrainHeightMap;

namespace {

// Stricter than ==, since it also tells -0.0 from 0.0. It relies on values holding its elements
// inside the object; for a vector, sizeof would cover only the handle.
bool sameBytes(const FractalTerrainHeightMap& a, const FractalTerrainHeightMap& b) {
  return std::memcmp(a.values.data(), b.values.data(), sizeof(a.values)) == 0;
}

}  // namespace

TEST(FractalTerrainHeightMap, KnownSeedGivesTheGivenHeights) {
  const FractalTerrainHeightMap map(1, 0.5);
  const auto [lowest, highest] = std::minmax_element(map.values.begin(), map.values.end());
  // Index 16 is row 0, column 16, and 1029 is 31 * 33 + 6, so row 31, column 6. Index 544 is 16 *
  // 33 + 16, the centre point.
  EXPECT_EQ(lowest - map.values.begin(), 16);
  EXPECT_EQ(highest - map.values.begin(), 1029);
  EXPECT_EQ(*lowest, -1.0);
  EXPECT_EQ(*highest, 1.0);
  EXPECT_NEAR(map.values[0], -0.450983, 1e-6);
  EXPECT_NEAR(map.values[544], -0.422671, 1e-6);
  EXPECT_EQ(map.sample(0.5, 0.5), map.values[544]);
}

TEST(FractalTerrainHeightMap, SameSeedAndRoughnessGiveTheSameBytes) {
  EXPECT_TRUE(sameBytes(FractalTerrainHeightMap(424242, 0.75), FractalTerrainHeightMap(424242, 0.75)));
  EXPECT_FALSE(FractalTerrainHeightMap(424242, 0.75) == FractalTerrainHeightMap(424243, 0.75));
  EXPECT_FALSE(FractalTerrainHeightMap(424242, 0.75) == FractalTerrainHeightMap(424242, 0.2));
}

// Seeds below 1 count as 1, and roughness is clamped to 0 to 1 with NaN taken as 0. A NaN that
// reached the heights would make the maps unequal, as NaN never equals itself.
TEST(FractalTerrainHeightMap, SeedsAndRoughnessesThatCountAlike) {
  EXPECT_EQ(FractalTerrainHeightMap(1, 0.3), FractalTerrainHeightMap(0, 0.3));
  EXPECT_EQ(FractalTerrainHeightMap(1, 0.3), FractalTerrainHeightMap(-5, 0.3));
  EXPECT_EQ(FractalTerrainHeightMap(9, -1), FractalTerrainHeightMap(9, 0));
  EXPECT_EQ(FractalTerrainHeightMap(9, 3), FractalTerrainHeightMap(9, 1));
  EXPECT_EQ(FractalTerrainHeightMap(9, std::nan("")), FractalTerrainHeightMap(9, 0));
}

TEST(FractalTerrainHeightMap, EveryMapSpansMinusOneToOne) {
  for (const std::int64_t seed : {2, 77, 7319, 2'000'000'000}) {
    const FractalTerrainHeightMap map(seed, 0.65);
    EXPECT_EQ(*std::ranges::min_element(map.values), -1.0) << seed;
    EXPECT_EQ(*std::ranges::max_element(map.values), 1.0) << seed;
  }
}

TEST(FractalTerrainHeightMap, SamplingClampsAndHitsGridPoints) {
  const FractalTerrainHeightMap map(7319, 0.65);
  EXPECT_EQ(map.sample(0, 0), map.values[0]);
  EXPECT_EQ(map.sample(1, 1), map.values[1088]);
  EXPECT_EQ(map.sample(-3, 7), map.sample(0, 1));
  EXPECT_EQ(map.sample(std::nan(""), 0), map.values[0]);
  // sample takes the column position first, at the row first, so (5/32, 9/32) is at(9, 5).
  // Division by 32 is exact in binary, which allows an exact comparison.
  EXPECT_EQ(map.sample(5.0 / 32, 9.0 / 32), map.at(9, 5));
  const double between = map.sample(5.5 / 32, 9.0 / 32);
  EXPECT_DOUBLE_EQ(between, (map.at(9, 5) + map.at(9, 6)) / 2);
}

TEST(FractalTerrainHeightMap, PadLevelsItsCentreAndKeepsTheFarGround) {
  const FractalTerrainHeightMap map(7319, 0.65);
  // Distances are in units of the map's side. Column 20 would be 4/32 = 0.125 away, between the
  // two radii, so no exact height is expected there.
  const auto pad = map.flattenPad(0.5, 0.5);
  const double centre = map.at(16, 16);
  EXPECT_EQ(pad.at(16, 16), centre);
  EXPECT_EQ(pad.at(16, 19), centre);  // 3/32 from the centre: inside 0.1
  EXPECT_EQ(pad.at(16, 21), map.at(16, 21));  // 5/32: beyond 0.1375
  EXPECT_EQ(pad.at(0, 0), map.at(0, 0));
}

TEST(FractalTerrainHeightMap, OnlyMarsGetsAValleyThatNeverDropsBelowMinusOne) {
  const FractalTerrainHeightMap map(1, 0.5);
  EXPECT_EQ(map.carveValley(0), map);  // moon
  EXPECT_EQ(map.carveValley(1), map);  // earth
  const auto mars = map.carveValley(2);
  EXPECT_NE(mars, map);
  int farPoints = 0;
  for (int row = 0; row <= FractalTerrainHeightMap::last; ++row) {
    // Repeats the valley's course and has to change along with it. At row 16 it gives 0.55 +
    // sin(3.5) * 0.12, about 0.508, so column 16 at 0.5 lies almost on the line.
    const double centreLine = 0.55 + std::sin(static_cast<double>(row) / 32 * 7) * 0.12;
    for (int column = 0; column <= FractalTerrainHeightMap::last; ++column) {
      EXPECT_GE(mars.at(row, column), -1.0);
      if (std::abs(static_cast<double>(column) / 32 - centreLine) < 0.3) continue;
      ++farPoints;
      EXPECT_NEAR(mars.at(row, column), map.at(row, column) * 0.75, 1e-9) << row << "," << column;
    }
  }
  // Makes sure that the loop did not skip every point, which would leave the three-quarters rule
  // unchecked.
  EXPECT_GT(farPoints, 0);
  // The trench itself: its deepest point lies below three quarters of the old ground.
  EXPECT_LT(mars.at(16, 16), map.at(16, 16) * 0.75 - 0.3);
}
