// The boost trail's ring of puffs in race time, and the flames.
#include <gtest/gtest.h>

#include "app/games/rally-engine/RallyEngine.h"
#include "app/games/rally-scene/RallyBoostTrail.h"
#include "app/platform/scene/SceneGeometry.h"
#include "app/platform/scene/SceneNode.h"

using namespace Orvanta;
using namespace Orvanta::Rally;

namespace {

// Builds a setup whose only modules are `count` boosters. The list is cleared first, so whatever a
// default setup carries can't change the count. The first booster sits at x -0.5 and any later one
// at 0.5, and ids follow the index.
RallySetup withBoosters(int count) {
  RallySetup setup;
  setup.modules.clear();
  for (int i = 0; i < count; ++i) setup.modules.push_back({i, RallyModuleKind::booster, i == 0 ? -0.5 : 0.5, -0.8});
  return setup;
}

RallyBody boosting(double z) {
  RallyBody body;
  body.position = {0, 0, z};
  body.boostActive = true;
  return body;
}

}  // namespace

// The trail is driven by `engine.elapsed` alone: each update takes its time step from the change
// since the previous one, so the test moves the clock by hand. The order of the steps matters, as
// every count builds on the puffs left by the step before.
TEST(RallyBoostTrail, PuffsPerBoosterInRaceTime) {
  RallyEngine engine(1, {withBoosters(2), withBoosters(0)}, RallyStage::desert, 2000);
  auto camera = SceneNode::make();
  camera->position = {0, 5, -10};
  RallyBoostTrail trail;
  const std::vector<RallyBody> bodies{boosting(0), boosting(2)};
  engine.elapsed = 1;
  trail.update(engine, bodies, *camera, true);
  EXPECT_EQ(trail.alive(), 0) << "the first frame has no time step";
  engine.elapsed = 1.04;
  trail.update(engine, bodies, *camera, true);
  EXPECT_EQ(trail.alive(), 2) << "two boosters, and none on the buggy without";
  ASSERT_FALSE(trail.node()->hidden);
  // Four corners per puff, so two puffs give eight positions.
  EXPECT_EQ(trail.node()->geometry->positions.size(), 8u);

  // Paused: nothing changes.
  const auto kept = trail.node()->geometry;
  // The clock hasn't moved, so even the geometry object must be the same one, not an equal
  // rebuild.
  trail.update(engine, bodies, *camera, true);
  EXPECT_EQ(trail.node()->geometry, kept);

  // Far from the camera nothing is emitted.
  camera->position = {0, 0, 500};
  engine.elapsed = 1.08;
  // The 0.04 s step is long enough to emit, as the earlier one showed, so a count still at 2 means
  // the distance stopped it.
  trail.update(engine, bodies, *camera, true);
  EXPECT_EQ(trail.alive(), 2);

  // The ring holds 96 at most.
  camera->position = {0, 5, -10};
  for (int i = 0; i < 60; ++i) {
    engine.elapsed += 0.031;
    trail.update(engine, bodies, *camera, true);
  }
  EXPECT_LE(trail.alive(), 96);
  // A long gap ages by 0.1 s; the last puffs expire and the node hides.
  for (int i = 0; i < 3; ++i) {
    engine.elapsed += 2;
    // With emission off, three updates age the puffs by 0.3 s in all, although the clock moves 6
    // s.
    trail.update(engine, bodies, *camera, false);
  }
  EXPECT_EQ(trail.alive(), 0);
  EXPECT_TRUE(trail.node()->hidden);
  EXPECT_FALSE(trail.node()->geometry);

  // A race whose clock restarts empties the trail first.
  engine.elapsed += 0.04;
  trail.update(engine, bodies, *camera, true);
  // Puffs must be alive here, or the zero after the restart would prove nothing.
  ASSERT_GT(trail.alive(), 0);
  engine.elapsed = 0.5;
  trail.update(engine, bodies, *camera, true);
  EXPECT_EQ(trail.alive(), 0);
}

// Six cars with two boosters emit 12 puffs a step. The first update has no step, so nine emit 108
// in total, more than the 96 slots. Exactly 96 alive means the newest eight steps survive and the
// oldest was overwritten.
TEST(RallyBoostTrail, TheRingOverwritesItsOldestPuffs) {
  std::vector<RallySetup> setups(6, withBoosters(2));
  RallyEngine engine(1, setups, RallyStage::desert, 2000);
  auto camera = SceneNode::make();
  std::vector<RallyBody> bodies(6, boosting(0));
  RallyBoostTrail trail;
  for (int i = 0; i < 10; ++i) {
    engine.elapsed += 0.031;
    trail.update(engine, bodies, *camera, true);
  }
  EXPECT_EQ(trail.alive(), 96);
}

TEST(RallyBoostTrail, FlamesShowWhileBoostingAndShareOneMesh) {
  const RallySetup setup = withBoosters(2);
  const auto first = RallyBoostTrail::makeFlame(setup.modules[0], setup);
  const auto second = RallyBoostTrail::makeFlame(setup.modules[1], setup);
  // Compares the pointers: both flames use one geometry object, so a change to it would show on
  // every flame.
  EXPECT_EQ(first->geometry, second->geometry);
  EXPECT_EQ(first->geometry->positions.size(), 90u);
  EXPECT_EQ(first->geometry->elements.at(0).indexCount(), 420u);
  EXPECT_TRUE(first->hidden);
  EXPECT_EQ(first->name, "rallyBoostFlame");
  const Vec3 mount = setup.mountPoint(-0.5, -0.8, RallyModuleKind::booster);
  EXPECT_FLOAT_EQ(first->position.z(), float(mount.z - 0.34));

  RallyBody body = boosting(0);
  RallyBoostTrail::updateFlame(*first, body, 1, 2.0);
  EXPECT_FALSE(first->hidden);
  // At time 2.0 the sine's argument is 182.9, which gives an opacity of about 0.943. The flicker
  // stays between 0.78 and 0.98.
  EXPECT_NEAR(first->opacity, 0.88 + 0.1 * std::sin(91 * 2.0 + 0.9), 1e-9);
  // `boostActive` is still true, so this shows that a fallen car hides its flame even while
  // boosting.
  body.fallen = true;
  RallyBoostTrail::updateFlame(*first, body, 1, 2.0);
  EXPECT_TRUE(first->hidden);
}
