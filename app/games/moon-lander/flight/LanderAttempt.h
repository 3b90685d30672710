#pragma once
// The part of an attempt the frame loop spends its time on: the flight,
// the autopilot that may fly it, the booster's tower, and the time not
// yet spent in fixed 1/120 s steps. The session owns one and advances it
// once a frame; the phases, dust, debris and sound stay with the session.
#include <optional>

#include "app/interfaces/games/LanderEnvironment.h"
#include "app/interfaces/games/LanderVehicle.h"
#include "app/interfaces/games/MoonLanderPhysics.h"
#include "app/games/moon-lander/flight/LanderGround.h"
#include "app/games/moon-lander/flight/LunarLanderGuidance.h"
#include "app/games/moon-lander/flight/StarshipCatch.h"
#include "app/games/moon-lander/flight/StarshipShipGuidance.h"

namespace Orvanta {

struct LanderAttempt {
  LanderVehicle vehicle = LanderVehicle::lunar;
  LanderEnvironment environment = LanderEnvironment::moon;
  MoonLanderPhysics flight;
  std::optional<LunarLanderGuidance> guidance;
  std::optional<StarshipGuidance> boosterGuidance;
  std::optional<StarshipShipGuidance> shipGuidance;
  std::optional<StarshipCatch> catchTower;
  double accumulator = 0;
  long steps = 0;
  // Scene units below the terrain at which a vehicle counts as lost.
  double voidDepth = 600;

  // Spends a frame time, clamped to 0...0.25 s (so at most 30 steps), in
  // fixed steps until the flight's outcome changes; then the lost-vehicle
  // floor. The remainder waits in `accumulator`. Returns the steps taken.
  int advance(double seconds, LanderGround ground);
};

}  // namespace Orvanta
