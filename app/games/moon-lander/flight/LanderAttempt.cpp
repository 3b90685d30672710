/*
 * Turns uneven frame times into whole physics steps for whichever vehicle is flying. In a step the
 * autopilot, if there is one, acts on the flight first and the physics then moves it. The loop
 * stops early once the outcome leaves flying, and the floor check comes last.
 */
#include "app/games/moon-lander/flight/LanderAttempt.h"

#include <algorithm>
#include <cmath>

#include "app/games/moon-lander/flight/LanderCollisionGrid.h"
#include "app/games/moon-lander/flight/LanderFlight.h"

namespace Orvanta {

int LanderAttempt::advance(double seconds, LanderGround ground) {
  using Outcome = MoonLanderPhysics::Outcome;
  // An infinite or undefined frame time would spoil the accumulator for later frames, so it adds
  // nothing.
  if (!std::isfinite(seconds) || flight.outcome != Outcome::flying) return 0;
  accumulator += std::clamp(seconds, 0.0, 0.25);
  const double g = gravity(environment);
  int taken = 0;
  while (accumulator >= landerStepSeconds) {
    switch (vehicle) {
      case LanderVehicle::lunar: {
        const LanderStepConstants constants = lunarStepConstants(environment);
        if (guidance) steer(*guidance, flight, g, constants.thrust, ground);
        step(flight, constants, drag(flight, vehicle, environment), ground);
        break;
      }
      case LanderVehicle::starship:
        if (catchTower) {
          if (boosterGuidance) boosterGuidance->update(flight, *catchTower, g);
          catchTower->step(flight, environment, ground);
        }
        break;
      case LanderVehicle::ship:
        if (shipGuidance) update(*shipGuidance, flight, ground);
        stepShip(flight, environment, ground);
        break;
    }
    accumulator -= landerStepSeconds;
    ++steps;
    ++taken;
    if (flight.outcome != Outcome::flying) break;
  }
  // The floor drops four units per unit of distance from the origin: for the lunar lander at x =
  // 100, z = 0 with voidDepth 600 it lies at -400 - 600 = -1000.
  if (flight.outcome == Outcome::flying &&
      flight.y < -4 * std::hypot(flight.x, flight.z) - landerWorldScale(vehicle) * voidDepth) {
    flight.outcome = Outcome::missed;
    flight.reason = QStringLiteral("Missed the terrain");
  }
  return taken;
}

}  // namespace Orvanta
