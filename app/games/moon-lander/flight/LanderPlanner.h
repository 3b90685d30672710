#pragma once
// The landing planner: from a frozen copy of the flight, its terrain and
// tower, it flies candidate plans in simulation with the live autopilots
// and physics, and returns only a plan whose flight ended landed (caught,
// for the booster), keeping the one with the most fuel left. Runs on a
// worker over its own snapshot; the stop token is read every 240 steps.
#include <expected>
#include <optional>
#include <stop_token>
#include <string>
#include <variant>

#include "app/interfaces/games/LanderEnvironment.h"
#include "app/interfaces/games/LanderVehicle.h"
#include "app/interfaces/games/MoonLanderPhysics.h"
#include "app/games/moon-lander/flight/LanderCollisionGrid.h"
#include "app/games/moon-lander/flight/LunarLanderGuidance.h"
#include "app/games/moon-lander/flight/StarshipCatch.h"
#include "app/games/moon-lander/flight/StarshipShipGuidance.h"

namespace Orvanta {

struct LanderPlanningSnapshot {
  MoonLanderPhysics flight;
  LanderVehicle vehicle = LanderVehicle::lunar;
  LanderEnvironment environment = LanderEnvironment::moon;
  std::optional<StarshipCatch> catchTower;
  LanderCollisionGrid grid;

  // The grid under a world point, ten times larger for the booster and ship.
  std::optional<double> scaledCollisionHeight(double x, double z) const {
    return grid.collisionHeight(x, z, vehicle);
  }
};

using LanderLandingPlan = std::variant<LunarLanderGuidance, StarshipGuidance, StarshipShipGuidance>;

struct LanderPlanError {
  enum class Kind { invalid, unavailable, cancelled };
  Kind kind = Kind::unavailable;
  std::string message;
  friend bool operator==(const LanderPlanError&, const LanderPlanError&) = default;
};

template <class Plan>
using LanderPlanResult = std::expected<Plan, LanderPlanError>;

// A requested site needs both coordinates; with either missing the planner chooses.
LanderPlanResult<LunarLanderGuidance> planLunarLanding(const LanderPlanningSnapshot& snapshot, std::optional<double> x,
                                                       std::optional<double> z, std::stop_token stop = {});
LanderPlanResult<StarshipGuidance> planBoosterCatch(const LanderPlanningSnapshot& snapshot, std::stop_token stop = {});
LanderPlanResult<StarshipShipGuidance> planShipLanding(const LanderPlanningSnapshot& snapshot,
                                                       std::stop_token stop = {});
// The planner for the snapshot's vehicle.
LanderPlanResult<LanderLandingPlan> planLanding(const LanderPlanningSnapshot& snapshot, std::optional<double> x,
                                                std::optional<double> z, std::stop_token stop = {});

}  // namespace Orvanta
