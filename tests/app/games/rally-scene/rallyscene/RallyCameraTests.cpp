// Camera placement: the mode formulas, their smoothing, the terrain
// clearances and the canyon clamp, over a real course.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/games/rally-engine/RallyEngine.h"
#include "app/games/rally-scene/RallyCamera.h"

using namespace Orvanta::Rally;

namespace {

// Compares component by component, so a failure names the axis that is off.
void expectNear(Vec3 a, Vec3 b, double tolerance = 1e-9) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

// By default the car is at rest and unrotated, facing +z. Tests place it at y 1000 when they want
// the bare formulas, without the terrain lifting the camera.
RallyBody bodyAt(Vec3 position, Vec3 velocity = {}, Quat rotation = {}) {
  RallyBody body;
  body.position = position;
  body.velocity = velocity;
  body.rotation = rotation;
  return body;
}

// Height of the line from eye to target at fraction t, against the ground.
void expectClearSightline(const RallyEngine& engine, Vec3 eye, Vec3 target, int steps, double clearance) {
  // Samples start at the eye and stop one step short of the target: 20 steps cover t from 0 to
  // 0.95. Points with no ground below them are skipped.
  for (int i = 0; i < steps; ++i) {
    const double t = double(i) / steps;
    const Vec3 p = eye + (target - eye) * t;
    if (const auto h = engine.groundHeight(p.x, p.z)) {
      EXPECT_GE(p.y, *h + clearance - 1e-6) << "t " << t;
    }
  }
}

}  // namespace

// For a car at z 400 the eye sits 18 behind and 6 up, at z 382, and the aim 8 ahead and 1 up, at z
// 408. The first call has nothing stored to ease from, so it lands on the formula even with
// smoothing on.
TEST(RallyCamera, ChaseFormulaAndSmoothing) {
  RallyEngine engine(1, {RallySetup{}}, RallyStage::desert, 2000);
  // High above the ground, so no terrain raise applies.
  RallyCamera camera;
  const auto [eye, aim] = camera.chase(engine, bodyAt({0, 1000, 400}), true);
  expectNear(eye, {0, 1006, 382});
  expectNear(aim, {0, 1001, 408});

  // A step under 80 m eases in; a jump of 80 m or more is taken at once.
  struct Case {
    double dz;
    bool eased;
  };
  for (const Case c : {Case{10, true}, Case{79, true}, Case{81, false}}) {
    // Works on a copy, so each case starts from the same stored placement and not from the
    // previous case's result.
    RallyCamera moved = camera;
    const auto [e, a] = moved.chase(engine, bodyAt({0, 1000, 400 + c.dz}), true);
    const Vec3 target{0, 1006, 382 + c.dz};
    // An eased eye closes about 18% of the gap: for a move of 10 it goes from z 382 to about
    // 383.81, not to 392. At 81 it lands on the target directly.
    expectNear(e, c.eased ? eye + (target - eye) * 0.18126924692201818 : target);
    const Vec3 targetAim{0, 1001, 408 + c.dz};
    // The aim closes about 23% of its gap, so it catches up faster than the eye.
    expectNear(a, c.eased ? aim + (targetAim - aim) * 0.2340716616353513 : targetAim);
  }
  RallyCamera unsmoothed = camera;
  // With smoothing off the stored placement is ignored, even for a short move that would otherwise
  // ease.
  expectNear(unsmoothed.chase(engine, bodyAt({0, 1000, 410}), false).first, {0, 1006, 392});
}

// Walks the car along the course, on both sides of the centre line, 0.6 above the ground. Each
// mode gets a new camera and no smoothing, so a failure belongs to that one position.
TEST(RallyCamera, EveryModeKeepsItsEyeAboveTheCourse) {
  for (const RallyStage stage : {RallyStage::desert, RallyStage::alpine}) {
    RallyEngine engine(7, {RallySetup{}, RallySetup{}}, stage, 2000);
    for (double z = 0; z < 600; z += 37) {
      for (const double x : {-20.0, 0.0, 12.0}) {
        const double ground = engine.groundHeight(x, z).value_or(0);
        const RallyBody car = bodyAt({x, ground + 0.6, z}, {0, 0, 25});
        RallyCamera chase;
        const auto [eye, aim] = chase.chase(engine, car, false);
        expectClearSightline(engine, eye, aim, 20, 0.8);
        // The eye also needs 3 of clearance under itself. Where there is no ground, the -1e9
        // fallback lets the check pass.
        EXPECT_GE(eye.y, engine.groundHeight(eye.x, eye.z).value_or(-1e9) + 3 - 1e-9);

        RallyCamera spectator;
        const auto [se, sa] = spectator.spectator(engine, car, 1, false);
        expectClearSightline(engine, se, sa, 24, 0.8);
        EXPECT_GE(sa.y, engine.groundHeight(sa.x, sa.z).value_or(-1e9) + 2 - 1e-9);
      }
    }
  }
}

