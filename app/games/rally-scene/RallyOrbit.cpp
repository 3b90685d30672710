/*
 * Turns orbit angles and a distance into an eye and a target, then raises the eye until it clears
 * the ground below it and along the line to the target.
 */
#include "app/games/rally-scene/RallyOrbit.h"

#include <algorithm>
#include <cmath>

#include "app/games/rally-engine/RallyEngine.h"

namespace Orvanta::Rally {

std::pair<Vec3, Vec3> rallyOrbitPose(const RallyEngine& engine, int focus, bool pair, const RallyOrbit& orbit) {
  Vec3 target;
  double d = orbit.distance;
  if (pair && engine.bodies.size() >= 2) {
    const Vec3 a = engine.bodies[0].position, b = engine.bodies[1].position;
    target = (a + b) / 2;
    d = std::max(d, 1.6 * length(a - b) + 8);
  } else {
    target = engine.bodies.at(std::size_t(focus)).position;
  }
  Vec3 eye{target.x + std::sin(orbit.yaw) * std::cos(orbit.pitch) * d, target.y + std::sin(orbit.pitch) * d,
           target.z - std::cos(orbit.pitch) * std::cos(orbit.yaw) * d};
  if (const auto h = engine.groundHeight(eye.x, eye.z)) eye.y = std::max(eye.y, *h + 1.0);
  // The ground lookup has no height off the course or far out, so those
  // samples are skipped.
  const Vec3 start = eye;
  for (int k = 0; k < 16; ++k) {
    const double t = k / 16.0;
    const double x = start.x + (target.x - start.x) * t, z = start.z + (target.z - start.z) * t;
    // The sight line at t has height eye.y * (1 - t) + target.y * t. Solving that for 0.35 above
    // ground gives the lowest allowed eye.y; t ends at 15/16, so the divisor stays above zero.
    if (const auto g = engine.groundHeight(x, z)) eye.y = std::max(eye.y, (*g + 0.35 - target.y * t) / (1 - t));
  }
  if (engine.stage == RallyStage::canyon) eye.x = std::min(eye.x, 30.68);
  return {eye, target};
}

}  // namespace Orvanta::Rally
