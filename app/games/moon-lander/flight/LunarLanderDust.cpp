/*
 * Finds where the engine plume meets the terrain and runs the dust thrown up there. Each update
 * locates the impact once, moves the existing particles in substeps, then emits new ones at a rate
 * that falls with the nozzle's height. Particles live in a vector that grows to its capacity and
 * is then reused as a ring, oldest first. Ground heights pass through one helper that turns
 * non-finite answers into none, so the edge of the terrain is handled the same way throughout.
 */
#include "app/games/moon-lander/flight/LunarLanderDust.h"

#include <algorithm>
#include <cmath>

namespace Orvanta {
namespace {

std::optional<double> sample(const LanderGround& ground, double x, double z) {
  const double h = ground(x, z);
  if (!std::isfinite(h)) return std::nullopt;
  return h;
}

LanderVector toVector(const std::array<float, 3>& a) { return {a[0], a[1], a[2]}; }
std::array<float, 3> toFloats(LanderVector v) {
  return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

}  // namespace

LanderVector LunarLanderDust::surfaceNormal(double x, double z, double fallback, LanderGround ground) {
  const double centre = sample(ground, x, z).value_or(fallback);
  const auto at = [&](double px, double pz) { return sample(ground, px, pz).value_or(centre); };
  // Samples lie 0.5 apart, so doubling their difference gives the slope. Ground rising 0.1 across
  // that span yields (-0.2, 1, 0) before normalising. A missing neighbour counts as level with the
  // centre.
  return normalized({-2 * (at(x + 0.25, z) - at(x - 0.25, z)), 1, -2 * (at(x, z + 0.25) - at(x, z - 0.25))});
}

std::optional<LunarLanderDust::Impact> LunarLanderDust::plumeImpact(const LunarLanderFrame& frame,
                                                                    LanderGround ground) {
  if (!frame.engine) return std::nullopt;
  const LanderVector down = rotate(frame.rotation, {0, -1, 0});
  // The plume must point clearly downwards. Written as a negation, the test also rejects NaN.
  if (!(down.y < -0.08)) return std::nullopt;
  const LanderVector nozzle = LanderVector{frame.position.x, frame.position.y, frame.position.z} + 2.0 * down;
  const auto below = sample(ground, nozzle.x, nozzle.z);
  if (!below || !(*below < nozzle.y)) return std::nullopt;
  double previous = 0, hit = -1;
  // Marches along the plume in steps of 2, up to 96, until a sample lies at or under the ground.
  // Meeting missing ground on the way means no impact.
  for (int i = 1; i <= 48; ++i) {
    const double t = 2.0 * i;
    const LanderVector p = nozzle + t * down;
    const auto h = sample(ground, p.x, p.z);
    if (!h) return std::nullopt;
    if (nozzle.y + down.y * t <= *h) {
      hit = t;
      break;
    }
    previous = t;
  }
  if (hit < 0) return std::nullopt;
  double lo = previous, hi = hit;
  // Eight halvings narrow the 2 long bracket to about 0.008. With level ground 5 below an upright
  // nozzle the march stops at 6, and the search between 4 and 6 ends near 4.996.
  for (int i = 0; i < 8; ++i) {
    const double mid = (lo + hi) / 2;
    const LanderVector p = nozzle + mid * down;
    const double ray = nozzle.y + down.y * mid;
    if (sample(ground, p.x, p.z).value_or(ray) < ray) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  const double t = (lo + hi) / 2;
  const LanderVector p = nozzle + t * down;
  const double surface = sample(ground, p.x, p.z).value_or(nozzle.y + down.y * t);
  // The last two values differ: distance runs along the plume, clearance is the vertical drop
  // under the nozzle. Emission uses the clearance.
  return Impact{nozzle, {p.x, surface, p.z}, surfaceNormal(p.x, p.z, surface, ground), down, t, nozzle.y - *below};
}

void LunarLanderDust::update(const LunarLanderFrame& frame, double dt, double gravity, LanderGround ground) {
  if (!std::isfinite(dt) || dt <= 0) return;
  const double span = std::min(dt, 0.25);
  impact = plumeImpact(frame, ground);
  const int substeps = std::max(static_cast<int>(std::ceil(span * 120)), 1);
  const double h = span / substeps;
  for (int i = 0; i < substeps; ++i) {
    for (Particle& particle : particles) {
      if (!particle.alive()) continue;
      particle.age += static_cast<float>(h);
      particle.velocity[1] -= static_cast<float>(gravity * h);
      for (int k = 0; k < 3; ++k) particle.position[k] += static_cast<float>(particle.velocity[k] * h);
      const auto g = sample(ground, particle.position[0], particle.position[2]);
      if (!g) {
        // Dust that leaves the terrain is expired at once, and its slot waits in the ring to be
        // overwritten.
        particle.age = particle.lifetime;
        continue;
      }
      if (particle.position[1] < *g + 0.05) {
        const double before = particle.position[1];
        particle.position[1] = static_cast<float>(*g + 0.05);
        const LanderVector n = surfaceNormal(particle.position[0], particle.position[2], before, ground);
        LanderVector v = toVector(particle.velocity);
        const double into = dot(v, n);
        // Removes the speed into the surface and returns a fifth of it, after which friction
        // scales the whole velocity. On level ground (3, -1, 0) becomes (3, 0.2, 0) and then
        // (2.34, 0.156, 0).
        if (into < 0) v = v - (1.2 * into) * n;
        particle.velocity = toFloats(0.78 * v);
      }
    }
  }
  if (!impact) {
    // Dropping the saved fraction means a new impact starts counting from zero.
    emission = 0;
    return;
  }
  const double strength = 1 / (1 + 0.125 * impact->clearance);
  // Fractions of a particle carry over between frames. A clearance of 8 gives strength 0.5 and 18
  // particles a second; the rate stays under 30, so one call spawns at most 8.
  emission += span * (24 * strength + 6);
  while (emission >= 1) {
    emission -= 1;
    if (particles.empty()) particles.reserve(capacity);
    spawn(*impact, strength, ground);
  }
}

void LunarLanderDust::spawn(const Impact& at, double strength, const LanderGround& ground) {
  const int k = sequence;
  const double push = 0.7 * strength + 0.3;
  const double spread = 0.8 + 0.12 * std::min(at.clearance, 80.0);
  const double angle = k * 2.3999632297;
  const LanderVector n = at.normal;
  const LanderVector u{std::cos(angle), 0, std::sin(angle)};
  // Projecting the horizontal direction onto the surface plane makes the dust spread along a slope
  // instead of into it.
  const LanderVector radial = normalized(u - dot(u, n) * n);
  // Five start distances repeat in turn. A clearance of 10 gives a spread of 2, so they are 0,
  // 0.4, 0.8, 1.2 and 1.6.
  const double offset = spread * (k % 5) / 5;
  const double x = at.position.x + offset * radial.x, z = at.position.z + offset * radial.z;
  const auto spawnHeight = sample(ground, x, z);
  if (!spawnHeight) return;
  // The part of the plume's direction that runs along the surface, zero when it strikes squarely.
  // It makes a slanted plume push dust ahead of it.
  const LanderVector tangent = at.direction - dot(at.direction, n) * n;
  const LanderVector velocity = (6 * push) * tangent + (push * ((k % 4) + 5)) * radial + push * n;
  const Particle particle{toFloats({x, *spawnHeight + 0.07, z}), toFloats(velocity), 0,
                          static_cast<float>(0.65 + 0.1 * (k % 3)), static_cast<float>(strength)};
  if (particles.size() < capacity) {
    particles.push_back(particle);
  } else {
    // The vector was filled from index 0, so next points at the oldest particle.
    particles[static_cast<std::size_t>(next)] = particle;
    next = (next + 1) % static_cast<int>(capacity);
  }
  sequence = (k + 1) % 100000;
}

}  // namespace Orvanta
