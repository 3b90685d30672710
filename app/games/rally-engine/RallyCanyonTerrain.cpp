/*
 * Layers the canyon's ground: relief gives seeded bumps and banks, puddle fixes one hollow per
 * stretch, and height sinks the hollow's bed into base plus relief. The base passed to height must
 * already hold courseWaves, because puddle adds them when it sets a water level.
 */
#include "app/games/rally-engine/RallyCanyonTerrain.h"

#include <algorithm>
#include <cmath>

#include "app/games/rally-engine/RallyMath.h"

namespace Orvanta::Rally {

double courseWaves(double z) { return 10.5 * std::sin(2 * pi * z / 240) - 0.2 * z; }

RallyCanyonTerrain::RallyCanyonTerrain(std::int64_t seed, std::shared_ptr<NativeTerrainStream> terrain)
    : seed_(seed), terrain_(std::move(terrain)), phase_(static_cast<double>(seed % 997) * 0.017) {}

// Smoothstep over the first 36 m keeps the start flat. Banks begin at |x| = 21 and w reaches 1 at
// |x| = 31.68.
double RallyCanyonTerrain::relief(double x, double z) const {
  const double s = clamp(z / 36, 0, 1);
  const double f = s * s * (3 - 2 * s);
  const double a = 2 * pi * z;
  const double floor = 0.95 * std::sin(a / 54 + phase_) + 0.55 * std::sin(a / 29 - 0.12 * x + phase_) +
                       0.38 * std::sin(0.23 * x + a / 17 - phase_);
  const double w = std::max((std::fabs(x) - 21) / 10.68, 0.0);
  const double bank = w * w * (1.5 + 0.8 * std::sin(0.11 * z + phase_) + 0.4 * std::sin(0.24 * z - 0.1 * x));
  return f * (floor + bank);
}

std::optional<RallyPuddle> RallyCanyonTerrain::puddle(double z) {
  if (!std::isfinite(z) || z < 0 || z >= 1'000'000) return std::nullopt;
  const auto k = static_cast<std::int64_t>(z / 96);
  if (auto it = puddles_.find(k); it != puddles_.end()) return it->second;
  std::uint64_t h = static_cast<std::uint64_t>(std::max<std::int64_t>(seed_, 1)) +
                    static_cast<std::uint64_t>(k) * 0x9E3779B97F4A7C15ull;
  h = (h ^ (h >> 30)) * 0xBF58476D1CE4E5B9ull;
  h = (h ^ (h >> 27)) * 0x94D049BB133111EBull;
  RallyPuddle p;
  p.id = k;
  p.x = (static_cast<double>(h & 0xFFFF) / 65535 - 0.5) * 38;
  p.z = 96.0 * static_cast<double>(k) + 64 + static_cast<double>((h >> 16) % 12);
  p.radiusX = 11 + static_cast<double>((h >> 24) & 1);
  p.radiusZ = 18 + static_cast<double>((h >> 28) % 3);
  const double g = terrain_->height(p.x, p.z, 63.36, 1.5).value_or(0.0) + courseWaves(p.z);
  p.level = relief(p.x, p.z) + g - 0.15;
  // First in, first out; an evicted puddle is recomputed identically.
  if (order_.size() >= cachedPuddles) {
    puddles_.erase(order_.front());
    order_.pop_front();
  }
  puddles_.emplace(k, p);
  order_.push_back(k);
  return p;
}

double RallyCanyonTerrain::height(double x, double z, double base) {
  const double h = base + relief(x, z);
  // Centres lie 64 to 75 m into a stretch with radiusZ 18 to 20, so a hollow spans at most 44 to
  // 95 m and other points skip the lookup.
  const double m = z - 96 * std::floor(z / 96);
  if (!(m > 43 && m < 96)) return h;
  const auto p = puddle(z);
  if (!p) return h;
  const double dx = (x - p->x) / p->radiusX, dz = (z - p->z) / p->radiusZ;
  const double q = dx * dx + dz * dz;
  if (q >= 1) return h;
  // The divisor is 1 - sqrt(0.2), so the bed fully replaces the ground inside q = 0.2, where it
  // rises from level - 0.5 to level.
  const double e = std::min((1 - std::sqrt(q)) / 0.5527864045000421, 1.0);
  const double t = e * e * (3 - 2 * e);
  const double bed = p->level - 0.5 + 0.5 * std::min(q / 0.2, 1.0);
  return h + (bed - h) * t;
}

}  // namespace Orvanta::Rally
