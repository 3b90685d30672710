/*
 * Holds the arithmetic behind the animated terrain, with no drawing of its own. Ripples take two
 * steps: rippleModes() works out the mode strengths for a moment, and rippleDisplacement() sums
 * them at a point. Terrain does too: projectTerrain() turns the height map into a grid of screen
 * points, and terrainCellOrder() sorts that grid's cells for painting, given the same cell count.
 * Results depend on the arguments alone, apart from one fixed point list built on first use.
 */
#include "app/terrain/AnimatedWallpaperRenderer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Orvanta::AnimatedWallpaperRenderer {

namespace {
constexpr double pi = std::numbers::pi;
}

// A repeatable hash, not a generator: equal arguments give equal results. Unsigned overflow wraps,
// and the result runs from 0 to 0.9999 in steps of 0.0001. Index 1 with salt 0 gives 1103515245,
// whose last four digits make 0.5245.
double unitRandom(std::uint32_t index, std::uint32_t salt) {
  const std::uint32_t mixed = (index * 1103515245u + salt) & 0x7fffffffu;
  return static_cast<double>(mixed % 10000u) / 10000.0;
}

// fmod keeps the sign: 1.25 gives 0.25 and -0.25 stays -0.25.
double wrapHue(double x) { return std::fmod(x, 1.0); }

// Frequency of a damped wave: 0.0484 is 0.22 squared, the decay rate in rippleModes(), so the two
// must change together. Mode (1, 0) gives about 0.85; (0, 0) would take the root of a negative
// number.
double rippleFrequency(int a, int b) {
  const double k = pi * pi * static_cast<double>(a * a + b * b);
  return std::sqrt(0.0784 * k - 0.0484);
}

MembraneRippleModes rippleModes(double elapsed) {
  if (!std::isfinite(elapsed) || elapsed < 0 || elapsed >= rippleDuration) return MembraneRippleModes::empty();
  MembraneRippleModes modes;
  const double decay = std::exp(-0.22 * elapsed);
  for (int a = 0; a < 8; ++a) {
    for (int b = 0; b < 8; ++b) {
      // The flat mode has no real frequency, and its NaN would spoil the whole sum.
      if (a == 0 && b == 0) continue;
      const double k = pi * pi * static_cast<double>(a * a + b * b);
      const double omega = rippleFrequency(a, b);
      // The sine makes the ripple start from rest at elapsed 0, and the factor in k fades fine
      // modes quickly.
      const double amplitude = decay * 0.072 * std::exp(-0.02 * k) * std::sin(omega * elapsed) / omega;
      // Modes with a zero index get half the strength, as the cosine series weights them. Slots
      // run row by row: (2, 3) is slot 19.
      modes.values[static_cast<std::size_t>(a * 8 + b)] = (a >= 1 && b >= 1) ? amplitude : amplitude / 2;
    }
  }
  modes.present = true;
  return modes;
}

double rippleDisplacement(double x, double y, const MembraneRippleModes& modes) {
  std::array<double, 8> cx{}, cy{};
  cx[0] = cy[0] = 1;
  cx[1] = std::cos(pi * x);
  cy[1] = std::cos(pi * y);
  for (int a = 2; a < 8; ++a) {
    // Builds cos(a·πx) from the two previous terms, so 64 products need just two cosine calls per
    // point. At x = 0.5, cx[1] is 0 and cx[2] is -1, which is cos(π).
    cx[a] = 2 * cx[1] * cx[a - 1] - cx[a - 2];
    cy[a] = 2 * cy[1] * cy[a - 1] - cy[a - 2];
  }
  double sum = 0;
  for (int a = 0; a < 8; ++a)
    for (int b = 0; b < 8; ++b) sum += modes.at(a, b) * cx[a] * cy[b];
  return sum;
}

