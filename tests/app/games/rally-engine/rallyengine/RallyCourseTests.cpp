// The course: ground and its bounds, the hash behind the obstacles, the
// cells kept around the racers, crates, the canyon's relief and puddles,
// and the computer drivers' rotation.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/games/rally-engine/RallyEngine.h"

using namespace Orvanta::Rally;
using Orvanta::NativeTerrainStream;

// The strip of ground is 63.36 m wide, so its half width is 31.68: that x still has ground and
// 31.69 has none, on each stage.
TEST(RallyCourse, GroundEndsAtTheCourseEdgesAndFollowsTheLongWaves) {
  for (auto stage : allRallyStages) {
    RallyEngine engine(7, {}, stage, 2000);
    EXPECT_TRUE(engine.groundHeight(31.68, 10)) << rawValue(stage);
    EXPECT_FALSE(engine.groundHeight(31.69, 10));
    EXPECT_FALSE(engine.groundHeight(40, 10));
    // A NaN coordinate must come back as no ground, not as a NaN height that would spread through
    // the physics.
    EXPECT_FALSE(engine.groundHeight(0, std::numeric_limits<double>::quiet_NaN()));
    // Just past the edge the normal still has to be a finite unit vector, although no height
    // exists there.
    const Vec3 edge = engine.groundNormal(31.69, 10);
    EXPECT_TRUE(std::isfinite(edge.x) && std::isfinite(edge.y));
    EXPECT_NEAR(length(edge), 1, 1e-12);
  }
  RallyEngine desert(7, {}, RallyStage::desert, 2000);
  NativeTerrainStream stream(7, 0.65);
  // At z 60 the desert lies 10.5 - 12 = -1.5 m from the raw stream height; the next check shows no
  // offset at all on the start line, so the long wave sets in from there.
  EXPECT_NEAR(*desert.groundHeight(3, 60), *stream.height(3, 60, 63.36, 1.5) + 10.5 - 12, 1e-9);
  EXPECT_EQ(*desert.groundHeight(3, 0), *stream.height(3, 0, 63.36, 1.5));
  EXPECT_EQ(desert.terrain->seed(), 7);
  // Seed -4 gives a terrain seed of 1, while 7 is kept as it is.
  EXPECT_EQ(RallyEngine(-4, {}, RallyStage::desert, 2000).terrain->seed(), 1);
}

TEST(RallyCourse, HashAndObstacleCells) {
  // H(n) from an independent implementation; SplitMix64 without its final shift.
  struct Case {
    std::int64_t seed;
    std::uint64_t n, hash;
  };
  // Seed 0 with n 0 must give 0: shifts, xors and multiplications leave a zero at zero.
  const Case cases[] = {{0, 0, 0x0}, {0, 6, 0x53cb9f0cd3e99cf3ull}, {42, 7, 0x37e9671c2ae5a365ull},
                        {7319, 40, 0x6bc04a4541e0a667ull}};
  for (const auto& c : cases) {
    RallyEngine engine(c.seed, {}, RallyStage::desert, 2000);
    EXPECT_EQ(engine.courseHash(c.n), c.hash) << c.seed << " " << c.n;
  }
  RallyEngine engine(0, {}, RallyStage::forest, 2000);
  // The first three cells, 54 m of course, stay empty so that the start is clear.
  for (int cell : {0, 1, 2}) EXPECT_TRUE(engine.obstacles(cell).empty());
  // Cells are 18 m long and hold two obstacles, the second 7 m after the first: cell 3 has them at
  // 3 * 18 = 54 and at 61.
  const auto three = engine.obstacles(3);
  ASSERT_EQ(three.size(), 2u);
  EXPECT_EQ(three[0].id, 6);
  EXPECT_EQ(three[0].kind, RallyObstacleKind::bush);
  EXPECT_NEAR(three[0].x, 6.260786449988558, 1e-12);
  EXPECT_EQ(three[0].z, 54);
  EXPECT_EQ(three[1].z, 61);

  // 185 / 18 is 10.3, hence cell 10. The furthest cell kept is 23, 13 ahead.
  for (auto& body : engine.bodies) body.position.z = 185;  // cell 10
  engine.refreshObjects();
  ASSERT_FALSE(engine.objects.empty());
  EXPECT_EQ(engine.objects.front().z, 54);        // cell 3
  EXPECT_EQ(engine.objects.back().z, 18 * 23 + 7);  // cell 23
  EXPECT_EQ(engine.objects.size(), 2u * 21);

  // At z 2000 the racer is in cell 111. Its 22 cells fit a window of 8 behind, its own and 13
  // ahead; racer 0 gets 21 because cell 2, also in its window, is empty. The two windows don't
  // overlap, so the counts add up.
  engine.bodies[1].position.z = 2000;
  engine.refreshObjects();
  EXPECT_EQ(engine.objects.size(), 2u * 21 + 2u * 22);
  // Fallen racers keep no cells alive, so with everybody down the list empties.
  for (auto& body : engine.bodies) body.fallen = true;
  engine.refreshObjects();
  EXPECT_TRUE(engine.objects.empty());

  RallyEngine alpine(0, {}, RallyStage::alpine, 2000), desert(0, {}, RallyStage::desert, 2000);
  for (int cell = 3; cell < 40; ++cell) {
    // Only the alpine cactus is bigger; the same kind in the desert keeps size 1.0, so the size
    // depends on stage and kind together.
    for (const auto& o : alpine.obstacles(cell)) EXPECT_EQ(o.size, o.kind == RallyObstacleKind::cactus ? 2.2 : 1.0);
    for (const auto& o : desert.obstacles(cell)) EXPECT_EQ(o.size, 1.0);
  }
}

