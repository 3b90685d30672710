// What modules and the leaning unit add: drag and downforce, lift wings,
// the boost reservoir, the weight torque and the ballast controller.
#include <gtest/gtest.h>

#include "app/games/rally-engine/RallyLoads.h"

using namespace Orvanta::Rally;

namespace {
// The given list replaces the default one, so with({}) has no module at all, not even the engine a
// fresh setup carries.
RallySetup with(std::vector<RallyModule> modules) {
  RallySetup setup;
  setup.modules = std::move(modules);
  return setup;
}
RallyBody moving(double vz) {
  RallyBody body;
  body.velocity = {0, 0, vz};
  return body;
}
}  // namespace

TEST(RallyLoads, DragDownforceAndLift) {
  const RallySetup bare = with({});
  const auto drag = aeroLoads(bare, moving(20));
  // Drag grows with the square of speed over the frontal area, 1.65 wide by 0.65 high. At 20 m/s
  // that is about -167.3, against the motion.
  EXPECT_DOUBLE_EQ(drag.force.z, -0.6 * 0.65 * 1.65 * 0.65 * 400);
  EXPECT_EQ(drag.torque, Vec3{});

  const RallySetup winged = with({{0, RallyModuleKind::wing, 0, -0.8}});
  const double body = -0.6 * 0.65 * 1.65 * 0.65 * 400;
  const auto ahead = aeroLoads(winged, moving(20));
  EXPECT_NEAR(ahead.force.y, -228, 1e-9);
  EXPECT_NEAR(ahead.force.z, body - 0.6 * 0.2 * 400, 1e-9);
  // The wing presses down when driving forward, 0.57 * 400 = 228 at 20 m/s, and not in reverse.
  // Its drag of 48 still opposes the motion, so both terms change sign here.
  const auto back = aeroLoads(winged, moving(-20));
  EXPECT_NEAR(back.force.y, 0, 1e-9);
  EXPECT_NEAR(back.force.z, -body + 48, 1e-9);

  const RallySetup lift = with({{0, RallyModuleKind::liftWing, 0, 0}});
  const double weight = lift.effectiveMass() * 9.81;
  // At 200 m/s lift has reached its ceiling of 1.25 times the weight. The second wing below does
  // not raise the ceiling, which applies to the sum and follows the car's own effective mass.
  EXPECT_NEAR(aeroLoads(lift, moving(200)).force.y, 1.25 * weight, 1e-6);
  const RallySetup two = with({{0, RallyModuleKind::liftWing, 0, 0}, {1, RallyModuleKind::liftWing, 0, 0}});
  EXPECT_NEAR(aeroLoads(two, moving(200)).force.y, 1.25 * two.effectiveMass() * 9.81, 1e-6);
  // A crawl gives exactly zero lift, not a tiny square of the speed.
  const auto slow = aeroLoads(lift, moving(0.05));
  EXPECT_EQ(slow.force.y, 0);

  const RallySetup fin = with({{0, RallyModuleKind::fin, 0, -0.8}});
  RallyBody sideways;
  sideways.velocity = {100, 0, 0};
  const auto side = aeroLoads(fin, sideways);
  // Sideways drag uses the side area, 0.65 high by 3.4 long. The fin adds 0.12 of the weight, a
  // term without speed in it.
  EXPECT_NEAR(side.force.x, -0.6 * 0.6 * 0.65 * 3.4 * 10000 - 0.12 * fin.effectiveMass() * 9.81, 1e-6);
}

