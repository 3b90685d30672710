// The basins' water: which cells show, when the mesh is rebuilt, and the
// sheet itself over the canyon's real basins.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "app/games/rally-engine/RallyEngine.h"
#include "app/games/rally-scene/RallyWaterRenderer.h"
#include "app/platform/scene/SceneGeometry.h"
#include "app/platform/scene/SceneNode.h"

using namespace Orvanta;
using namespace Orvanta::Rally;

namespace {

RallyBody carAt(double z, bool fallen = false) {
  RallyBody body;
  body.position = {0, 0, z};
  body.fallen = fallen;
  return body;
}

std::vector<RallySetup> racers(int count) { return std::vector<RallySetup>(std::size_t(count)); }

}  // namespace

TEST(RallyWaterRenderer, CellsNearTheCarsBeforeTheDistance) {
  RallyEngine race(21, racers(3), RallyStage::canyon, 600);
  struct Case {
    std::vector<RallyBody> bodies;
    std::set<std::int64_t> cells;
  };
  // A car at 500 shows cells 3 to 6, as the 600 m distance cuts off cell 7; a car at 100 gets none
  // below 0. Cars sharing cells add none twice, and the fallen car at 500 adds none at all.
  for (const Case& c : {Case{{carAt(500)}, {3, 4, 5, 6}}, Case{{carAt(100)}, {0, 1, 2, 3}},
                        Case{{carAt(500), carAt(510)}, {3, 4, 5, 6}},
                        Case{{carAt(100), carAt(500, true)}, {0, 1, 2, 3}}}) {
    RallyWaterRenderer water;
    water.update(race, c.bodies);
    EXPECT_EQ(water.cellsShown(), c.cells);
  }
  // Three vehicles with one fallen still race to the distance.
  race.bodies[2].fallen = true;
  // A new renderer, so the cells come from this one update and not from the cases above.
  RallyWaterRenderer afterAFall;
  afterAFall.update(race, {carAt(500)});
  EXPECT_EQ(afterAFall.cellsShown(), (std::set<std::int64_t>{3, 4, 5, 6}));
  // A duel runs on past the distance, and so does its water.
  RallyEngine duel(21, racers(2), RallyStage::canyon, 600);
  RallyWaterRenderer water;
  water.update(duel, {carAt(500)});
  // Same car and same distance as before, but with two racers cell 7 is kept.
  EXPECT_EQ(water.cellsShown(), (std::set<std::int64_t>{3, 4, 5, 6, 7}));
}

TEST(RallyWaterRenderer, RebuildsOnlyOnANewCellOrCourse) {
  RallyEngine engine(8, racers(3), RallyStage::canyon, 5000);
  RallyWaterRenderer water;
  water.update(engine, {carAt(1000)});
  // Without a basin in range there would be no mesh, and the pointer comparisons below would
  // compare nulls.
  ASSERT_GT(water.puddleCount(), 0);
  ASSERT_FALSE(water.node()->hidden);
  const auto built = water.node()->geometry;
  water.update(engine, {carAt(1050)});
  EXPECT_EQ(water.node()->geometry, built) << "moving within a cell";
  // From 1050 to 1100 the car enters another cell, so the set of cells shown changes and the mesh
  // with it.
  water.update(engine, {carAt(1100)});
  EXPECT_NE(water.node()->geometry, built);

  RallyEngine other(9, racers(3), RallyStage::canyon, 5000);
  const auto before = water.node()->geometry;
  // The car has not moved; only the seed went from 8 to 9, so the cells alone cannot decide
  // whether the mesh is still good.
  water.update(other, {carAt(1100)});
  EXPECT_NE(water.node()->geometry, before) << "a new course";

  water.reset();
  EXPECT_TRUE(water.node()->hidden);
  EXPECT_FALSE(water.node()->geometry);

  RallyEngine desert(8, racers(3), RallyStage::desert, 5000);
  // The canyon's water is built again first, since reset has just removed it and the desert must
  // have something to take away.
  water.update(engine, {carAt(1000)});
  water.update(desert, {carAt(1000)});
  EXPECT_TRUE(water.node()->hidden);
  EXPECT_FALSE(water.node()->geometry);
}

TEST(RallyWaterRenderer, SheetsLieJustAboveTheirLevelsWithin16BitIndices) {
  for (const std::int64_t seed : {1, 2, 3}) {
    RallyEngine engine(seed, racers(6), RallyStage::canyon, 5000);
    // Six cars far apart ask for 30 cells; the first 24 are drawn.
    RallyWaterRenderer water;
    // The cars are 700 m apart, so their five cells each do not overlap: 6 x 5 = 30.
    water.update(engine, {carAt(300), carAt(1000), carAt(1700), carAt(2400), carAt(3100), carAt(3800)});
    EXPECT_EQ(water.cellsShown().size(), 30u);
    EXPECT_LE(water.puddleCount(), 24);
    ASSERT_FALSE(water.node()->hidden) << seed;
    const SceneGeometry& mesh = *water.node()->geometry;
    // 24 basins of at most 672 vertices make 16128, well under the 65536 that two-byte indices can
    // address.
    EXPECT_LE(mesh.positions.size(), 16128u);
    EXPECT_EQ(mesh.elements.at(0).bytesPerIndex(), 2);
    EXPECT_TRUE(mesh.firstMaterial()->needsBlending());
    std::set<float> levels;
    for (std::size_t i = 0; i < mesh.positions.size(); ++i) {
      levels.insert(mesh.positions[i].y());
      // The fourth colour component is the opacity, kept between 0.72 and 0.96; the slack only
      // absorbs float rounding.
      EXPECT_GE(mesh.colors[i].w(), 0.72f - 1e-6f);
      EXPECT_LE(mesh.colors[i].w(), 0.96f + 1e-6f);
    }
    // One flat sheet per basin.
    EXPECT_LE(levels.size(), std::size_t(water.puddleCount()));
  }
}
