// The flight step's fuel, attitude, contact and touchdown rules, the drag,
// and the pose drawing takes.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "app/games/moon-lander/flight/LanderFlight.h"

using namespace Orvanta;
using Outcome = MoonLanderPhysics::Outcome;

namespace {
constexpr double degree = std::numbers::pi / 180;
constexpr auto flatGround = [](double, double) { return 0.0; };

// The lunar constants without gravity, so a contact sees exactly the set velocity.
LanderStepConstants weightless() {
  LanderStepConstants constants = lunarStepConstants(LanderEnvironment::moon);
  constants.gravity = 0;
  return constants;
}

// At rest, upright and high enough by default that no pad touches during a short test.
MoonLanderPhysics aloft(double y = 100, double fuel = 50) {
  MoonLanderPhysics flight;
  flight.y = y;
  flight.fuel = fuel;
  return flight;
}

// Resting on its pads over the plane through them, rolled by `roll`.
MoonLanderPhysics resting(double roll) {
  // The pads lie 3 below the centre along the body axis. Measured straight down, the plane through
  // them is 3 / cos(roll) away, about 3.079 at 13°, so it passes through height zero right under
  // the centre.
  MoonLanderPhysics flight = aloft(3 / std::cos(roll), 10);
  flight.angle = roll;
  return flight;
}
// Height at x of the plane through leg 0's foot, sloped by the roll so that every pad meets it
// together. It leaves out z, which holds only while the pitch is zero. Callers pass a copy of the
// starting pose, otherwise the ground would move with the lander.
double planeUnder(const MoonLanderPhysics& flight, double x) {
  const LanderVector foot = LanderVector{flight.x, flight.y, flight.z} +
                            rotateToWorld(flight.angle, flight.pitch, landerLegs(LanderVehicle::lunar)[0]);
  return foot.y + std::tan(flight.angle) * (x - foot.x);
}
}  // namespace

TEST(LanderFlight, OnlyAFlyingFlightMoves) {
  for (const Outcome outcome : {Outcome::landed, Outcome::crashed, Outcome::missed}) {
    MoonLanderPhysics flight = aloft();
    flight.vy = -3;
    // Speed and throttle are both set so that a step which ran at all would change the state
    // compared below.
    flight.throttle = true;
    flight.outcome = outcome;
    const MoonLanderPhysics before = flight;
    step(flight, lunarStepConstants(LanderEnvironment::moon), {}, flatGround);
    EXPECT_EQ(flight, before) << rawValue(outcome);
  }
}

TEST(LanderFlight, FuelPowersTheEngineAndThrustersForTheFractionItLasts) {
  const auto constants = lunarStepConstants(LanderEnvironment::moon);
  const double dt = landerStepSeconds;
  // A step's full burn is 1/120 of a unit, so 0.004 lasts for 0.48 of the step. The thrust of 4.4
  // is scaled by that share while gravity acts for the whole step.
  MoonLanderPhysics flight = aloft(100, 0.004);
  flight.throttle = true;
  step(flight, constants, {}, flatGround);
  EXPECT_NEAR(flight.vy, (4.4 * 0.48 - 1.62) * dt, 1e-15);
  EXPECT_EQ(flight.fuel, 0);
  // The throttle is still on, but with an empty tank neither the engine nor the thrusters act:
  // only gravity changes vy and the spin stays zero.
  flight.steering = 1;
  const double vy = flight.vy;
  step(flight, constants, {}, flatGround);
  EXPECT_DOUBLE_EQ(flight.vy, vy - 1.62 * dt);
  EXPECT_EQ(flight.spin, 0);

  MoonLanderPhysics turning = aloft(100, 10);
  turning.steering = -0.5;
  turning.pitchControl = 1;
  step(turning, constants, {}, flatGround);
  // Thruster fuel follows the sum of both control magnitudes, 0.5 + 1 = 1.5, so steering left
  // costs as much as steering right.
  EXPECT_DOUBLE_EQ(turning.fuel, 10 - 0.12 * 1.5 * dt);
  EXPECT_DOUBLE_EQ(turning.spin, -0.5 * 0.65 * dt);
  EXPECT_DOUBLE_EQ(turning.pitchSpin, 0.65 * dt);
}

