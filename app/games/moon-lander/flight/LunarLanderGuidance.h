#pragma once
// The lunar lander's autopilot and the landing sites it flies to. Sites
// are measured on the collision grid over a 7 m by 5 m footprint and
// ranked; the guidance turns the flight into its three controls once per
// step, before the physics step, for the live game and for the planner's
// simulated descents alike. Plain values; any thread.
#include <vector>

#include "app/interfaces/games/MoonLanderPhysics.h"
#include "app/games/moon-lander/flight/LanderCollisionGrid.h"
#include "app/games/moon-lander/flight/LanderGround.h"

namespace Orvanta {

struct LunarLandingSite {
  double x = 0;
  double z = 0;
  double height = 0;
  double slopeX = 0;
  double slopeZ = 0;
  double roughness = 0;
  friend bool operator==(const LunarLandingSite&, const LunarLandingSite&) = default;
};

// The site centred at (x, z); none when a footprint point is off the grid.
std::optional<LunarLandingSite> measureLandingSite(const LanderCollisionGrid& grid, double x, double z);
double siteTilt(const LunarLandingSite& site);
// At most 8 flat, smooth sites, best first (nearer the flight is better).
std::vector<LunarLandingSite> landingSiteCandidates(const MoonLanderPhysics& flight, const LanderCollisionGrid& grid);

struct LunarLanderGuidance {
  LunarLandingSite target;
  // The faster descent that brakes harder.
  bool efficient = false;
  // Throttle pulse accumulator: the on/off engine delivers a fraction of thrust over steps.
  double duty = 0;
  bool engineActive = false;
  friend bool operator==(const LunarLanderGuidance&, const LunarLanderGuidance&) = default;
};

// Writes the flight's throttle, steering and pitch control and the
// guidance's duty and engine flag; nothing else.
void steer(LunarLanderGuidance& guidance, MoonLanderPhysics& flight, double gravity, double thrust,
           LanderGround ground);

}  // namespace Orvanta
