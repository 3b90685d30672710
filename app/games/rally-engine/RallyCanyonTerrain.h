#pragma once
// The canyon stage's own relief over the course ground: rolling bumps,
// banks toward the edges and one water-filled hollow in every 96 m stretch.
// A pure function of the seed and the point; the puddle cache (32 entries)
// only saves work.
//
// Owner: its race engine. Thread: the engine's; lookups fill the cache.
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <unordered_map>

#include "app/terrain/NativeTerrainStream.h"

namespace Orvanta::Rally {

struct RallyPuddle {
  std::int64_t id = 0;
  double x = 0, z = 0, radiusX = 0, radiusZ = 0, level = 0;
  friend bool operator==(const RallyPuddle&, const RallyPuddle&) = default;
};

class RallyCanyonTerrain {
 public:
  static constexpr std::size_t cachedPuddles = 32;

  RallyCanyonTerrain(std::int64_t seed, std::shared_ptr<NativeTerrainStream> terrain);

  std::int64_t seed() const { return seed_; }
  double phase() const { return phase_; }
  double relief(double x, double z) const;
  std::optional<RallyPuddle> puddle(double z);
  double height(double x, double z, double base);
  const std::deque<std::int64_t>& order() const { return order_; }

 private:
  std::int64_t seed_;
  std::shared_ptr<NativeTerrainStream> terrain_;
  double phase_;
  std::unordered_map<std::int64_t, RallyPuddle> puddles_;
  std::deque<std::int64_t> order_;
};

// The course's long waves: 240 m rolls on a steady descent.
double courseWaves(double z);

}  // namespace Orvanta::Rally