TEST(LanderFlight, AttitudeWrapsIntoAHalfTurnEitherWay) {
  MoonLanderPhysics flight = aloft();
  // One step turns it by 12/120 = 0.1, to 3.2. That is past π, so it wraps to about -3.083.
  flight.angle = 3.1;
  flight.spin = 12;
  step(flight, lunarStepConstants(LanderEnvironment::moon), {}, flatGround);
  EXPECT_NEAR(flight.angle, 3.2 - 2 * std::numbers::pi, 1e-12);
  EXPECT_LE(std::abs(flight.angle), std::numbers::pi);
}

TEST(LanderFlight, TouchdownSpeedLimits) {
  struct Case {
    double descent, drift;
    bool crashes;
  };
  // Descent and drift have separate limits, and the limit values themselves still pass: 3.25 down
  // and 1.95 sideways.
  for (const Case c : {Case{3.25, 0, false}, Case{3.26, 0, true}, Case{1, 1.95, false}, Case{1, 1.96, true}}) {
    // The pads start 0.005 up. Even the slowest case, descending at 1, covers 0.0083 in a step, so
    // every case makes contact in the single step taken.
    MoonLanderPhysics flight = aloft(3.005);
    flight.vy = -c.descent;
    flight.vx = c.drift;
    // Lunar gravity would add 1.62/120 = 0.0135 before contact and push the 3.25 case over its
    // limit.
    step(flight, weightless(), {}, flatGround);
    EXPECT_EQ(flight.outcome == Outcome::crashed, c.crashes) << c.descent << " " << c.drift;
    ASSERT_TRUE(flight.firstContactLeg.has_value());
    if (c.crashes) {
      EXPECT_EQ(flight.reason, "Touchdown speed exceeded");
      // The reported speed combines both parts, even when just one broke its limit: descent 1 with
      // drift 1.96 gives 2.2.
      EXPECT_DOUBLE_EQ(flight.impactSpeed, std::hypot(c.descent, c.drift));
    } else {
      EXPECT_GT(flight.vy, -c.descent) << "the contacts brake the fall";
    }
  }
}

TEST(LanderFlight, RestingLandsOnThe121stQuietStepOrCrashesWhenTooTilted) {
  struct Case {
    double roll;
    Outcome outcome;
    const char* reason;
  };
  // The allowed resting tilt lies between 11.5° and 13°. The steeper case is still judged at the
  // end of the settle, not on first contact.
  for (const Case c : {Case{0, Outcome::landed, "Soft touchdown"}, Case{11.5 * degree, Outcome::landed, "Soft touchdown"},
                       Case{13 * degree, Outcome::crashed, "Unsafe touchdown angle"}}) {
    MoonLanderPhysics flight = resting(c.roll);
    const MoonLanderPhysics start = flight;
    const auto ground = [&](double x, double) { return planeUnder(start, x); };
    int steps = 0;
    // The cap of 200 lets a flight that never settles fail the count below instead of hanging the
    // test.
    while (flight.outcome == Outcome::flying && steps < 200) {
      step(flight, weightless(), {}, ground);
      ++steps;
    }
    // 120 steps make one second of rest, and the verdict falls on the step after them.
    EXPECT_EQ(steps, 121) << c.roll;
    EXPECT_EQ(flight.outcome, c.outcome);
    EXPECT_EQ(flight.reason, c.reason);
    EXPECT_EQ(flight.impactSpeed, 0);
    EXPECT_FALSE(flight.throttle);
  }
}

TEST(LanderFlight, FiringTheEngineWhileRestingStartsTheSettleOver) {
  MoonLanderPhysics flight = resting(0);
  // Sixty steps are half a second of settling, well short of the verdict.
  for (int i = 0; i < 60; ++i) step(flight, weightless(), {}, flatGround);
  EXPECT_GT(flight.settledTime, 0.4);
  flight.throttle = true;
  step(flight, weightless(), {}, flatGround);
  // One firing step discards the whole half second. Time at rest has to be continuous to count.
  EXPECT_EQ(flight.settledTime, 0);
}

