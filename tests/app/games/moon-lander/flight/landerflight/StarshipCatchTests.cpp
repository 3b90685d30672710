// The booster's engines, gimbal and catch: the arms' closing, the contact
// window's outcomes, strikes, the settle in the arms, and the guidance
// flying the booster into them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <string>

#include "app/games/moon-lander/flight/LanderFlight.h"
#include "app/games/moon-lander/flight/StarshipCatch.h"

using namespace Orvanta;
using Outcome = MoonLanderPhysics::Outcome;

namespace {
constexpr double catchDegree = std::numbers::pi / 180;
constexpr auto noTerrain = [](double, double) { return -std::numeric_limits<double>::infinity(); };
// A tower at the origin with its arms 18 m apart, nothing captured and the settling time at zero.
StarshipCatch towerAt(double ground = 0) { return StarshipCatch{0, 0, ground, {}, 18, false, 0}; }
MoonLanderPhysics booster(double x, double y, double z, double vy = 0) {
  MoonLanderPhysics flight;
  flight.x = x;
  flight.y = y;
  flight.z = z;
  flight.vy = vy;
  flight.fuel = 100;
  return flight;
}
}  // namespace

TEST(StarshipCatch, GimbalSlewsAtItsRateWithinItsLimit) {
  StarshipPropulsion propulsion;
  propulsion.slewGimbal(1, 0);
  // One call turns the gimbal by half a degree, in radians.
  EXPECT_DOUBLE_EQ(propulsion.gimbalX, 0.008726646259971646);
  for (int i = 0; i < 40; ++i) propulsion.slewGimbal(1, 0);
  // 41 calls would make 20.5°, but the gimbal stops at 15°.
  EXPECT_DOUBLE_EQ(propulsion.gimbalX, 0.2617993877991494);
  const LanderVector axis = propulsion.thrustAxis();
  EXPECT_NEAR(length(axis), 1, 1e-12);
  // Tilting the axis must not lengthen it, or a gimballed engine would push harder; at 15° the
  // upward share falls to about 0.966.
  EXPECT_DOUBLE_EQ(axis.y, std::cos(0.2617993877991494));
  EXPECT_EQ(StarshipPropulsion{}.thrustAxis(), (LanderVector{0, 1, 0}));
}

TEST(StarshipCatch, FuelEnginesAndTheOuterRing) {
  StarshipCatch tower = towerAt();
  MoonLanderPhysics dry = booster(0, 3000, 300, -30);
  dry.fuel = 0;
  // Throttle and steering are both held to show that without fuel neither has any effect: no spin
  // appears and only gravity, 1.62 / 120 per step, changes the speed.
  dry.throttle = true;
  dry.steering = 1;
  tower.step(dry, LanderEnvironment::moon, noTerrain);
  EXPECT_EQ(dry.fuel, 0);
  EXPECT_EQ(dry.spin, 0);
  EXPECT_DOUBLE_EQ(dry.vy, -30 - 1.62 / 120);

  MoonLanderPhysics coasting = booster(0, 3000, 300, -30);
  tower.step(coasting, LanderEnvironment::moon, noTerrain);
  EXPECT_EQ(coasting.fuel, 100);

  // 13 engines until it falls slower than 25 m/s toward the catch point.
  MoonLanderPhysics falling = booster(0, 3000, 300, -30);
  falling.vz = -5;
  tower.step(falling, LanderEnvironment::moon, noTerrain);
  EXPECT_EQ(tower.propulsion.engineCount, 13);
  falling.vy = -20;
  tower.step(falling, LanderEnvironment::moon, noTerrain);
  EXPECT_EQ(tower.propulsion.engineCount, 3);
  falling.vy = -30;
  tower.step(falling, LanderEnvironment::moon, noTerrain);
  // The switch to 3 engines is one-way: falling at 30 m/s again does not bring back the 13.
  EXPECT_EQ(tower.propulsion.engineCount, 3);
}

TEST(StarshipCatch, ArmsCloseAtEightMetresASecondDownToSix) {
  StarshipCatch tower = towerAt();
  MoonLanderPhysics flight = booster(0, tower.armHeight() + 2, 0, -1);
  tower.step(flight, LanderEnvironment::moon, noTerrain);
  // One step closes the gap by 8 / 120 = 1/15 m.
  EXPECT_DOUBLE_EQ(tower.armGap, 18 - 1.0 / 15);
  // The 12 m from 18 to 6 take 180 steps, so 201 in all also show that the gap stops at 6. The
  // pins start 30 m above the arms and stay clear of them throughout.
  for (int i = 0; i < 200; ++i) tower.step(flight, LanderEnvironment::moon, noTerrain);
  EXPECT_EQ(tower.armGap, 6);
  EXPECT_EQ(flight.outcome, Outcome::flying);
}

