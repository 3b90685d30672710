// The planner returns only plans whose simulated flight lands, and the
// plan flown again by the same steps lands the same way.
#include <gtest/gtest.h>

#include <cmath>
#include <stop_token>
#include <tuple>
#include <variant>

#include "app/games/moon-lander/flight/LanderFlight.h"
#include "app/games/moon-lander/flight/LanderPlanner.h"
#include "tests/app/games/moon-lander/flight/landerflight/LanderTestGrids.h"

using namespace Orvanta;
using Outcome = MoonLanderPhysics::Outcome;
using Kind = LanderPlanError::Kind;

namespace {
LanderPlanningSnapshot lunarSnapshot(double x, double y, double z) {
  LanderPlanningSnapshot snapshot;
  snapshot.flight.x = x;
  snapshot.flight.y = y;
  snapshot.flight.z = z;
  snapshot.flight.fuel = 90;
  // Smooth waves up to 2.5 high, so the grid offers both flat crests and slopes too steep to land
  // on.
  snapshot.grid = gridOf(64, [](double px, double pz) { return 2.5 * std::sin(px / 9) * std::cos(pz / 11); });
  return snapshot;
}

// The plan flown as the live game flies it.
MoonLanderPhysics flyLunar(const LanderPlanningSnapshot& snapshot, LunarLanderGuidance guidance) {
  MoonLanderPhysics flight = snapshot.flight;
  const auto ground = [&](double x, double z) { return snapshot.grid.height(x, z); };
  const auto constants = lunarStepConstants(snapshot.environment);
  // 14,400 steps are 120 s of flight. Running out leaves the outcome at flying, which the callers
  // report as a failure.
  for (int i = 0; i < 120 * 120 && flight.outcome == Outcome::flying; ++i) {
    // Steering comes first because it sets the controls that this step then consumes. Swapping the
    // two would fly each step on the previous decision.
    steer(guidance, flight, constants.gravity, constants.thrust, ground);
    step(flight, constants, drag(flight, LanderVehicle::lunar, snapshot.environment), ground);
  }
  return flight;
}
}  // namespace

TEST(LanderPlanner, ALunarPlanLandsWhenFlown) {
  for (const auto& [x, y, z] : {std::tuple{0.0, 30.0, 0.0}, {-15.0, 40.0, 12.0}, {20.0, 25.0, -20.0}}) {
    const LanderPlanningSnapshot snapshot = lunarSnapshot(x, y, z);
    const auto plan = planLunarLanding(snapshot, std::nullopt, std::nullopt);
    ASSERT_TRUE(plan) << plan.error().message;
    // The plan comes back with its running state at the start, not as the simulated flight left
    // it. Otherwise a second flight would begin with different engine decisions and could miss the
    // verified landing.
    EXPECT_EQ(plan->duty, 0);
    EXPECT_FALSE(plan->engineActive);
    const MoonLanderPhysics flown = flyLunar(snapshot, *plan);
    EXPECT_EQ(flown.outcome, Outcome::landed) << x << "," << z;
  }
}

TEST(LanderPlanner, LunarRequestsAndRefusals) {
  const LanderPlanningSnapshot snapshot = lunarSnapshot(0, 30, 0);
  // A site needs both coordinates. With only x given, the request is dropped and the search runs
  // as if nothing had been asked for.
  const auto chosen = planLunarLanding(snapshot, 4.0, std::nullopt);
  ASSERT_TRUE(chosen) << "one coordinate: the planner chooses";

  const LunarLandingSite flat = landingSiteCandidates(snapshot.flight, snapshot.grid).front();
  const auto requested = planLunarLanding(snapshot, flat.x, flat.z);
  ASSERT_TRUE(requested);
  EXPECT_EQ(requested->target, flat);
  // The wave is steepest along x here: 2.5/9 = 0.28, or about 15.5°.
  EXPECT_EQ(planLunarLanding(snapshot, 0.0, 0.0).error().kind, Kind::invalid) << "too steep";

  const auto offGrid = planLunarLanding(snapshot, 37.0, 0.0);
  ASSERT_FALSE(offGrid);
  EXPECT_EQ(offGrid.error(), (LanderPlanError{Kind::invalid,
                                              "Requested footprint is outside terrain, too steep or too rough"}));

  LanderPlanningSnapshot empty = snapshot;
  empty.grid = {};
  // The same empty grid gives two kinds of error. A named site is invalid because it has no
  // footprint there, while an open search merely finds nothing and is unavailable.
  EXPECT_EQ(planLunarLanding(empty, 0.0, 0.0).error().kind, Kind::invalid);
  const auto none = planLunarLanding(empty, std::nullopt, std::nullopt);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().kind, Kind::unavailable);
  EXPECT_EQ(none.error().message,
            "No verified safe approach from the current state/fuel. Flight remains paused; do not claim a landing.");

  // A good site no trial reaches: out of fuel.
  LanderPlanningSnapshot dry = snapshot;
  // The engine burns one unit per second, so this is half a second of thrust. The site itself is
  // fine, so the error must be unavailable, not invalid.
  dry.flight.fuel = 0.5;
  EXPECT_EQ(planLunarLanding(dry, flat.x, flat.z).error().kind, Kind::unavailable);

  LanderPlanningSnapshot crashed = snapshot;
  crashed.flight.outcome = Outcome::crashed;
  EXPECT_EQ(planLunarLanding(crashed, std::nullopt, std::nullopt).error().kind, Kind::unavailable);

  LanderPlanningSnapshot landed = snapshot;
  landed.flight.outcome = Outcome::landed;
  // After a landing there is no descent to plan, yet a plan still comes back, aimed at the first
  // candidate site.
  const auto first = planLunarLanding(landed, std::nullopt, std::nullopt);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->target, landingSiteCandidates(landed.flight, landed.grid).front());
  EXPECT_FALSE(first->efficient);
}