// Each car is placed so that the eye would tend to land beyond x 30.68. The hood case is the
// plainest: its offset has no sideways part on an unrotated car, so without the clamp the eye
// would be at 31.5. Only the eye is checked, not the aim.
TEST(RallyCamera, CanyonClampsEveryMode) {
  RallyEngine engine(3, {RallySetup{}, RallySetup{}}, RallyStage::canyon, 2000);
  const RallyBody left = bodyAt({31, 1000, 300}, {-20, 0, 10});
  const RallyBody right = bodyAt({30, 1000, 320}, {0, 0, 10});
  RallyCamera camera;
  EXPECT_LE(camera.chase(engine, left, false).first.x, 30.68);
  EXPECT_LE(camera.hood(engine, bodyAt({31.5, 1000, 300}), RallySetup{}, false).first.x, 30.68);
  EXPECT_LE(camera.spectator(engine, left, 4, false).first.x, 30.68);
  EXPECT_LE(camera.shared(engine, {left, right}, 1.6, false).first.x, 30.68);
}

TEST(RallyCamera, HoodDirection) {
  RallyEngine engine(1, {RallySetup{}}, RallyStage::desert, 2000);
  RallySetup setup;
  // Pitched 80 degrees up: the view rises by at most 0.6 before normalising.
  const Quat climb = axisAngle({1, 0, 0}, -80 * pi / 180);
  // Guards the sign of the angle: a negative turn about x has to point the nose up, or the climb
  // and dive cases would swap.
  ASSERT_GT(rotate(climb, {0, 0, 1}).y, 0.9);
  RallyCamera camera;
  const auto [eye, target] = camera.hood(engine, bodyAt({0, 1000, 100}, {}, climb), setup, false);
  // The target is always 30 from the eye. With the rise held at 0.6 per unit forward, it lies
  // about 15.4 up and 25.7 ahead.
  expectNear(target - eye, normalized(Vec3{0, 0.6, 1}) * 30);
  // Only the view direction is limited; the eye's mount point turns with the car's full rotation.
  expectNear(eye, Vec3{0, 1000, 100} + rotate(climb, {0, 0.5 * setup.bodyHeight + 0.72, -0.28 * setup.bodyLength}));
  // Diving: the view drops to -0.8.
  RallyCamera diving;
  const RallyBody dive = bodyAt({0, 1000, 100}, {}, axisAngle({1, 0, 0}, 80 * pi / 180));
  const auto [de, dt] = diving.hood(engine, dive, setup, false);
  expectNear(dt - de, normalized(Vec3{0, -0.8, 1}) * 30);

  // A stored point of another mode is not blended in; a stored direction is.
  RallyCamera fromChase;
  // `aim` holds a point in some modes and a unit direction in hood mode. Easing from a point as if
  // it were a direction would swing the view, so hood has to start afresh here.
  fromChase.aim = Vec3{0, 2, 50};
  const auto level = fromChase.hood(engine, bodyAt({0, 1000, 100}), setup, true);
  expectNear(level.second - level.first, normalized(Vec3{0, -0.1, 1}) * 30);
  RallyCamera fromHood;
  fromHood.aim = Vec3{1, 0, 0};
  const auto eased = fromHood.hood(engine, bodyAt({0, 1000, 100}), setup, true);
  // The blend of two unit vectors is shorter than 1, so it is normalised again before being scaled
  // to 30.
  const Vec3 expected = normalized(Vec3{1, 0, 0} + (normalized(Vec3{0, -0.1, 1}) - Vec3{1, 0, 0}) * 0.3296799539643607);
  expectNear(eased.second - eased.first, expected * 30);
}

// The heading comes from the velocity when the car is fast enough and from its facing when it is
// slow; speeds 1.5 and 10 fall on either side. A car pointing straight up has no level facing,
// which leaves +z as the fallback.
TEST(RallyCamera, SpectatorHeading) {
  RallyEngine engine(1, {RallySetup{}}, RallyStage::desert, 2000);
  const Quat facingX = axisAngle({0, 1, 0}, pi / 2);
  ASSERT_NEAR(rotate(facingX, {0, 0, 1}).x, 1, 1e-12);
  struct Case {
    std::string name;
    Vec3 velocity;
    Quat rotation;
    Vec3 heading;
  };
  const Quat upright = axisAngle({1, 0, 0}, -pi / 2);
  for (const Case& c : {Case{"slow car: its facing", {0, 0, 1.5}, facingX, {1, 0, 0}},
                        Case{"fast car: its drift", {0, 0, 10}, facingX, {0, 0, 1}},
                        Case{"slow car pointing up: +z", {}, upright, {0, 0, 1}}}) {
    SCOPED_TRACE(c.name);
    RallyCamera camera;
    const Vec3 position{0, 1000, 100};
    const auto [eye, aim] = camera.spectator(engine, bodyAt(position, c.velocity, c.rotation), 0, false);
    expectNear(aim, position + c.heading * 4 + Vec3{0, 1.5, 0});
    // The distance grows with speed: 21.225 at speed 1.5 and 22.5 at 10. The extra is capped at 8,
    // reached at a speed of about 53.
    const double radius = 21 + std::min(0.15 * length(c.velocity), 8.0);
    expectNear(eye, position - c.heading * radius + Vec3{0, 9, 0});
  }
}

