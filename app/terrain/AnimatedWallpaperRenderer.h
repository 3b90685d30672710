#pragma once
// The animated wallpaper's pure tables that other terrain drawings reuse:
// per-element randomness, hue wrapping, the membrane ripple, the terrain
// projection and its painter's order, and the focus fractal's point cloud.
// Nothing here keeps state or allocates beyond its result; any thread.
#include <array>
#include <cstdint>
#include <vector>

#include "app/interfaces/games/LunarLanderCamera.h"
#include "app/terrain/FractalTerrainHeightMap.h"

namespace Orvanta::AnimatedWallpaperRenderer {

// Deterministic [0, 0.9999] for an element index and a per-property salt.
double unitRandom(std::uint32_t index, std::uint32_t salt);
// x minus its integer part (keeps the sign of x).
double wrapHue(double x);

// Amplitudes of the lowest 8 x 8 modes of a square drum struck at its
// centre; `present` false is the empty ripple (all zeros).
struct MembraneRippleModes {
  std::array<double, 64> values{};
  bool present = false;

  static MembraneRippleModes empty() { return {}; }
  double at(int a, int b) const { return values[static_cast<std::size_t>(a * 8 + b)]; }
  friend bool operator==(const MembraneRippleModes&, const MembraneRippleModes&) = default;
};

inline constexpr double rippleDuration = 32;

// Empty for a negative, non-finite or too old elapsed time.
MembraneRippleModes rippleModes(double elapsed);
// Displacement at centred X, Y (-1...1) of a present table.
double rippleDisplacement(double x, double y, const MembraneRippleModes& modes);
// Angular frequency of mode (a, b); a ringing mode has a real one.
double rippleFrequency(int a, int b);

struct CanvasPoint {
  double x = 0, y = 0;
  friend bool operator==(const CanvasPoint&, const CanvasPoint&) = default;
};

struct ProjectedTerrainPoint {
  CanvasPoint position;
  double depth = 0;  // larger is nearer the viewer
  double elevation = 0;
};

struct TerrainCellIndex {
  int topLeft = 0;
  double depth = 0;
  friend bool operator==(const TerrainCellIndex&, const TerrainCellIndex&) = default;
};

struct TerrainProjection {
  int cellsPerSide = 18;
  double elevation = 0.58;  // height scale
  double tilt = 0.52;
  double lift = 0;  // fraction of the height the landscape is raised by
  double t = 0;
  double width = 0, height = 0;
  const LunarLanderCamera* camera = nullptr;
};

// (n + 1)^2 points, row-major (row j, column i at j (n + 1) + i).
std::vector<ProjectedTerrainPoint> projectTerrain(const FractalTerrainHeightMap& terrain,
                                                  const TerrainProjection& projection);
// n^2 cells far to near; cells of equal depth keep their row-major order.
std::vector<TerrainCellIndex> terrainCellOrder(const std::vector<ProjectedTerrainPoint>& points, int cellsPerSide);

struct AudioFocusFractalPoint {
  double x = 0, y = 0, order = 0;
  friend bool operator==(const AudioFocusFractalPoint&, const AudioFocusFractalPoint&) = default;
};

// The 720 chaos-game points of the focus fractal, built once per process.
const std::vector<AudioFocusFractalPoint>& sharedFocusPoints();

}  // namespace Orvanta::AnimatedWallpaperRenderer