TEST(RallyCourse, CratesLieOnTheSeedsLanesAndAreCollectedAlongThePath) {
  RallyEngine engine(0, {}, RallyStage::desert, 500);
  const double lanes[] = {-6, 0, 6, -3, 3};
  for (int s = 0; s < 5; ++s) EXPECT_EQ(engine.crateX(s), lanes[s]) << s;

  // Passing crate 0 (z 90, x -6) at 90 m/s between two steps still collects it.
  auto previous = engine.bodies;
  const double ground = *engine.groundHeight(-6, 90);
  // The path runs from z 88.75 to 90.25, across the crate at 90, and 1 m above the ground at both
  // ends.
  previous[0].position = {-6, ground + 1, 89.5 - 0.75};
  engine.bodies[0].position = {-6, ground + 1, 89.5 + 0.75};
  previous[1] = engine.bodies[1];
  engine.collectSalvage(previous);
  EXPECT_EQ(engine.bodies[0].salvage, std::vector<int>{0});
  ASSERT_EQ(engine.events.size(), 1u);
  EXPECT_EQ(engine.events[0].kind, RallyEventKind::salvage);

  // Crate 2 (z 490) exists in a 500 m race, crate 3 (z 690) never does.
  engine.bodies[0].position = {6, *engine.groundHeight(6, 490) + 1, 490};
  // With previous and current equal the path has no length, so only the spot itself counts and
  // nothing between z 90 and 490 is swept.
  previous[0].position = engine.bodies[0].position;
  engine.collectSalvage(previous);
  EXPECT_EQ(engine.bodies[0].salvage, (std::vector<int>{0, 2}));
  // The x of -3 is crate 3's own lane for seed 0, so only the race's length can keep it from being
  // collected.
  engine.bodies[0].position = {-3, *engine.groundHeight(-3, 690) + 1, 690};
  previous[0].position = engine.bodies[0].position;
  engine.collectSalvage(previous);
  EXPECT_EQ(engine.bodies[0].salvage, (std::vector<int>{0, 2}));
}

TEST(RallyCourse, DriverRotation) {
  struct Case {
    std::int64_t seed;
    int index, style;
  };
  // The style is (seed + index) modulo 5, never negative: 12 + 3 = 15 gives 0, and -5 + 4 = -1
  // gives 4, where C++'s own remainder would give -1.
  const Case cases[] = {{12, 0, 2}, {12, 1, 3}, {12, 2, 4}, {12, 3, 0}, {13, 2, 0}, {-3, 0, 2}, {-1, 1, 0}, {-5, 4, 4}};
  for (const auto& c : cases) {
    RallyEngine engine(c.seed, {}, RallyStage::desert, 2000);
    EXPECT_EQ(engine.driverStyle(c.index), c.style) << c.seed << " " << c.index;
  }
}

TEST(RallyCanyon, ReliefFadesInAndBanksStartAt21Metres) {
  auto stream = std::make_shared<NativeTerrainStream>(5, 0.65);
  RallyCanyonTerrain canyon(5, stream);
  EXPECT_DOUBLE_EQ(canyon.phase(), 5 * 0.017);
  // Seed -1000 counts as -3 in the phase, which is what a remainder by 997 that keeps its sign
  // gives.
  EXPECT_DOUBLE_EQ(RallyCanyonTerrain(-1000, stream).phase(), -3 * 0.017);
  // On the start line and behind it the relief is exactly 0 over the whole width, so the grid
  // stands on the plain terrain.
  for (double x : {-31.68, 0.0, 20.0, 31.68}) {
    EXPECT_EQ(canyon.relief(x, 0), 0);
    EXPECT_EQ(canyon.relief(x, -40), 0);
  }
  // At z = 18 the fade is exactly one half of the full relief.
  const double phase = canyon.phase(), a = 2 * pi * 18.0;
  const double floor = 0.95 * std::sin(a / 54 + phase) + 0.55 * std::sin(a / 29 - 0.12 * 4 + phase) +
                       0.38 * std::sin(0.23 * 4 + a / 17 - phase);
  EXPECT_NEAR(canyon.relief(4, 18), 0.5 * floor, 1e-12);
  const double z = 50;
  const double b = 2 * pi * z;
  const double flat = 0.95 * std::sin(b / 54 + phase) + 0.55 * std::sin(b / 29 - 0.12 * 31.68 + phase) +
                      0.38 * std::sin(0.23 * 31.68 + b / 17 - phase);
  // The bank swings between 1.5 - 1.2 = 0.3 and 2.7, so it always rises. It is added in full here,
  // as x 31.68 is well outside the 21 m, and z 50 shows no fade any more.
  const double bank = 1.5 + 0.8 * std::sin(0.11 * z + phase) + 0.4 * std::sin(0.24 * z - 0.1 * 31.68);
  EXPECT_NEAR(canyon.relief(31.68, z), flat + bank, 1e-9);
}