TEST(StarshipCatch, ContactWindowOutcomes) {
  struct Case {
    const char* name;
    double x, pitch, vy, gap;
    std::optional<std::string> reason;  // none: caught
  };
  const Case cases[] = {
      {"caught", 0, 0, -1.9, 6, std::nullopt},
      {"too fast", 0, 0, -2.5, 6, "Catch speed exceeded"},
      {"tilted 5°", 0, 5 * catchDegree, -1, 6, "Uneven fin contact"},
      {"one pin off", 0.8, 0, -1, 6.8, "Uneven fin contact"},
  };
  for (const Case& c : cases) {
    StarshipCatch tower = towerAt();
    tower.armGap = c.gap;
    // The pins 5 mm above the arms.
    MoonLanderPhysics flight = booster(c.x, tower.armHeight() - 28 * std::cos(c.pitch) + 0.005, 0, c.vy);
    flight.pitch = c.pitch;
    // One step decides each case. The speeds bracket the catch limit between 1.9 and 2.5 m/s.
    tower.step(flight, LanderEnvironment::moon, noTerrain);
    if (c.reason) {
      EXPECT_EQ(flight.outcome, Outcome::crashed) << c.name;
      EXPECT_EQ(flight.reason.toStdString(), *c.reason) << c.name;
    } else {
      EXPECT_TRUE(tower.captured) << c.name << ": " << flight.reason.toStdString();
      // Being caught does not end the flight; the outcome stays open until the booster has settled
      // in the arms.
      EXPECT_EQ(flight.outcome, Outcome::flying);
    }
  }
}

TEST(StarshipCatch, StrikesAtTheGroundButNotAtTheTowerTop) {
  // A trial step far from the tower and without ground finds where the booster's bottom, 35.5 m
  // below its centre, ends up. The later boosters start from the same state, so heights can be set
  // to exactly that level.
  MoonLanderPhysics free = booster(0, 500, -27);
  StarshipCatch far = towerAt();
  far.x = 1e6;
  far.step(free, LanderEnvironment::moon, noTerrain);
  const double bottom = free.y - 35.5;

  MoonLanderPhysics grounded = booster(0, 500, -27);
  // Ground exactly level with the bottom already counts as a strike.
  far.step(grounded, LanderEnvironment::moon, [&](double, double) { return bottom; });
  EXPECT_EQ(grounded.reason, "Booster struck terrain");

  // The tower's top is 146 m above its ground, so here it just meets the booster's bottom. Unlike
  // the terrain, touching level is no strike; one centimetre more is.
  StarshipCatch tower = towerAt(bottom - 146);
  MoonLanderPhysics atop = booster(0, 500, -27);
  tower.step(atop, LanderEnvironment::moon, noTerrain);
  EXPECT_EQ(atop.outcome, Outcome::flying);
  StarshipCatch taller = towerAt(bottom - 146 + 0.01);
  MoonLanderPhysics inside = booster(0, 500, -27);
  taller.step(inside, LanderEnvironment::moon, noTerrain);
  EXPECT_EQ(inside.reason, "Booster struck tower");

  EXPECT_DOUBLE_EQ(tower.towerClearance(booster(0, 0, 30)), 38);
}

TEST(StarshipCatch, ACaughtBoosterLandsOnThe91stStillStep) {
  StarshipCatch tower = towerAt(10);
  tower.captured = true;
  MoonLanderPhysics flight = booster(0, 72, 0);
  flight.throttle = true;
  int steps = 0;
  // The cap of 200 only ends a booster that does not settle. 91 steps of 1/120 s are about 0.76 s
  // of stillness.
  while (flight.outcome == Outcome::flying && steps < 200) {
    tower.step(flight, LanderEnvironment::earth, noTerrain);
    ++steps;
  }
  EXPECT_EQ(steps, 91);
  EXPECT_EQ(flight.reason, "Caught by chopsticks");
  EXPECT_FALSE(flight.throttle);

  StarshipCatch moving = towerAt(10);
  moving.captured = true;
  // Settling starts partly done to show that movement resets it completely instead of merely
  // pausing it.
  moving.settling = 0.5;
  MoonLanderPhysics swaying = booster(0, 72, 0);
  swaying.vx = 1;
  moving.step(swaying, LanderEnvironment::earth, noTerrain);
  EXPECT_EQ(moving.settling, 0);

  // Once the flight has an outcome, a further step must leave both the booster and the tower
  // unchanged.
  const MoonLanderPhysics ended = flight;
  const StarshipCatch held = tower;
  tower.step(flight, LanderEnvironment::earth, noTerrain);
  EXPECT_EQ(flight, ended);
  EXPECT_EQ(tower, held);
}

