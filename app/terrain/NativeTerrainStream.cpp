/*
 * Turns a position along the strip into a patch index and a fraction, samples that patch and
 * blends near its ends. Both sides of a seam ease to row 0 of the later patch, so they meet at one
 * height.
 */
#include "app/terrain/NativeTerrainStream.h"

#include <algorithm>
#include <cmath>

namespace Orvanta {

std::int64_t NativeTerrainStream::patchSeed(std::int64_t index) const {
  if (index == 0) return seed_;
  // Negative indices wrap as unsigned, and the result stays in 1...2,000,000,000: seed 1 with
  // index 1 gives 654,435,763.
  const std::uint64_t mixed = static_cast<std::uint64_t>(index) * 2654435761ULL + static_cast<std::uint64_t>(seed_);
  return static_cast<std::int64_t>(mixed % 2'000'000'000ULL) + 1;
}

// The reference lasts until the patch is evicted; a cache hit does not renew its place in the
// queue.
const FractalTerrainHeightMap& NativeTerrainStream::patch(std::int64_t index) {
  if (const auto found = patches_.find(index); found != patches_.end()) return found->second;
  const auto [built, inserted] = patches_.emplace(index, FractalTerrainHeightMap(patchSeed(index), smoothness_));
  order_.push_back(index);
  // First in, first out: the patch just built is never the one dropped.
  if (order_.size() > cachedPatches) {
    patches_.erase(order_.front());
    order_.pop_front();
  }
  return built->second;
}

namespace {

double smoothstep(double t) { return t * t * (3 - 2 * t); }

}  // namespace

std::optional<double> NativeTerrainStream::height(double lateral, double along, double width, double relief) {
  if (!std::isfinite(lateral) || !std::isfinite(along)) return std::nullopt;
  if (std::abs(lateral) > width * 0.5 || std::abs(along) > alongLimit) return std::nullopt;
  const double p = along / patchLength;
  // Floor rather than truncation keeps f from going negative: along -10 gives patch -1 and f
  // 0.875.
  const double floored = std::floor(p);
  const auto index = static_cast<std::int64_t>(floored);
  const double f = p - floored;
  double u = lateral / width + 0.5;
  u = std::isnan(u) ? 0.0 : std::clamp(u, 0.0, 1.0);
  const FractalTerrainHeightMap& here = patch(index);
  const double h = here.sample(u, f);
  if (f < 0.15) {
    const double s = smoothstep(f / 0.15);
    return relief * (s * h + (1 - s) * here.sample(u, 0));
  }
  if (f <= 0.85) return relief * h;
  const double s = smoothstep((f - 0.85) / 0.15);
  // Fetching the next patch may evict this one; h is already read.
  const double next = patch(index + 1).sample(u, 0);
  return relief * ((1 - s) * h + s * next);
}

}  // namespace Orvanta
