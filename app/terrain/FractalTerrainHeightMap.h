#pragma once
// The seeded 33 x 33 height field every terrain drawing shares: the same
// seed and roughness give the same values on every build, so the generator,
// its draw order and its constants are fixed. Plain value; any thread;
// nothing fails.
#include <array>
#include <cstdint>

namespace Orvanta {

struct FractalTerrainHeightMap {
  static constexpr int side = 33;
  static constexpr int last = side - 1;

  // Row-major: row from the y coordinate, column from x; a fresh map spans
  // exactly -1...1. A seed below 1 counts as 1; a larger roughness (clamped
  // to 0...1, NaN as 0) damps the finer passes and gives smoother ground.
  FractalTerrainHeightMap(std::int64_t seed, double roughness);

  std::array<double, side * side> values{};

  double at(int row, int column) const { return values[static_cast<std::size_t>(row * side + column)]; }
  // Bilinear height at normalised x, y, each clamped to 0...1 (NaN as 0).
  double sample(double x, double y) const;
  // A copy with a round level pad centred at normalised x, y.
  FractalTerrainHeightMap flattenPad(double x, double y) const;
  // The lander's environment by its index (0 moon, 1 earth, 2 mars): mars
  // gets a copy scaled to three quarters with a winding trench near x 0.55,
  // never below -1; every other index an unchanged copy.
  FractalTerrainHeightMap carveValley(int environment) const;

  friend bool operator==(const FractalTerrainHeightMap&, const FractalTerrainHeightMap&) = default;
};

}  // namespace Orvanta