TEST(RallyCamera, SharedFramesBothCarsOrFallsBackToChase) {
  RallyEngine engine(5, {RallySetup{}, RallySetup{}}, RallyStage::desert, 2000);
  RallyBody first = bodyAt({-10, 1000, 300}, {0, 0, 20});
  RallyBody second = bodyAt({10, 1000, 400}, {0, 0, 20});
  for (const double aspect : {1.0, 1.6, 3.0}) {
    RallyCamera camera;
    const auto [eye, aim] = camera.shared(engine, {first, second}, aspect, false);
    const Vec3 f = normalized(aim - eye);
    const Vec3 r = normalized(Vec3{-f.z, 0, f.x});
    const Vec3 u = normalized(cross(r, f));
    const double distance = length(aim - eye);
    // Half the height of the view per unit of depth; multiplied by the aspect it gives half the
    // width.
    const double tv = 0.43236106013315984;
    for (const RallyBody& car : {first, second}) {
      const Vec3 d = car.position - aim;
      // `d` is measured from the aim, so the distance from eye to aim is added to get the depth
      // from the eye.
      const double depth = dot(d, f) + distance;
      // Each car needs a margin of 5 inside the frame. At depth 100 and aspect 1.6 the half width
      // is about 69.2, so the car may be at most 64.2 to the side.
      EXPECT_LE(std::abs(dot(d, r)) + 5, aspect * tv * depth + 1e-6) << aspect;
      EXPECT_LE(std::abs(dot(d, u)) + 5, tv * depth + 1e-6) << aspect;
    }
  }

  // One or both fallen: the chase camera on the first live car, else the first.
  RallyBody fallen = second;
  fallen.fallen = true;
  RallyCamera chase, shared;
  // Two separate cameras, because a call leaves its placement stored in the camera. The pairs are
  // compared exactly, so the fallback must be the chase result itself.
  EXPECT_EQ(shared.shared(engine, {first, fallen}, 1.6, false), chase.chase(engine, first, false));
  RallyBody firstFallen = first;
  firstFallen.fallen = true;
  RallyCamera chase2, shared2;
  EXPECT_EQ(shared2.shared(engine, {firstFallen, second}, 1.6, false), chase2.chase(engine, second, false));
  RallyCamera chase3, shared3;
  EXPECT_EQ(shared3.shared(engine, {firstFallen, fallen}, 1.6, false), chase3.chase(engine, firstFallen, false));
}

// The camera looks along its local -z with +x to its right. For a level view along +z, right is
// therefore world -x. Looking straight up or down leaves no level right vector, so +x is used, and
// an eye on its target has no direction at all and looks along +z.
TEST(RallyCamera, LookRotation) {
  struct Case {
    std::string name;
    Vec3 eye, target;
    Vec3 forward, right;
  };
  for (const Case& c : {Case{"ahead", {0, 0, 0}, {0, 0, 5}, {0, 0, 1}, {-1, 0, 0}},
                        Case{"eye on target: +z", {1, 2, 3}, {1, 2, 3}, {0, 0, 1}, {-1, 0, 0}},
                        Case{"down a slope", {0, 10, 0}, {3, 6, 0}, {0.6, -0.8, 0}, {0, 0, 1}},
                        Case{"straight up: right is +x", {0, 0, 0}, {0, 9, 0}, {0, 1, 0}, {1, 0, 0}},
                        Case{"straight down", {0, 9, 0}, {0, 0, 0}, {0, -1, 0}, {1, 0, 0}},
                        Case{"behind", {0, 0, 0}, {0, 0, -2}, {0, 0, -1}, {1, 0, 0}}}) {
    SCOPED_TRACE(c.name);
    const auto q = RallyCamera::lookRotation(c.eye, c.target);
    const Quat rotation{q[0], q[1], q[2], q[3]};
    EXPECT_NEAR(length(rotation), 1, 1e-6);
    expectNear(rotate(rotation, {0, 0, -1}), c.forward, 1e-6);
    expectNear(rotate(rotation, {1, 0, 0}), c.right, 1e-6);
  }
}