TEST(LanderFlight, TippingPast40DegreesInContactCrashesEvenAtRest) {
  MoonLanderPhysics flight = resting(41 * degree);
  const MoonLanderPhysics start = flight;
  // The ground is raised by 0.001 so the pads press into it on the very first step. The lander has
  // no speed, so neither the speed limit nor the settle time can explain the crash.
  step(flight, weightless(), {}, [&](double x, double) { return planeUnder(start, x) + 0.001; });
  EXPECT_EQ(flight.outcome, Outcome::crashed);
  EXPECT_EQ(flight.reason, "Lander tipped over");
}

TEST(LanderFlight, FirstContactIsTheEarliestCrossingAndTheLowerIndexOnTies) {
  MoonLanderPhysics level = aloft(3.01);
  // The level pads all cross at the same moment, since each falls 0.0167 through a gap of 0.01.
  // The tie goes to leg 0.
  level.vy = -2;
  step(level, weightless(), {}, flatGround);
  EXPECT_EQ(level.firstContactLeg, 0);

  // Rolled left, the pads at body x = +3 hang lowest: leg 1 before leg 3.
  MoonLanderPhysics rolled = aloft(3.01);
  rolled.angle = -2 * degree;
  // This height puts the lowest pads 0.01 above the ground, the same gap as in the level case: the
  // two terms undo the drop of the right side and the change in vertical reach. The left pads hang
  // 6 · sin 2° = 0.21 higher.
  rolled.y = 3.01 + 3 * std::sin(2 * degree) + 3 * (std::cos(2 * degree) - 1);
  rolled.vy = -2;
  step(rolled, weightless(), {}, flatGround);
  EXPECT_EQ(rolled.firstContactLeg, 1);
  step(rolled, weightless(), {}, flatGround);
  EXPECT_EQ(rolled.firstContactLeg, 1) << "written once";

  // Over no ground nothing touches.
  MoonLanderPhysics void_ = aloft(3.01);
  void_.vy = -2;
  // An empty optional means there is no ground at that point, which is different from ground at
  // height zero.
  step(void_, weightless(), {}, [](double, double) { return std::optional<double>{}; });
  EXPECT_FALSE(void_.firstContactLeg.has_value());
  EXPECT_EQ(void_.outcome, Outcome::flying);
}

TEST(LanderFlight, DragByWorldAndAttitude) {
  // Below zero height the air is no denser than at sea level, so the Earth case uses exactly
  // 1.225.
  MoonLanderPhysics flight = aloft(-5);
  flight.vx = 10;
  EXPECT_EQ(drag(flight, LanderVehicle::lunar, LanderEnvironment::moon), LanderVector{});
  // Side-on at sea level: k = ½ · 1.225 · 40 · 10 / 15000.
  const LanderVector earth = drag(flight, LanderVehicle::lunar, LanderEnvironment::earth);
  EXPECT_DOUBLE_EQ(earth.x, -0.5 * 1.225 * 40 * 10 / 15000 * 10);
  // Along the axis, 1000 m up in Mars's air.
  flight.vx = 0;
  flight.vy = -10;
  flight.y = 1000;
  const LanderVector mars = drag(flight, LanderVehicle::ship, LanderEnvironment::mars);
  // The density thins with height: 0.02 · exp(-1000/11100) is about 0.0183. Moving along the axis
  // exposes the ship's end area of 51, and the force points up against the fall.
  EXPECT_NEAR(mars.y, 0.5 * 0.02 * std::exp(-1000.0 / 11100) * 51 * 10 / 150000 * 10, 1e-15);
  flight.vy = -1e7;
  // The drag rate is capped at 120 per second. Over a 1/120 s step that can cancel the velocity
  // but never reverse it, however high the speed.
  EXPECT_DOUBLE_EQ(drag(flight, LanderVehicle::lunar, LanderEnvironment::earth).y, 120 * 1e7);
  flight.vy = 1e-7;
  // Below a tiny speed the drag is exactly zero, which avoids dividing by a vanishing length.
  EXPECT_EQ(drag(flight, LanderVehicle::lunar, LanderEnvironment::earth), LanderVector{});
}

