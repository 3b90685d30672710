#pragma once
// An endless strip of seeded fractal terrain along one axis, built on
// demand in 80 m patches (one height map each) and blended across the seams
// so the ground and its slope along the axis stay continuous. The same seed
// and smoothness always give the same ground; the cache keeps the twelve
// patches built last and rebuilds an evicted one identically.
//
// Owner: its world engine (shared with whoever reads the same ground).
// Thread: one at a time; lookups fill the cache. Nothing fails: points off
// the strip give none.
#include <cstdint>
#include <deque>
#include <optional>
#include <unordered_map>

#include "app/terrain/FractalTerrainHeightMap.h"

namespace Orvanta {

class NativeTerrainStream {
 public:
  static constexpr double patchLength = 80;
  static constexpr std::size_t cachedPatches = 12;
  static constexpr double alongLimit = 1'000'000;

  // `seed` is at least 1 (creators pass the maximum of theirs and 1);
  // `smoothness` goes to every patch's height map.
  NativeTerrainStream(std::int64_t seed, double smoothness) : seed_(seed), smoothness_(smoothness) {}

  std::int64_t seed() const { return seed_; }
  double smoothness() const { return smoothness_; }

  // The patch covering [80 i, 80 (i + 1)); built and cached when missing.
  const FractalTerrainHeightMap& patch(std::int64_t index);
  // The seed of a patch's height map: the stream's own for index 0, a
  // wrapped mix of it and the index otherwise.
  std::int64_t patchSeed(std::int64_t index) const;

  // Ground height (relief times a height-map value), none off the strip
  // (|lateral| > width / 2, |along| > 1,000,000, or not finite).
  std::optional<double> height(double lateral, double along, double width, double relief);

  // Cached indices, oldest build first.
  const std::deque<std::int64_t>& order() const { return order_; }

 private:
  std::int64_t seed_;
  double smoothness_;
  std::unordered_map<std::int64_t, FractalTerrainHeightMap> patches_;
  std::deque<std::int64_t> order_;
};

}  // namespace Orvanta