TEST(StarshipGuidance, CaughtCoastingAndPulses) {
  StarshipCatch caught = towerAt();
  caught.captured = true;
  StarshipGuidance guidance{300, 1.5};
  MoonLanderPhysics flight = booster(20, 200, 40, -3);
  // Controls left over from before the catch are set on purpose, so that the guidance has
  // something to clear.
  flight.throttle = true;
  flight.gimbalX = 0.1;
  flight.steering = 1;
  guidance.update(flight, caught, 1.62);
  EXPECT_FALSE(flight.throttle);
  EXPECT_EQ(flight.gimbalX, 0);
  EXPECT_EQ(flight.steering, 0);

  // Far above the hand-off and its stopping distance: no burn, still steering.
  const StarshipCatch tower = towerAt();
  StarshipGuidance coast{300, 1.5};
  MoonLanderPhysics high = booster(200, 8000, 0, -60);
  coast.update(high, tower, 9.80665);
  EXPECT_FALSE(coast.braking);
  EXPECT_EQ(coast.duty, 0);
  EXPECT_FALSE(high.throttle);
  // The booster is 200 m to the side, so the gimbal already tilts to correct its course although
  // the engines are off.
  EXPECT_NE(high.gimbalX, 0);

  StarshipGuidance sideways{300, 1.5};
  MoonLanderPhysics lying = booster(0, 200, 0, -5);
  // Lying flat, the engines have almost no upward push, so the raw demand is enormous. It counts
  // as 1, fires one pulse and leaves no remainder that would keep the engines burning later.
  lying.pitch = std::numbers::pi / 2;
  sideways.update(lying, tower, 9.80665);
  EXPECT_EQ(sideways.duty, 0) << "a raw demand above 1 is one full pulse";
  EXPECT_TRUE(lying.throttle);
  EXPECT_FALSE(sideways.alignedForCatch) << "never with 13 engines";
}

TEST(StarshipGuidance, CatchesTheBoosterFromEveryStartWithAGentleEnoughProfile) {
  struct Start {
    double x, y, z, vx, vy, vz;
    LanderEnvironment environment;
    double handoff, margin;
    const char* reason;
  };
  // The planner tries profiles like these and keeps one that is caught.
  const Start starts[] = {
      {0, 1500, 60, 0, -60, 0, LanderEnvironment::moon, 300, 1.5, "Caught by chopsticks"},
      {-80, 2500, 120, 2, -80, -2, LanderEnvironment::mars, 300, 2.5, "Caught by chopsticks"},
      {-80, 2500, 120, 2, -80, -2, LanderEnvironment::mars, 300, 1.5, "Booster struck catch arm"},
      {60, 3000, 150, -3, -150, 0, LanderEnvironment::earth, 300, 1.5, "Caught by chopsticks"},
  };
  // The two Mars rows start identically and differ only in margin: 2.5 is caught and 1.5 hits an
  // arm. The failure is an expected result, so a change to the guidance that shifts either one
  // shows up here.
  for (const Start& start : starts) {
    StarshipCatch tower = towerAt(5);
    StarshipGuidance guidance{start.handoff, start.margin};
    MoonLanderPhysics flight = booster(start.x, start.y, start.z, start.vy);
    flight.vx = start.vx;
    flight.vz = start.vz;
    flight.fuel = 400;
    // The terrain matches the tower's own ground height of 5.
    const auto ground = [](double, double) { return 5.0; };
    // At 120 steps a second this allows 400 s of flight.
    for (int i = 0; i < 120 * 400 && flight.outcome == Outcome::flying; ++i) {
      // Guidance reads the tower as the last step left it, including the engine count and capture,
      // and sets the controls for the next step.
      guidance.update(flight, tower, gravity(start.environment));
      tower.step(flight, start.environment, ground);
    }
    EXPECT_EQ(flight.reason, start.reason) << rawValue(start.environment) << " margin " << start.margin;
  }
}
