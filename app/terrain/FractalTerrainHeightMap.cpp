/*
 * Fills a square grid by diamond-square subdivision, rescales it to -1...1 and answers height
 * queries from it. Four random corners come first, then each pass sets square centres and edge
 * midpoints from points already set, with shrinking random offsets. Each draw advances one
 * generator, so reordering the loops changes the ground a seed gives. Pads and valleys are edits
 * made on a copy.
 */
#include "app/terrain/FractalTerrainHeightMap.h"

#include <algorithm>
#include <cmath>

namespace Orvanta {

namespace {

// A 64-bit linear congruential generator; wrapping unsigned arithmetic keeps
// every build on the same sequence.
class TerrainGenerator {
 public:
  explicit TerrainGenerator(std::int64_t seed) : state_(seed > 1 ? static_cast<std::uint64_t>(seed) : 1) {}

  // A draw in -1...1, both ends possible.
  double signedDraw() {
    state_ = state_ * 6364136223846793005ULL + 1ULL;
    // The top 53 bits fit a double exactly, and dividing by 2^53 - 1 lets the largest draw reach
    // 1.
    const double u = static_cast<double>(state_ >> 11) / 9007199254740991.0;
    return u + u - 1.0;
  }

 private:
  std::uint64_t state_;
};

// std::clamp would pass NaN through, and sample would then cast it to an int, which is undefined.
double clampUnit(double value) { return std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0); }

}  // namespace

FractalTerrainHeightMap::FractalTerrainHeightMap(std::int64_t seed, double roughness) {
  TerrainGenerator generator(seed);
  auto h = [this](int row, int column) -> double& { return values[static_cast<std::size_t>(row * side + column)]; };
  for (const int corner : {0, last, last * side, side * side - 1}) values[static_cast<std::size_t>(corner)] = generator.signedDraw();

  // Roughness 0 keeps 0.68 of the amplitude per pass and 1 keeps 0.25; NaN and negatives fail the
  // comparison and get 0.68.
  const double factor = roughness >= 0 ? std::min(roughness, 1.0) * -0.43 + 0.68 : 0.68;
  double amplitude = 1.0;
  for (int step = last; step >= 2; step /= 2) {
    const int half = step / 2;
    for (int y = 0; y < last; y += step) {
      for (int x = 0; x < last; x += step) {
        const double average = (((h(y, x) + h(y, x + step)) + h(y + step, x)) + h(y + step, x + step)) * 0.25;
        h(y + half, x + half) = amplitude * generator.signedDraw() + average;
      }
    }
    for (int y = 0; y <= last; y += half) {
      // The start alternates so that only edge midpoints are visited: at step 32, row 0 takes x
      // 16, row 16 takes 0 and 32, row 32 takes 16.
      for (int x = (y / half) % 2 == 0 ? half : 0; x <= last; x += step) {
        double sum = 0;
        int count = 0;
        // Border midpoints have three neighbours instead of four, so the mean divides by the
        // number found.
        if (x >= half) sum += h(y, x - half), ++count;
        if (x + half <= last) sum += h(y, x + half), ++count;
        if (y >= half) sum += h(y - half, x), ++count;
        if (y + half <= last) sum += h(y + half, x), ++count;
        h(y, x) = amplitude * generator.signedDraw() + sum / std::max(count, 1);
      }
    }
    amplitude = factor * amplitude;
  }

  const auto [lowest, highest] = std::minmax_element(values.begin(), values.end());
  const double lo = *lowest;
  const double range = std::max(*highest - lo, 0.000001);
  for (double& value : values) {
    const double t = (value - lo) / range;
    value = t + t - 1.0;
  }
}

double FractalTerrainHeightMap::sample(double x, double y) const {
  const double px = clampUnit(x) * last;
  const double py = clampUnit(y) * last;
  const int ix = static_cast<int>(std::floor(px));
  const int iy = static_cast<int>(std::floor(py));
  // At x = 1 px is 32, so the right neighbour is held at the last column; its weight tx is 0
  // there.
  const int ix1 = std::min(ix + 1, last);
  const int iy1 = std::min(iy + 1, last);
  const double tx = px - ix;
  const double ty = py - iy;
  // Kept as separate products and sums: the same bits on every build.
  const double top = (1 - tx) * at(iy, ix) + tx * at(iy, ix1);
  const double bottom = (1 - tx) * at(iy1, ix) + tx * at(iy1, ix1);
  return (1 - ty) * top + ty * bottom;
}

FractalTerrainHeightMap FractalTerrainHeightMap::flattenPad(double x, double y) const {
  FractalTerrainHeightMap copy = *this;
  const double centre = sample(x, y);
  for (int row = 0; row <= last; ++row) {
    for (int column = 0; column <= last; ++column) {
      const double distance = std::hypot(static_cast<double>(column) / last - x, static_cast<double>(row) / last - y);
      // Level up to distance 0.1, untouched from 0.1375, eased between: at 0.11875 t is 0.5 and
      // half of the height difference remains.
      const double t = clampUnit((distance * 80 - 8) / 3);
      const double s = t * t * (3 - (t + t));
      double& value = copy.values[static_cast<std::size_t>(row * side + column)];
      value = centre + s * (value - centre);
    }
  }
  return copy;
}

FractalTerrainHeightMap FractalTerrainHeightMap::carveValley(int environment) const {
  constexpr int mars = 2;
  FractalTerrainHeightMap copy = *this;
  if (environment != mars) return copy;
  for (int row = 0; row <= last; ++row) {
    const double wander = std::sin(static_cast<double>(row) / last * 7) * 0.12;
    for (int column = 0; column <= last; ++column) {
      // The trench centre swings up to 0.12 either side of 0.55; at 0.065 from it the cut is about
      // 0.37 of full depth.
      const double d = ((static_cast<double>(column) / last + (-0.55)) - wander) / 0.065;
      const double g = std::exp(-(d * d));
      double& value = copy.values[static_cast<std::size_t>(row * side + column)];
      // A height of -1 at the trench centre would become -0.75 - 0.35 = -1.1, hence the limit.
      value = std::max(value * 0.75 + g * (-0.35), -1.0);
    }
  }
  return copy;
}

}  // namespace Orvanta
