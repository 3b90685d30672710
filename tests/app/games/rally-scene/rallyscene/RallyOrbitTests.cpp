// The pre-race orbit: its placement, the pair's framing and the clear
// sightline over the course.
#include <gtest/gtest.h>

#include <cmath>

#include "app/games/rally-engine/RallyEngine.h"
#include "app/games/rally-scene/RallyOrbit.h"

using namespace Orvanta::Rally;

// Yaw swings the eye sideways, pitch lifts it, and at yaw 0 it is straight behind on -z. Here it
// lands near (9.30, 1004.67, 190.30). At y 1000 the ground is too far below to raise it.
TEST(RallyOrbit, PlacementAroundOneRacer) {
  RallyEngine engine(3, {RallySetup{}, RallySetup{}}, RallyStage::desert, 2000);
  engine.bodies[1].position = {4, 1000, 200};
  const RallyOrbit orbit{0.5, 0.4, 12};
  const auto [eye, target] = rallyOrbitPose(engine, 1, false, orbit);
  EXPECT_EQ(target, engine.bodies[1].position);
  EXPECT_NEAR(eye.x, 4 + std::sin(0.5) * std::cos(0.4) * 12, 1e-9);
  EXPECT_NEAR(eye.y, 1000 + std::sin(0.4) * 12, 1e-9);
  EXPECT_NEAR(eye.z, 200 - std::cos(0.4) * std::cos(0.5) * 12, 1e-9);
}

TEST(RallyOrbit, APairThirtyMetresApartIsSeenFromAfar) {
  RallyEngine engine(3, {RallySetup{}, RallySetup{}}, RallyStage::desert, 2000);
  engine.bodies[0].position = {-15, 1000, 100};
  engine.bodies[1].position = {15, 1000, 100};
  const auto [eye, target] = rallyOrbitPose(engine, 0, true, RallyOrbit{});
  // The target is the midpoint of the two cars, not racer 0.
  EXPECT_EQ(target, (Vec3{0, 1000, 100}));
  EXPECT_GE(length(eye - target), 56 - 1e-9);
  // Without the pair flag the orbit keeps its own distance.
  const auto single = rallyOrbitPose(engine, 0, false, RallyOrbit{});
  // A default orbit has distance 11, so the 56 above comes from the pair's framing.
  EXPECT_NEAR(length(single.first - single.second), 11, 1e-9);
}

// Uses the starting positions the engine sets up, close to real ground, with low and steep
// pitches.
TEST(RallyOrbit, TheSightlineClearsTheGroundOnEveryStage) {
  for (const RallyStage stage : allRallyStages) {
    RallyEngine engine(5, {RallySetup{}, RallySetup{}}, stage, 2000);
    for (const double yaw : {0.0, 0.35, 1.6, 3.1}) {
      for (const double pitch : {0.08, 0.3, 1.25}) {
        const auto [eye, target] = rallyOrbitPose(engine, 0, true, RallyOrbit{yaw, pitch, 35});
        for (int k = 0; k < 16; ++k) {
          // Covers the line from the eye to 15/16 of the way, leaving out the target itself.
          const Vec3 p = eye + (target - eye) * (k / 16.0);
          EXPECT_GE(p.y, engine.groundHeight(p.x, p.z).value_or(-1e9) + 0.35 - 1e-6);
        }
        // Only the canyon limits the eye's x; elsewhere 1e9 makes the check pass.
        EXPECT_LE(eye.x, stage == RallyStage::canyon ? 30.68 : 1e9);
      }
    }
  }
}
