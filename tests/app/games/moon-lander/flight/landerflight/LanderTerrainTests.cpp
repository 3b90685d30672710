// The attempt's ground from the wallpaper's terrain: the grid, its square's
// edge, the booster's pad and tower, and the rim markers.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "app/games/moon-lander/flight/LanderTerrain.h"

using namespace Orvanta;

TEST(LanderTerrain, TheGridSamplesTheWallpapersTerrain) {
  const LanderTerrain terrain = LanderTerrain::make({}, 0, LanderEnvironment::moon, LanderVehicle::lunar);
  // 19 × 19 samples stored row by row, so row 9, column 9 is the centre and column 18 the
  // right-hand edge at x = 40.
  ASSERT_EQ(terrain.grid.heights.size(), 361u);
  EXPECT_DOUBLE_EQ(terrain.collisionHeight(0, 0), terrain.grid.heights[9 * 19 + 9]);
  // The height map's sample is scaled by 0.58 · 18.4 = 10.672 to give scene height.
  EXPECT_DOUBLE_EQ(terrain.grid.heights[9 * 19 + 9], terrain.heightMap->sample(0.5, 0.5) * 0.58 * 18.4);
  EXPECT_FALSE(terrain.catchTower);

  ASSERT_TRUE(terrain.sceneTerrainHeight(40, 0));
  EXPECT_DOUBLE_EQ(*terrain.sceneTerrainHeight(40, 0), terrain.grid.heights[9 * 19 + 18]);
  // Just past the edge the two lookups part ways: the scene height is empty, while the collision
  // height holds the edge value.
  EXPECT_FALSE(terrain.sceneTerrainHeight(40.001, 0));
  EXPECT_DOUBLE_EQ(terrain.collisionHeight(40.001, 0), terrain.grid.heights[9 * 19 + 18]);
  // The ship's world is ten times larger in every direction. Its x of 400 reads the grid at 40,
  // and the height found is multiplied by ten.
  EXPECT_DOUBLE_EQ(*terrain.terrainHeight(400, 0, LanderVehicle::ship), 10 * terrain.grid.heights[9 * 19 + 18]);
  EXPECT_FALSE(terrain.terrainHeight(401, 0, LanderVehicle::ship));

  // A terrain that was never made has no scene height, but its collision height falls back to 0.
  EXPECT_FALSE(LanderTerrain{}.sceneTerrainHeight(0, 0));
  EXPECT_EQ(LanderTerrain{}.collisionHeight(0, 0), 0);

  const LanderTerrain mars = LanderTerrain::make({}, 0, LanderEnvironment::mars, LanderVehicle::lunar);
  EXPECT_NE(mars.grid.heights, terrain.grid.heights) << "Mars cuts its valley";
}

TEST(LanderTerrain, TheBoosterStandsOnAFlatPadTheGridCarries) {
  for (const double angle : {0.0, 0.7}) {
    const LanderTerrain terrain =
        LanderTerrain::make({4242, 0.4, 24, 0.9}, angle, LanderEnvironment::earth, LanderVehicle::starship);
    ASSERT_TRUE(terrain.catchTower);
    const StarshipCatch& tower = *terrain.catchTower;
    // The tower keeps its position and ground in the booster's tenfold units, while
    // collisionHeight takes grid units, hence the divisions by 10. Both angles are tried because
    // the pad must match the tower on turned terrain too.
    EXPECT_NEAR(terrain.collisionHeight(tower.x / 10, tower.z / 10), tower.ground / 10, 1e-9) << angle;
    EXPECT_EQ(tower.armGap, 18);
    EXPECT_EQ(tower.propulsion.engineCount, 13);
  }
}

TEST(LanderTerrain, RimMarkersFollowTheControlYaw) {
  const LanderTerrain terrain = LanderTerrain::make({}, 0, LanderEnvironment::moon, LanderVehicle::lunar);
  const auto markers = terrain.controlDirectionMarkers(0);
  // Each marker sits 3 outside the square's edge at 40. Down points to +z and up to -z when the
  // yaw is zero.
  const double expected[4][2] = {{0, 43}, {0, -43}, {-43, 0}, {43, 0}};
  const char* labels[4] = {"↓", "↑", "←", "→"};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(markers[i].label, labels[i]);
    EXPECT_NEAR(markers[i].position.x, expected[i][0], 1e-9);
    EXPECT_NEAR(markers[i].position.z, expected[i][1], 1e-9);
    // The height comes from the rim point itself, since 43 · 40/43 = 40, and is lifted by 0.5 to
    // clear the ground.
    EXPECT_DOUBLE_EQ(markers[i].position.y,
                     terrain.collisionHeight(expected[i][0] * 40 / 43, expected[i][1] * 40 / 43) + 0.5);
  }
  // Turned by 45°, the rim lies √2 times farther along the diagonal.
  const auto turned = terrain.controlDirectionMarkers(std::numbers::pi / 4);
  // The marker now faces a corner: 40 · √2 + 3 is about 59.57. The gap of 3 is added along the
  // direction, not scaled with it.
  EXPECT_NEAR(std::hypot(turned[0].position.x, turned[0].position.z), 40 * std::sqrt(2.0) + 3, 1e-9);
}
