/*
 * Rates landing sites and flies the lander down to one. Candidates come from a regular scan of the
 * collision grid, each measured by nine heights, filtered by tilt and roughness, then scored. The
 * steering function works from the outside in: height and distance give a wanted vertical speed
 * and sideways acceleration, those give a thrust and a tilt, and the tilt gives the two attitude
 * controls. It must run once per step, because the throttle pulse accumulator advances with every
 * call.
 */
#include "app/games/moon-lander/flight/LunarLanderGuidance.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/games/moon-lander/flight/LanderBestSites.h"
#include "app/games/moon-lander/flight/LanderFlight.h"

namespace Orvanta {

std::optional<LunarLandingSite> measureLandingSite(const LanderCollisionGrid& grid, double x, double z) {
  constexpr double offsetsX[3]{-3.5, 0, 3.5};
  constexpr double offsetsZ[3]{-2.5, 0, 2.5};
  double footprint[3][3];
  for (int a = 0; a < 3; ++a) {
    for (int b = 0; b < 3; ++b) {
      const auto h = grid.height(x + offsetsX[a], z + offsetsZ[b]);
      if (!h) return std::nullopt;
      footprint[a][b] = *h;
    }
  }
  LunarLandingSite site{x, z, footprint[1][1], 0, 0, 0};
  // Slopes come from the middles of opposite edges, 7 apart in x and 5 in z. Heights of 1.0 and
  // 1.7 give slopeX = 0.1. The corners enter only through the roughness below.
  site.slopeX = (footprint[2][1] - footprint[0][1]) / 7;
  site.slopeZ = (footprint[1][2] - footprint[1][0]) / 5;
  for (int a = 0; a < 3; ++a) {
    for (int b = 0; b < 3; ++b) {
      const double plane = site.height + site.slopeX * offsetsX[a] + site.slopeZ * offsetsZ[b];
      site.roughness = std::max(site.roughness, std::abs(footprint[a][b] - plane));
    }
  }
  return site;
}

double siteTilt(const LunarLandingSite& site) { return std::atan(std::hypot(site.slopeX, site.slopeZ)); }

std::vector<LunarLandingSite> landingSiteCandidates(const MoonLanderPhysics& flight, const LanderCollisionGrid& grid) {
  LanderBestSites best;
  for (int x = -34; x <= 34; x += 2) {
    for (int z = -34; z <= 34; z += 2) {
      const auto site = measureLandingSite(grid, x, z);
      if (!site) continue;
      const double siteAngle = siteTilt(*site);
      if (siteAngle >= 0.18 || site->roughness >= 0.45) continue;
      // A lower score is better. A roughness of 0.1 costs 3.5, as much as about 58 of extra
      // distance.
      const double score = 35 * site->roughness + 12 * siteAngle + 0.06 * std::hypot(x - flight.x, z - flight.z);
      best.offer(*site, score);
    }
  }
  return std::move(best).take();
}

void steer(LunarLanderGuidance& guidance, MoonLanderPhysics& flight, double gravity, double thrust,
           LanderGround ground) {
  const LunarLandingSite& target = guidance.target;
  // Whatever the vehicle, the height is taken under the lunar feet.
  double h = std::numeric_limits<double>::infinity();
  for (const LanderVector leg : landerLegs(LanderVehicle::lunar)) {
    const LanderVector foot = LanderVector{flight.x, flight.y, flight.z} + rotateToWorld(flight.angle, flight.pitch, leg);
    // The lowest foot decides. A foot off the terrain yields plus infinity and so drops out of the
    // minimum; if all four do, the line after the loop uses the target's height instead.
    h = std::min(h, foot.y - ground(foot.x, foot.z));
  }
  if (!std::isfinite(h)) h = (flight.y - target.height) - 3.0;

  const double dx = target.x - flight.x, dz = target.z - flight.z;
  const double distance = std::hypot(dx, dz);
  const double braking = std::max(0.55 * (thrust - gravity), 0.1);
  const double hFloor = std::max(h, 0.02);
  // Away from the target the lander does not descend below 12 but climbs back towards it, at 2
  // when h is 4 and at 0.5 when h is 11. Within 2 of the target it may go down.
  const bool descending = distance <= 2 || h >= 12;
  const double climb = std::min((12 - h) / 2, 2.0);

  double command = 0, gain = 1.4, feedForward = 0;
  if (!guidance.efficient) {
    // The allowed speed shrinks with the square root of height: with gravity 1.62 and h = 10 it is
    // about 3.7.
    command = descending ? -std::min(std::sqrt(0.86 * gravity * hFloor), 4.0) : climb;
  } else {
    gain = 3.0;
    const double stopping = std::sqrt(2 * braking * hFloor);
    if (descending) {
      command = -std::min(stopping, 12.0);
      // Once the braking curve is the active limit, its deceleration is added up front, so the
      // speed error need not build up first.
      feedForward = stopping < 12 && h > 1 ? braking : 0;
    } else {
      command = climb;
      feedForward = h > 1 ? braking : 0;
    }
  }
  const double vertical = std::clamp(gravity + feedForward + gain * (command - flight.vy), 0.0, thrust);
  const double ax = std::clamp(0.2 * dx - 0.95 * flight.vx, -0.8, 0.8);
  const double az = std::clamp(0.2 * dz - 0.95 * flight.vz, -0.8, 0.8);

  // Close over the site the vehicle levels itself to the site's slope.
  const double blend = distance < 1 ? std::max(std::min((3 - h) / 3, 1.0), 0.0) : 0.0;
  // With the engine nearly off, dividing by the small thrust would demand extreme tilts, so
  // gravity is the floor.
  const double support = std::max(vertical, gravity);
  const double roll = (1 - blend) * std::clamp(-std::atan2(ax, support), -0.3, 0.3) + blend * std::atan(target.slopeX);
  const double pitch = (1 - blend) * std::clamp(std::atan2(az, support), -0.3, 0.3) - blend * std::atan(target.slopeZ);
  flight.steering = std::clamp(8 * (roll - flight.angle) - 5 * flight.spin, -1.0, 1.0);
  flight.pitchControl = std::clamp(8 * (pitch - flight.pitch) - 5 * flight.pitchSpin, -1.0, 1.0);

  // A tilted engine lifts less, so the share is raised by the two cosines. The floor of 0.1
  // prevents division by a value near zero.
  const double fraction =
      std::min(vertical / std::max(thrust * std::cos(flight.angle) * std::cos(flight.pitch), 0.1), 1.0);
  guidance.engineActive = fraction > 0.02;
  flight.throttle = pulseThrottle(guidance.duty, fraction);

  // Just above the ground and slow enough, the engine is cut so the lander drops onto its feet.
  // This must follow the pulse call, whose result it overrides.
  if (h < 0.16 && flight.vy > -0.9 && std::hypot(flight.vx, flight.vz) < 0.45) {
    flight.throttle = false;
    guidance.engineActive = false;
  }
}

}  // namespace Orvanta
