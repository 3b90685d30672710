/*
 * Searches for a landing by trial: each candidate plan is flown step by step on its own copy of
 * the snapshot's flight, and the landed one with the most fuel left is returned in its starting
 * state. planLanding picks the planner for the vehicle; the planners differ in candidates, step
 * function and budget but share fly for the loop and Best for the ranking. The best fuel so far is
 * fed back into fly, which drops a trial once its fuel has sunk to that level. A stop request ends
 * the whole search with an error.
 */
#include "app/games/moon-lander/flight/LanderPlanner.h"

#include <limits>
#include <vector>

#include "app/games/moon-lander/flight/LanderFlight.h"

namespace Orvanta {
namespace {

using Outcome = MoonLanderPhysics::Outcome;
// Two seconds of simulated flight at 1/120 s a step.
constexpr int stepsBetweenStopChecks = 240;

const char* const noLunarApproach =
    "No verified safe approach from the current state/fuel. Flight remains paused; do not claim a landing.";
const char* const noCatch =
    "No verified safe open-side catch with sufficient tower clearance from the current state/fuel. Flight remains "
    "paused; do not claim a catch.";
const char* const noShipLanding = "No verified safe ship landing from this state; flight remains paused";

// A failed trial moves the search on to the next candidate; a cancelled one ends it, even when a
// plan has already landed.
enum class Trial { landed, failed, cancelled };

// Flies one candidate: `stepOnce` advances the flight by a step; `holds`
// is checked before each step and fails the trial when false.
template <class Step, class Holds>
Trial fly(MoonLanderPhysics& flight, int budget, double bestFuel, const std::stop_token& stop, Step stepOnce,
          Holds holds) {
  // The order of the checks matters. holds comes before the outcome, so a touchdown that breaks
  // the rule fails. The outcome comes before the budget, so with 10'800 steps the state after the
  // last one is still judged and a landing there counts.
  for (int i = 0;; ++i) {
    if (!holds()) return Trial::failed;
    if (flight.outcome != Outcome::flying) return flight.outcome == Outcome::landed ? Trial::landed : Trial::failed;
    // Best accepts only strictly more fuel, so a trial at or under bestFuel is given up early;
    // this relies on fuel not rising in flight. Until something has landed bestFuel is −∞ and cuts
    // nothing short.
    if (i == budget || flight.fuel <= bestFuel) return Trial::failed;
    if (i % stepsBetweenStopChecks == 0 && stop.stop_requested()) return Trial::cancelled;
    stepOnce();
  }
}

// The candidate with the most fuel left wins; the earliest among equals.
template <class Plan>
struct Best {
  // Starting at −∞ lets the first landing win even with an empty tank.
  double fuel = -std::numeric_limits<double>::infinity();
  std::optional<Plan> plan;
  void offer(const MoonLanderPhysics& flight, const Plan& candidate) {
    if (flight.fuel <= fuel) return;
    fuel = flight.fuel;
    plan = candidate;
  }
};

LanderPlanError cancelled() { return {LanderPlanError::Kind::cancelled, "Planning was cancelled"}; }
LanderPlanError unavailable(const char* message) { return {LanderPlanError::Kind::unavailable, message}; }

}  // namespace

LanderPlanResult<LunarLanderGuidance> planLunarLanding(const LanderPlanningSnapshot& snapshot, std::optional<double> x,
                                                       std::optional<double> z, std::stop_token stop) {
  std::vector<LunarLandingSite> sites;
  if (x && z) {
    const auto site = measureLandingSite(snapshot.grid, *x, *z);
    // The empty check must come first, as the other two read the site. A tilt of exactly the
    // touchdown limit is already refused.
    if (!site || siteTilt(*site) >= landerMaximumTilt || site->roughness >= 0.45) {
      return std::unexpected(LanderPlanError{LanderPlanError::Kind::invalid,
                                             "Requested footprint is outside terrain, too steep or too rough"});
    }
    sites.push_back(*site);
  } else {
    sites = landingSiteCandidates(snapshot.flight, snapshot.grid);
  }
  // Kept as a named local because LanderGround stores only a pointer to the callable, which has to
  // outlive every step that uses it.
  const auto ground = [&](double px, double pz) { return snapshot.grid.collisionHeight(px, pz, snapshot.vehicle); };
  const LanderStepConstants constants = lunarStepConstants(snapshot.environment);
  Best<LunarLanderGuidance> best;
  for (const LunarLandingSite& site : sites) {
    for (const bool efficient : {false, true}) {
      // plan stays untouched while guidance is the copy handed to steer, so the caller receives
      // the state the simulated flight began with, not the one it ended in.
      const LunarLanderGuidance plan{site, efficient};
      LunarLanderGuidance guidance = plan;
      MoonLanderPhysics flight = snapshot.flight;
      // The budget of 10'800 steps is 90 s of flight. Drag is computed anew from the current
      // flight before each step, which then holds it constant.
      const Trial trial = fly(
          flight, 10'800, best.fuel, stop,
          [&] {
            steer(guidance, flight, constants.gravity, constants.thrust, ground);
            step(flight, constants, drag(flight, snapshot.vehicle, snapshot.environment), ground);
          },
          [] { return true; });
      if (trial == Trial::cancelled) return std::unexpected(cancelled());
      if (trial == Trial::landed) best.offer(flight, plan);
    }
  }
  // Also reached when there were no candidate sites at all.
  if (!best.plan) return std::unexpected(unavailable(noLunarApproach));
  return *best.plan;
}

LanderPlanResult<StarshipGuidance> planBoosterCatch(const LanderPlanningSnapshot& snapshot, std::stop_token stop) {
  if (!snapshot.catchTower) return std::unexpected(unavailable("No catch tower"));
  const auto ground = [&](double px, double pz) { return snapshot.scaledCollisionHeight(px, pz); };
  const double g = gravity(snapshot.environment);
  Best<StarshipGuidance> best;
  // Three handoffs times five margins give at most 15 trials; on equal fuel the earlier pair
  // stays.
  for (const double handoff : {240.0, 120.0, 40.0}) {
    for (const double margin : {1.0, 1.1, 1.2, 1.35, 1.5}) {
      const StarshipGuidance plan{handoff, margin};
      StarshipGuidance guidance = plan;
      // The tower is advanced together with the flight, so each trial needs its own copy as well.
      StarshipCatch tower = *snapshot.catchTower;
      MoonLanderPhysics flight = snapshot.flight;
      // A clearance under 5 before any step, or in the final state, fails the trial even if the
      // flight counts as landed.
      const Trial trial = fly(
          flight, 10'800, best.fuel, stop,
          [&] {
            guidance.update(flight, tower, g);
            tower.step(flight, snapshot.environment, ground);
          },
          [&] { return tower.towerClearance(flight) >= 5; });
      if (trial == Trial::cancelled) return std::unexpected(cancelled());
      if (trial == Trial::landed) best.offer(flight, plan);
    }
  }
  if (!best.plan) return std::unexpected(unavailable(noCatch));
  return *best.plan;
}

LanderPlanResult<StarshipShipGuidance> planShipLanding(const LanderPlanningSnapshot& snapshot, std::stop_token stop) {
  const auto ground = [&](double px, double pz) { return snapshot.scaledCollisionHeight(px, pz); };
  const std::vector<LunarLandingSite> sites = shipLandingSites(snapshot.flight, ground);
  Best<StarshipShipGuidance> best;
  for (const LunarLandingSite& site : sites) {
    // Every site is tried with all four profiles, and the guidance is built afresh for each pair.
    for (const StarshipShipGuidance::Profile profile :
         {StarshipShipGuidance::Profile{2, 350}, {5, 350}, {9, 350}, {9, 280}}) {
      const StarshipShipGuidance plan = shipGuidance(site, profile, snapshot.environment);
      StarshipShipGuidance guidance = plan;
      MoonLanderPhysics flight = snapshot.flight;
      // 14'400 steps allow 120 s, a third longer than the other two planners.
      const Trial trial = fly(
          flight, 14'400, best.fuel, stop,
          [&] {
            update(guidance, flight, ground);
            stepShip(flight, snapshot.environment, ground);
          },
          [] { return true; });
      if (trial == Trial::cancelled) return std::unexpected(cancelled());
      if (trial == Trial::landed) best.offer(flight, plan);
    }
  }
  if (!best.plan) return std::unexpected(unavailable(noShipLanding));
  return *best.plan;
}

LanderPlanResult<LanderLandingPlan> planLanding(const LanderPlanningSnapshot& snapshot, std::optional<double> x,
                                                std::optional<double> z, std::stop_token stop) {
  if (stop.stop_requested()) return std::unexpected(cancelled());
  // Moves each planner's own plan type into the common variant and passes an error through
  // unchanged.
  const auto wrap = [](auto result) -> LanderPlanResult<LanderLandingPlan> {
    if (!result) return std::unexpected(result.error());
    return LanderLandingPlan{*result};
  };
  // The requested x and z reach only the lunar planner; the other two choose their target
  // themselves.
  switch (snapshot.vehicle) {
    case LanderVehicle::lunar: return wrap(planLunarLanding(snapshot, x, z, stop));
    case LanderVehicle::starship: return wrap(planBoosterCatch(snapshot, stop));
    case LanderVehicle::ship: return wrap(planShipLanding(snapshot, stop));
  }
  // Reached only if the vehicle holds a value that matches no case.
  return std::unexpected(unavailable(noLunarApproach));
}

}  // namespace Orvanta