TEST(LanderFlight, ImpulseAtAnOffsetTurnsTheVehicle) {
  MoonLanderPhysics flight;
  // The turn is offset × impulse over the inertia. (3, 0, 0) × (0, 1, 0) = (0, 0, 3), so the spin
  // is 3/8. The offset along z below gives (-2, 0, 0), hence a negative pitch spin.
  applyImpulse(flight, {0, 1, 0}, {3, 0, 0}, 8);
  EXPECT_EQ(flight.vy, 1);
  EXPECT_DOUBLE_EQ(flight.spin, 3.0 / 8);
  EXPECT_EQ(flight.pitchSpin, 0);
  applyImpulse(flight, {0, 1, 0}, {0, 0, 2}, 8);
  EXPECT_DOUBLE_EQ(flight.pitchSpin, -2.0 / 8);
}

TEST(LanderFlight, FrameCarriesThePoseAndWhetherTheEngineBurns) {
  MoonLanderPhysics flight = aloft(12.5);
  flight.angle = 0.5;
  flight.pitch = -0.25;
  flight.throttle = true;
  const LunarLanderFrame frame = landerFrame(flight, 2.5);
  EXPECT_EQ(frame.position.y, 12.5f);
  EXPECT_EQ(frame.time, 2.5f);
  EXPECT_TRUE(frame.engine);
  // The quaternion turns body up onto the flight's up axis.
  const auto [qx, qy, qz, qw] = frame.rotation;
  const LanderVector up = bodyUp(flight);
  // The second column of the quaternion's rotation matrix, which is where body up (0, 1, 0) ends
  // up. The frame stores floats, so the match is only to 1e-6.
  const double ux = 2 * (qx * qy - qw * qz), uy = 1 - 2 * (qx * qx + qz * qz), uz = 2 * (qy * qz + qw * qx);
  EXPECT_NEAR(ux, up.x, 1e-6);
  EXPECT_NEAR(uy, up.y, 1e-6);
  EXPECT_NEAR(uz, up.z, 1e-6);
  // The throttle is still on. A drawn flame needs fuel as well.
  flight.fuel = 0;
  EXPECT_FALSE(landerFrame(flight, 0).engine);
}

TEST(LanderVehicles, NamesTitlesWorldsAndConstants) {
  // Names match exactly: case, a trailing space or an empty string each make the lookup fail.
  for (const auto* raw : {"Lunar", "LUNAR", "", "ship "}) EXPECT_FALSE(landerVehicle(raw)) << raw;
  for (const auto vehicle : allLanderVehicles) EXPECT_EQ(landerVehicle(rawValue(vehicle)), vehicle);
  EXPECT_EQ(title(LanderVehicle::starship), "STARSHIP CATCH");
  EXPECT_EQ(title(LanderVehicle::ship), "STARSHIP SHIP");
  const auto lunarWorlds = supportedEnvironments(LanderVehicle::lunar);
  // The order is compared too, and Earth is absent for the lunar lander.
  EXPECT_EQ(std::vector(lunarWorlds.begin(), lunarWorlds.end()),
            (std::vector{LanderEnvironment::moon, LanderEnvironment::mars}));
  EXPECT_EQ(supportedEnvironments(LanderVehicle::ship).size(), 3u);
  EXPECT_EQ(contactPoints(LanderVehicle::starship).size(), 2u);
  EXPECT_EQ(contactPoints(LanderVehicle::ship)[3], (LanderVector{4, -26, 3}));
  EXPECT_EQ(landerEnvironment("mars"), LanderEnvironment::mars);
  EXPECT_FALSE(landerEnvironment("Moon"));
  EXPECT_EQ(landerOutcome("missed"), Outcome::missed);
  EXPECT_FALSE(landerOutcome("Landed"));
}