TEST(LanderPlanner, BoosterAndShipPlansVerifyTheirLanding) {
  LanderPlanningSnapshot booster = lunarSnapshot(0, 1500, 60);
  booster.vehicle = LanderVehicle::starship;
  booster.flight.vy = -60;
  booster.flight.fuel = 400;
  // Checked before the tower is set: the booster has nowhere else to go, so planning without one
  // fails with its own message.
  EXPECT_EQ(planBoosterCatch(booster).error(), (LanderPlanError{Kind::unavailable, "No catch tower"}));
  // The tower stands on the height that the collision ground reports at the origin, so the
  // simulation and the tower agree on where the ground is.
  booster.catchTower = StarshipCatch{0, 0, *booster.scaledCollisionHeight(0, 0), {}, 18, false, 0};
  const auto catchPlan = planLanding(booster, std::nullopt, std::nullopt);
  ASSERT_TRUE(catchPlan) << catchPlan.error().message;
  // std::get throws if planLanding returned another vehicle's guidance, so this also checks the
  // dispatch by vehicle.
  StarshipGuidance guidance = std::get<StarshipGuidance>(*catchPlan);
  // A copy, because the tower is stepped along with the booster and the snapshot has to stay as
  // planned.
  StarshipCatch tower = *booster.catchTower;
  MoonLanderPhysics flight = booster.flight;
  const auto ground = [&](double x, double z) { return booster.scaledCollisionHeight(x, z); };
  for (int i = 0; i < 10'800 && flight.outcome == Outcome::flying; ++i) {
    guidance.update(flight, tower, gravity(booster.environment));
    // The booster moves through the tower's own step, not the plain flight step, since the arms
    // decide the catch. The 10,800 steps are 90 s.
    tower.step(flight, booster.environment, ground);
  }
  EXPECT_EQ(flight.reason, "Caught by chopsticks");

  LanderPlanningSnapshot ship = lunarSnapshot(60, 500, -40);
  ship.vehicle = LanderVehicle::ship;
  ship.flight.fuel = 200;
  const auto shipPlan = planLanding(ship, std::nullopt, std::nullopt);
  ASSERT_TRUE(shipPlan) << shipPlan.error().message;
  StarshipShipGuidance shipGuidance = std::get<StarshipShipGuidance>(*shipPlan);
  MoonLanderPhysics shipFlight = ship.flight;
  // The ship uses the scaled ground for both steering and stepping. Mixing in the unscaled grid
  // would put the pads and the guidance on different surfaces.
  const auto shipGround = [&](double x, double z) { return ship.scaledCollisionHeight(x, z); };
  for (int i = 0; i < 14'400 && shipFlight.outcome == Outcome::flying; ++i) {
    update(shipGuidance, shipFlight, shipGround);
    stepShip(shipFlight, ship.environment, shipGround);
  }
  EXPECT_EQ(shipFlight.outcome, Outcome::landed) << shipFlight.reason.toStdString();

  LanderPlanningSnapshot nowhere = ship;
  // Without terrain no site can be verified, so the planner reports that instead of guessing one.
  nowhere.grid = {};
  EXPECT_EQ(planShipLanding(nowhere).error().message,
            "No verified safe ship landing from this state; flight remains paused");
}

TEST(LanderPlanner, ACancelledPlanStops) {
  std::stop_source source;
  // Stopped before planning begins, so the result does not depend on timing. Cancellation has its
  // own kind, so a caller can tell it from a search that found no landing.
  source.request_stop();
  const LanderPlanningSnapshot snapshot = lunarSnapshot(0, 30, 0);
  EXPECT_EQ(planLanding(snapshot, std::nullopt, std::nullopt, source.get_token()).error().kind, Kind::cancelled);
  LanderPlanningSnapshot ship = snapshot;
  ship.vehicle = LanderVehicle::ship;
  ship.flight.y = 500;
  // Called directly, not through planLanding, to show that the ship's planner heeds the token
  // itself.
  EXPECT_EQ(planShipLanding(ship, source.get_token()).error().kind, Kind::cancelled);
}
