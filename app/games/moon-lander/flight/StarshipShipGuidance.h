#pragma once
// The ship: its landing-site search over the ten-times larger world, the
// guidance that flies it to a site (on Earth falling belly-first, then
// flipping upright for the braking burn), and its flight step, which adds
// a hull-strike test to the shared contact step. Plain values; any thread.
#include <vector>

#include "app/interfaces/games/LanderEnvironment.h"
#include "app/interfaces/games/MoonLanderPhysics.h"
#include "app/games/moon-lander/flight/LanderGround.h"
#include "app/games/moon-lander/flight/LanderVector.h"
#include "app/games/moon-lander/flight/LunarLanderGuidance.h"

namespace Orvanta {

// At most 8 flat, smooth 15 m by 10 m patches within 240 m, best first.
std::vector<LunarLandingSite> shipLandingSites(const MoonLanderPhysics& flight, LanderGround terrain);

struct StarshipShipGuidance {
  struct Profile {
    // m/s²: the braking profile's deceleration, also its feed-forward.
    double braking = 0;
    // Metres above the site at which the Earth flip starts.
    double flipHeight = 0;
    friend bool operator==(const Profile&, const Profile&) = default;
  };

  LanderVector target;
  Profile profile;
  double slopeX = 0;
  double slopeZ = 0;
  LanderEnvironment environment = LanderEnvironment::moon;
  bool finalDescent = false;
  bool flipping = false;
  double duty = 0;
  bool engineActive = false;
  friend bool operator==(const StarshipShipGuidance&, const StarshipShipGuidance&) = default;
};

StarshipShipGuidance shipGuidance(const LunarLandingSite& site, StarshipShipGuidance::Profile profile,
                                  LanderEnvironment environment);
// Writes the flight's throttle, steering and pitch control, and the
// guidance's latches, duty and engine flag.
void update(StarshipShipGuidance& guidance, MoonLanderPhysics& flight, LanderGround terrain);
// One 1/120 s step of the ship.
void stepShip(MoonLanderPhysics& flight, LanderEnvironment environment, LanderGround terrain);

}  // namespace Orvanta