TEST(RallyCanyon, PuddlesFollowTheSeedAndTheCacheKeepsThirtyTwo) {
  auto stream = std::make_shared<NativeTerrainStream>(1, 0.65);
  RallyCanyonTerrain canyon(1, stream);
  struct Case {
    std::int64_t seed, stretch;
    double x, z, rx, rz;
  };
  // From an independent implementation of the puddle hash.
  const Case cases[] = {{1, 0, -12.785244525825895, 67, 12, 18}, {1, 5, -14.838467994201572, 551, 11, 18},
                        {99, 3, -1.9937895780880437, 360, 12, 18}};
  for (const auto& c : cases) {
    RallyCanyonTerrain terrain(c.seed, stream);
    // Any z within a 96 m stretch finds its puddle: 10 m into stretch 5 is z 490, and the puddle's
    // centre lies at 551.
    const auto p = terrain.puddle(96.0 * static_cast<double>(c.stretch) + 10);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->id, c.stretch);
    EXPECT_NEAR(p->x, c.x, 1e-12);
    EXPECT_EQ(p->z, c.z);
    EXPECT_EQ(p->radiusX, c.rx);
    EXPECT_EQ(p->radiusZ, c.rz);
  }
  // Too far ahead, behind the start, infinite or NaN: each has no stretch number and must yield no
  // puddle.
  for (double z : {1'000'000.0, -1.0, std::numeric_limits<double>::infinity(), std::nan("")}) {
    EXPECT_FALSE(canyon.puddle(z));
  }
  // This asks for 33 stretches, one more than the cache holds, so stretch 0 is pushed out.
  for (int k = 0; k <= 32; ++k) {
    const auto p = canyon.puddle(96.0 * k);
    ASSERT_TRUE(p);
    EXPECT_GE(p->z, 96.0 * k + 64);
    EXPECT_LE(p->z, 96.0 * k + 75);
    EXPECT_LE(std::fabs(p->x), 19);
  }
  EXPECT_EQ(canyon.order().front(), 1);
  EXPECT_EQ(canyon.order().size(), 32u);
  // A dropped puddle is worked out again and must equal the one from a fresh terrain. Storing it
  // again pushes out stretch 1, which leaves 2 as the oldest.
  const auto first = RallyCanyonTerrain(1, stream).puddle(0);
  EXPECT_EQ(canyon.puddle(0), first);
  EXPECT_EQ(canyon.order().front(), 2);

  // Seeds 0, 1 and negative ones share the puddles' places and sizes; the levels follow the phase.
  auto zero = RallyCanyonTerrain(0, stream).puddle(500), minus = RallyCanyonTerrain(-8, stream).puddle(500),
       one = RallyCanyonTerrain(1, stream).puddle(500);
  EXPECT_EQ(zero->x, one->x);
  EXPECT_EQ(minus->z, one->z);
  EXPECT_EQ(minus->radiusZ, one->radiusZ);
  EXPECT_NE(zero->level, one->level);

  const auto p = *canyon.puddle(200);
  // At the centre the floor follows the water level, half a metre below it, and not the 3.0 passed
  // in as the ground beneath.
  EXPECT_NEAR(canyon.height(p.x, p.z, 3.0), p.level - 0.5, 1e-9);
  // At the rim the hollow has run out completely, so the ground is again exactly the base plus the
  // relief.
  EXPECT_EQ(canyon.height(p.x + p.radiusX, p.z, 3.0), 3.0 + canyon.relief(p.x + p.radiusX, p.z));
  // Seed 1 has its first puddle at z 67 with a radius of 18, so it starts at 49 and z 40 is
  // untouched.
  EXPECT_EQ(canyon.height(0, 40, 3.0), 3.0 + canyon.relief(0, 40));
}

TEST(RallyCanyon, TheEngineSeesWaterOnlyInThePuddlesOfTheCanyon) {
  RallyEngine canyon(3, {}, RallyStage::canyon, 2000), desert(3, {}, RallyStage::desert, 2000);
  ASSERT_TRUE(canyon.canyon);
  EXPECT_FALSE(desert.canyon);
  const auto p = *canyon.canyon->puddle(300);
  EXPECT_EQ(canyon.waterLevel(p.x, p.z), p.level);
  EXPECT_FALSE(desert.waterLevel(p.x, p.z));
  // Halfway to the rim it is already dry: the hollow is wider than the water in it.
  EXPECT_FALSE(canyon.waterLevel(p.x + p.radiusX * 0.5, p.z));
  EXPECT_NEAR(*canyon.groundHeight(p.x, p.z), p.level - 0.5, 1e-9);
}