std::vector<ProjectedTerrainPoint> projectTerrain(const FractalTerrainHeightMap& terrain,
                                                  const TerrainProjection& p) {
  // At least one cell, which avoids dividing by zero below. Points are stored row by row, (i, j)
  // at j·(n + 1) + i, the layout terrainCellOrder() reads.
  const int n = std::max(p.cellsPerSide, 1);
  std::vector<ProjectedTerrainPoint> points;
  points.reserve(static_cast<std::size_t>((n + 1) * (n + 1)));
  const double w = p.width, h = p.height;
  const double theta = 0.34 * p.t;
  const double cosT = std::cos(theta), sinT = std::sin(theta);
  const double scale = 0.285 * std::min(w, h);
  for (int j = 0; j <= n; ++j) {
    for (int i = 0; i <= n; ++i) {
      const double u = static_cast<double>(i) / n, v = static_cast<double>(j) / n;
      const double e = terrain.sample(u, v);
      const double x = 2 * u - 1, y = 2 * v - 1;
      const double rx = x * cosT - y * sinT, ry = y * cosT + x * sinT;
      ProjectedTerrainPoint point;
      point.elevation = e;
      // With a camera, the terrain spans 40 units each side of its centre, and scale / 40 brings
      // these back to pixels. Tilt and lift apply only without one.
      if (const LunarLanderCamera* camera = p.camera) {
        const double dx = 40 * rx - camera->target.x;
        const double dy = 40 * 0.46 * p.elevation * e - camera->target.y;
        const double dz = 40 * ry - camera->target.z;
        const double right = dx * std::cos(camera->yaw) - dz * std::sin(camera->yaw);
        const double forward = dx * std::sin(camera->yaw) + dz * std::cos(camera->yaw);
        const double up = std::sin(camera->elevation) * forward - std::cos(camera->elevation) * dy;
        point.position = {w / 2 + scale / 40 * camera->zoom * right,
                          0.53 * h + scale / 40 * camera->zoom * up / std::cos(camera->baseElevation)};
        point.depth = std::cos(camera->elevation) * forward + std::sin(camera->elevation) * dy;
      } else {
        point.position = {w / 2 + scale * rx, h * (p.lift + 0.53) + scale * ry * p.tilt - 0.46 * scale * e * p.elevation};
        point.depth = ry;
      }
      points.push_back(point);
    }
  }
  return points;
}

std::vector<TerrainCellIndex> terrainCellOrder(const std::vector<ProjectedTerrainPoint>& points, int n) {
  std::vector<TerrainCellIndex> cells;
  if (n <= 0 || points.size() < static_cast<std::size_t>((n + 1) * (n + 1))) return cells;
  cells.reserve(static_cast<std::size_t>(n * n));
  for (int r = 0; r < n; ++r) {
    for (int c = 0; c < n; ++c) {
      // The cell's top-left point. For n = 4, row 1, column 2, k is 7 and the corners are 7, 8, 13
      // and 12.
      const int k = r * (n + 1) + c;
      const auto depth = [&](int index) { return points[static_cast<std::size_t>(index)].depth; };
      cells.push_back({k, (depth(k) + depth(k + 1) + depth(k + n + 2) + depth(k + n + 1)) / 4});
    }
  }
  // Ascending depth lets later cells paint over earlier ones; ties keep row order.
  std::stable_sort(cells.begin(), cells.end(),
                   [](const TerrainCellIndex& a, const TerrainCellIndex& b) { return a.depth < b.depth; });
  return cells;
}

const std::vector<AudioFocusFractalPoint>& sharedFocusPoints() {
  static const std::vector<AudioFocusFractalPoint> points = [] {
    std::vector<AudioFocusFractalPoint> list;
    list.reserve(720);
    std::uint64_t state = 7640891576956012809ull;
    double x = 0, y = 0;
    // Each round moves halfway to one of three corners, picked from the generator's high bits. The
    // first 18 rounds are dropped, shrinking the start point's influence to 1/2^18. The fixed seed
    // gives the same 720 points in every run.
    for (int round = -18; round < 720; ++round) {
      state = state * 6364136223846793005ull + 1;
      const std::uint32_t k = static_cast<std::uint32_t>(state >> 32) % 3u;
      const double cornerX = k == 0 ? -1.0 : (k == 1 ? 1.0 : 0.0);
      const double cornerY = k == 2 ? -1.0 : 0.88;
      x = (x + cornerX) * 0.5;
      y = (y + cornerY) * 0.5;
      if (round >= 0) list.push_back({x, y, static_cast<double>(round) / 720});
    }
    return list;
  }();
  return points;
}

}  // namespace Orvanta::AnimatedWallpaperRenderer
