/*
 * Checks the camera as plain numbers, without drawing anything. follow turns the fighters in play
 * and the view's aspect into a centre and a distance, cameraShake turns recent effects into a
 * strength, and placeCamera applies both to a scene node. The unsmoothed result serves as the
 * target that the smoothed one must approach.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "app/games/arena-scene/DivaderaCamera.h"

namespace {

using namespace Orvanta;
using namespace Orvanta::Arena;

// The defaults put a fighter in play; zero stocks or a respawn time still running takes it out of
// the frame.
DivaderaFighter fighterAt(double x, double y, int stocks = 3, double respawn = 0) {
  DivaderaFighter f;
  f.x = x;
  f.y = y;
  f.stocks = stocks;
  f.respawn = respawn;
  return f;
}

// With smoothing off the camera lands on its target in one call, whatever its starting values.
DivaderaCamera jumped(const std::vector<DivaderaFighter>& fighters, double aspect) {
  DivaderaCamera camera;
  camera.follow(fighters, false, aspect);
  return camera;
}

TEST(DivaderaCamera, FramesTheCoreAreaWhenNoFighterIsInPlay) {
  const std::vector<std::vector<DivaderaFighter>> nobody = {
      {}, {fighterAt(9, 12, 0), fighterAt(-15, 0, 2, 1.3)}};
  for (const auto& fighters : nobody) {
    const auto wide = jumped(fighters, 16.0 / 9.0);
    EXPECT_DOUBLE_EQ(wide.x, 0);
    EXPECT_DOUBLE_EQ(wide.y, 2.75);
    EXPECT_DOUBLE_EQ(wide.distance, 20);
    // A square view has to stand farther back than a wide one: 10 / 0.4663 + 4 is about 25.45,
    // against 20 at 16:9.
    EXPECT_NEAR(jumped(fighters, 1).distance, 10 / 0.46630765815499864 + 4, 1e-12);
  }
}

TEST(DivaderaCamera, ClampsFarFightersAndNarrowViews) {
  const auto far = jumped({fighterAt(60, 0), fighterAt(-3, 0)}, 1.6);
  const auto edge = jumped({fighterAt(20, 0), fighterAt(-3, 0)}, 1.6);
  EXPECT_DOUBLE_EQ(far.x, edge.x);
  EXPECT_DOUBLE_EQ(far.distance, edge.distance);
  // The fighter at 60 is framed as if at 20. The left end is -7 although the other fighter stands
  // at -3, so the frame keeps a minimum extent, and the centre is 6.5.
  EXPECT_DOUBLE_EQ(far.x, (20 - 7) / 2.0);
  // The aspect has a lower bound, so an extremely narrow view can't push the camera ever farther
  // away.
  EXPECT_DOUBLE_EQ(jumped({fighterAt(0, 0)}, 0.2).distance, jumped({fighterAt(0, 0)}, 0.4).distance);
  // A fighter with no number to frame leaves the frame as the others make it.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const auto lost = jumped({fighterAt(nan, nan), fighterAt(5, 2)}, 1.6);
  EXPECT_DOUBLE_EQ(lost.distance, jumped({fighterAt(5, 2)}, 1.6).distance);
}

TEST(DivaderaCamera, ZoomsOutFastAndInSlowlyWhenSmooth) {
  DivaderaCamera camera;  // distance 29, farther than the core's 20
  camera.follow({}, true, 16.0 / 9.0);
  // Moving in covers 0.055 of the gap per call: 29 - 9 * 0.055 = 28.505. Moving out, below, covers
  // 0.24, so a fighter leaving the frame is caught sooner.
  EXPECT_DOUBLE_EQ(camera.distance, 29 + (20 - 29) * 0.055);
  EXPECT_DOUBLE_EQ(camera.x, 0);
  EXPECT_DOUBLE_EQ(camera.y, 2.5 + (2.75 - 2.5) * 0.12);

  const std::vector spread{fighterAt(-20, 0), fighterAt(20, 0)};
  const double target = jumped(spread, 16.0 / 9.0).distance;
  // Guards the premise: were the target nearer, the slow rate would apply and the last check would
  // test the wrong branch.
  ASSERT_GT(target, camera.distance);
  const double before = camera.distance;
  camera.follow(spread, true, 16.0 / 9.0);
  EXPECT_DOUBLE_EQ(camera.distance, before + (target - before) * 0.24);
}

TEST(DivaderaCamera, ShakesOnFreshHitsOnlyWhileRunningWithMotion) {
  const auto effect = [](DivaderaEffectKind kind, double power, double age) {
    DivaderaEffect e;
    e.kind = kind;
    e.power = power;
    e.duration = 0.4;
    // Life counts down from the duration, so an age of 0 is an effect that has just begun.
    e.life = 0.4 - age;
    return e;
  };
  // A fresh hit of power 2 gives 0.08, or 0.04 per unit of power, and at age 0.075 half of that is
  // left. Time since the finish adds to the age: 0.05 + 0.1 leaves nothing. Two hits of power 1
  // and 2 give the stronger one's 0.08 and not a sum, and huge power stops at 0.1.
  const struct {
    std::vector<DivaderaEffect> effects;
    double finishedFor;
    bool running, reduceMotion;
    double shake;
  } cases[] = {
      {{effect(DivaderaEffectKind::hit, 2, 0)}, 0, true, false, 0.08},
      {{effect(DivaderaEffectKind::impact, 1, 0.075)}, 0, true, false, 0.02},
      {{effect(DivaderaEffectKind::hit, 2, 0.05)}, 0.1, true, false, 0},
      {{effect(DivaderaEffectKind::jump, 2, 0)}, 0, true, false, 0},
      {{effect(DivaderaEffectKind::hit, 1e300, 0)}, 0, true, false, 0.1},
      {{effect(DivaderaEffectKind::hit, std::numeric_limits<double>::quiet_NaN(), 0)}, 0, true, false, 0},
      {{effect(DivaderaEffectKind::hit, 1, 0), effect(DivaderaEffectKind::hit, 2, 0)}, 0, true, false, 0.08},
      {{effect(DivaderaEffectKind::hit, 2, 0)}, 0, false, false, 0},
      {{effect(DivaderaEffectKind::hit, 2, 0)}, 0, true, true, 0},
  };
  // c must stay a reference, because the failure message finds the row number from its address.
  for (const auto& c : cases) {
    EXPECT_NEAR(cameraShake(c.effects, c.finishedFor, c.running, c.reduceMotion), c.shake, 1e-12)
        << &c - cases;
  }
}

TEST(DivaderaCamera, SitsAboveTheFramedCentreAndLooksDownAtIt) {
  DivaderaCamera framing{.x = 2, .y = 3, .distance = 24};
  auto camera = SceneNode::make();
  // 95 times this time is a quarter turn, where a sine reaches 1, so the sideways offset is the
  // full 0.08.
  const double peak = std::numbers::pi / 2 / 95;
  placeCamera(*camera, framing, 0.08, peak);
  EXPECT_NEAR(camera->position.x(), 2.08, 1e-5);
  EXPECT_NEAR(camera->position.y(), 3 + 3.3 + 0.032, 1e-5);
  EXPECT_NEAR(camera->position.z(), 24, 1e-5);
  // Placed again without shake, since the offset would tilt the line to the centre. The camera
  // looks along its own negative z, and a dot product of 1 means that it points straight at the
  // framed centre.
  placeCamera(*camera, framing, 0, peak);
  const QVector3D forward = camera->transform().mapVector({0, 0, -1}).normalized();
  const QVector3D toCentre = (QVector3D(2, 3, 0) - camera->position).normalized();
  EXPECT_NEAR(QVector3D::dotProduct(forward, toCentre), 1, 1e-5);
}

}  // namespace