TEST(RallyLoads, BoostReservoir) {
  const double dt = 1.0 / 120;
  RallyBody body;
  // Without a booster the call still fills in the unset charge and flag, so the body leaves with a
  // full, inactive reservoir.
  EXPECT_EQ(boostThrust(with({}), body, true, dt).force, Vec3{});
  EXPECT_EQ(body.boostCharge, 1.0);
  EXPECT_EQ(body.boostActive, false);

  const RallySetup one = with({{0, RallyModuleKind::booster, -0.65, -0.8}});
  int steps = 0;
  // The step bound ends the loop if the charge never drains. A full charge lasts 300 steps of
  // 1/120 s, or 2.5 s, and refilling takes 1200 steps, or 10 s.
  while (body.boostCharge.value_or(1) > 0 && steps < 1000) {
    const auto thrust = boostThrust(one, body, true, dt);
    EXPECT_TRUE(*body.boostActive);
    if (steps == 0) {
      EXPECT_EQ(thrust.force.z, 3600);
      EXPECT_NEAR(thrust.torque.y, 0.65 * 0.825 * 3600, 1e-9);  // a lone booster on the left yaws the car
    }
    ++steps;
  }
  EXPECT_NEAR(steps, 300, 1);
  boostThrust(one, body, true, dt);
  EXPECT_EQ(body.boostCharge, 0.0);
  EXPECT_FALSE(*body.boostActive);
  int refill = 0;
  while (*body.boostCharge < 1 && refill < 2000) {
    boostThrust(one, body, false, dt);
    ++refill;
  }
  EXPECT_NEAR(refill, 1200, 1);

  RallyBody last;
  last.boostCharge = 0.002;
  // One step costs 1/300 of the charge, about 0.00333. With 0.002 left, the step gets 0.002 * 300
  // = 0.6 of the thrust and the charge ends at exactly zero.
  EXPECT_NEAR(boostThrust(one, last, true, dt).force.z, 3600 * 0.6, 1e-9);
  EXPECT_EQ(last.boostCharge, 0.0);

  // A fallen car neither spends nor refills its charge, even with boost held.
  RallyBody fallen;
  fallen.fallen = true;
  fallen.boostCharge = 0.7;
  EXPECT_EQ(boostThrust(one, fallen, true, dt).force, Vec3{});
  EXPECT_EQ(fallen.boostCharge, 0.7);
  EXPECT_FALSE(*fallen.boostActive);

  const RallySetup pair = with({{0, RallyModuleKind::booster, -0.65, -0.8}, {1, RallyModuleKind::booster, 0.65, -0.8}});
  RallyBody both;
  const auto thrust = boostThrust(pair, both, true, dt);
  // The second booster adds a quarter: 3600 * 1.25 = 4500, not 7200. The mirrored positions cancel
  // the yaw.
  EXPECT_EQ(thrust.force.z, 4500);
  EXPECT_NEAR(thrust.torque.y, 0, 1e-9);
}

TEST(RallyLoads, LeaningUnitBallast) {
  const double dt = 1.0 / 120;
  RallySetup plain;
  RallyBody body;
  body.leaningOffset = RallyPlanar{0.3, 0};
  // A setup without the unit clears a leftover offset, so unset means there is no ballast, while a
  // level car with the unit holds a zero offset.
  EXPECT_EQ(leaningUnitTorque(body, plain, {}, true, dt), Vec3{});
  EXPECT_FALSE(body.leaningOffset);

  RallySetup unit;
  unit.leaningUnit = true;
  RallyBody level;
  const Vec3 still = leaningUnitTorque(level, unit, {}, true, dt);
  EXPECT_EQ(level.leaningOffset, RallyPlanar{});
  EXPECT_NEAR(length(still), 0, 1e-9);

  RallyBody air;
  air.leaningOffset = RallyPlanar{0.5, 0.5};
  // Off the ground the ballast gives no torque but keeps moving: 2.5 / 120 is about 0.021 per
  // step, so 0.5 becomes about 0.479.
  EXPECT_EQ(leaningUnitTorque(air, unit, {}, false, dt), Vec3{});
  EXPECT_NEAR(air.leaningOffset->x, 0.5 - 2.5 * dt, 1e-12);  // drifts back at most 2.5 m/s

  // Full steering at speed leans toward the turn.
  RallyBody fast;
  fast.velocity = {0, 0, 40};
  RallyInput steer;
  steer.steering = 1;
  leaningUnitTorque(fast, unit, steer, true, dt);
  EXPECT_GT(fast.leaningOffset->x, 0);
}
