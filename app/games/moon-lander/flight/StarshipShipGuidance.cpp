/*
 * Finds flat ground for the ship, turns a chosen patch into a guidance value, and steers the
 * flight there through throttle and tilt controls that the physics step then consumes. The search
 * scores a grid of patches around the ship. The update reads position and velocity, sets two
 * one-way latches for the flip and the final descent, and carries a duty value for the pulsed
 * engine, so the same guidance object must be passed from step to step. The ship's own step adds
 * hull contact after the shared physics has run.
 */
#include "app/games/moon-lander/flight/StarshipShipGuidance.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>

#include "app/games/moon-lander/flight/LanderBestSites.h"
#include "app/games/moon-lander/flight/LanderFlight.h"

namespace Orvanta {
namespace {

std::optional<double> heightAt(const LanderGround& terrain, double x, double z) {
  // A non-finite height means there is no ground here, and the empty result lets the search drop
  // the whole patch.
  const double h = terrain(x, z);
  if (!std::isfinite(h)) return std::nullopt;
  return h;
}

}  // namespace

std::vector<LunarLandingSite> shipLandingSites(const MoonLanderPhysics& flight, LanderGround terrain) {
  LanderBestSites best;
  constexpr double offsetsX[3]{-3.5, 0, 3.5};
  constexpr double offsetsZ[3]{-2.5, 0, 2.5};
  for (int dx = -240; dx <= 240; dx += 8) {
    for (int dz = -240; dz <= 240; dz += 8) {
      const double x = flight.x + dx, z = flight.z + dz;
      const auto centre = heightAt(terrain, x, z);
      const auto left = heightAt(terrain, x - 7, z), right = heightAt(terrain, x + 7, z);
      const auto front = heightAt(terrain, x, z + 5), back = heightAt(terrain, x, z - 5);
      if (!centre || !left || !right || !front || !back) continue;
      // Central differences across 14 m and 10 m give the patch's plane; a rise of 0.7 m from left
      // to right is a slope of 0.05.
      const double slopeX = (*right - *left) / 14, slopeZ = (*front - *back) / 10;
      double roughness = 0;
      bool whole = true;
      for (const double a : offsetsX) {
        for (const double b : offsetsZ) {
          const auto h = heightAt(terrain, x + 2 * a, z + 2 * b);
          if (!h) {
            whole = false;
            break;
          }
          // Doubling the offsets puts the nine samples at up to 7 m and 5 m from the centre.
          // Roughness is the largest gap between a sample and the fitted plane, so an even slope
          // counts as smooth.
          roughness = std::max(roughness, std::abs(*h - *centre - 2 * a * slopeX - 2 * b * slopeZ));
        }
        if (!whole) break;
      }
      if (!whole) continue;
      const double siteAngle = std::atan(std::hypot(slopeX, slopeZ));
      if (siteAngle >= 0.1 || roughness >= 0.15) continue;
      // Lower is better. Roughness 0.1, angle 0.05 and a distance of 100 m give 3 + 1 + 3 = 7, so
      // a far patch must be clearly flatter to win.
      const double score = 30 * roughness + 20 * siteAngle + 0.03 * std::hypot(dx, dz);
      best.offer({x, z, *centre, slopeX, slopeZ, roughness}, score);
    }
  }
  return std::move(best).take();
}

StarshipShipGuidance shipGuidance(const LunarLandingSite& site, StarshipShipGuidance::Profile profile,
                                  LanderEnvironment environment) {
  StarshipShipGuidance guidance;
  guidance.target = {site.x, site.height, site.z};
  guidance.profile = profile;
  guidance.slopeX = site.slopeX;
  guidance.slopeZ = site.slopeZ;
  guidance.environment = environment;
  return guidance;
}

void update(StarshipShipGuidance& guidance, MoonLanderPhysics& flight, LanderGround terrain) {
  const double g = gravity(guidance.environment);
  const double braking = guidance.profile.braking;
  double clearance = std::numeric_limits<double>::infinity();
  for (const LanderVector leg : landerLegs(LanderVehicle::ship)) {
    const LanderVector foot = LanderVector{flight.x, flight.y, flight.z} + rotateToWorld(flight.angle, flight.pitch, leg);
    // With a NaN ground height the comparison is false and std::min keeps the earlier clearance,
    // so a foot over no ground does not count.
    clearance = std::min(clearance, foot.y - terrain(foot.x, foot.z));
  }
  const double attitude = tilt(flight);
  double h = flight.y - guidance.target.y - 26;
  if (clearance < h && attitude < 0.35) h = clearance;
  const double ex = guidance.target.x - flight.x, ez = guidance.target.z - flight.z;
  const double distance = std::hypot(ex, ez);
  const double drift = std::hypot(flight.vx, flight.vz);

  if (h < guidance.profile.flipHeight || guidance.environment != LanderEnvironment::earth) guidance.flipping = true;
  if (h < 3 && distance < 1 && drift < 0.2) guidance.finalDescent = true;
  // Over the last metres the blend trades position steering for the site's slope: 0 at 3 m, 0.5 at
  // 2 m and 1 from 1 m down, which lays the legs parallel to the ground.
  const double blend = guidance.finalDescent && guidance.flipping ? std::clamp((3 - h) * 0.5, 0.0, 1.0) : 0.0;

  // Before the Earth flip it falls belly-first.
  double angleTarget = 0, pitchTarget = std::numbers::pi / 2;
  if (guidance.flipping) {
    const double ax = std::clamp(0.12 * ex - 0.8 * flight.vx, -3.0, 3.0);
    const double az = std::clamp(0.12 * ez - 0.8 * flight.vz, -3.0, 3.0);
    angleTarget = blend * std::atan(guidance.slopeX) + (1 - blend) * std::clamp(-std::atan2(ax, g), -0.22, 0.22);
    pitchTarget = (1 - blend) * std::clamp(std::atan2(az, g), -0.22, 0.22) - blend * std::atan(guidance.slopeZ);
  }
  flight.steering = std::clamp(4 * (angleTarget - flight.angle) - 3.5 * flight.spin, -1.0, 1.0);
  flight.pitchControl = std::clamp(4 * (pitchTarget - flight.pitch) - 3.5 * flight.pitchSpin, -1.0, 1.0);

  double lead = 0, descent = -0.65;
  if (!guidance.finalDescent) {
    // Sideways error holds the ship up: 50 m off with a drift of 2 m/s gives a lead of 30 m, and
    // below that height it climbs at up to 2 m/s instead of sinking.
    lead = std::min(0.4 * distance + 5 * drift, 45.0);
    if (h >= lead) {
      // The speed from which constant braking stops at the lead height: with braking 5 and 40 m to
      // go, sqrt(400) = 20 m/s.
      const double profile = std::sqrt(2 * braking * std::max(0.0, h - lead));
      descent = profile < 0.65 ? -0.65 : profile < 55 ? -profile : -55;
    } else {
      descent = std::min(0.5 * (lead - h), 2.0);
    }
  }
  double demand = g + 4 * (descent - flight.vy);
  if (descent > -55 && lead + 1 < h && !guidance.finalDescent) demand += braking;

  double fraction = 0;
  if (guidance.flipping && attitude < 0.35) {
    const double available = 32 * std::cos(attitude);
    fraction = available >= 1 ? std::min(std::max(demand, 0.0) / available, 1.0) : std::min(std::max(demand, 0.0), 1.0);
  }
  flight.throttle = pulseThrottle(guidance.duty, fraction);
  // Taken from the wanted fraction and not from the pulse, so the flag stays on between pulses.
  guidance.engineActive = fraction > 0.02;

  if (std::min(clearance, h) < 0.2 && flight.vy > -1 && drift < 0.5) {
    flight.throttle = false;
    guidance.engineActive = false;
  }
}

void stepShip(MoonLanderPhysics& flight, LanderEnvironment environment, LanderGround terrain) {
  if (flight.outcome != MoonLanderPhysics::Outcome::flying) return;
  step(flight, shipStepConstants(environment), drag(flight, LanderVehicle::ship, environment), terrain);
  if (flight.outcome != MoonLanderPhysics::Outcome::flying) return;
  // Points along the hull's axis catch a strike that the shared step left as flying. A NaN ground
  // height fails the comparison and is no strike.
  for (const double height : {-24.0, 0.0, 25.0}) {
    const LanderVector point =
        LanderVector{flight.x, flight.y, flight.z} + rotateToWorld(flight.angle, flight.pitch, {0, height, 0});
    if (point.y < terrain(point.x, point.z)) {
      flight.outcome = MoonLanderPhysics::Outcome::crashed;
      flight.reason = QStringLiteral("Ship struck terrain");
      flight.impactSpeed = length({flight.vx, flight.vy, flight.vz});
      return;
    }
  }
}

}  // namespace Orvanta
