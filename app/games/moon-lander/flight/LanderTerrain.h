#pragma once
// The ground of one attempt: the wallpaper's fractal terrain for its seed
// and smoothness, turned by the wallpaper's frozen angle, sampled once into
// the collision grid every height question reads; for the booster a
// flattened pad with the catch tower on it. Plain value; any thread.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "app/interfaces/games/LanderEnvironment.h"
#include "app/interfaces/games/LanderVehicle.h"
#include "app/games/moon-lander/flight/LanderCollisionGrid.h"
#include "app/games/moon-lander/flight/LanderVector.h"
#include "app/games/moon-lander/flight/StarshipCatch.h"
#include "app/terrain/FractalTerrainHeightMap.h"

namespace Orvanta {

// The wallpaper configuration's terrain fields.
struct LanderTerrainSettings {
  std::int64_t seed = 7319;
  double smoothness = 0.55;
  int detail = 18;
  double elevation = 0.58;
};

struct LanderDirectionMarker {
  std::string_view label;
  LanderVector position;
};

struct LanderTerrain {
  std::optional<FractalTerrainHeightMap> heightMap;
  LanderCollisionGrid grid;
  std::optional<StarshipCatch> catchTower;

  // Builds the map (Mars's valley included), places the tower for the
  // booster, then samples the grid, so the grid carries the flat pad.
  static LanderTerrain make(const LanderTerrainSettings& settings, double angle, LanderEnvironment environment,
                            LanderVehicle vehicle);

  // Scene units; none without terrain or off the square (its edge is inside).
  std::optional<double> sceneTerrainHeight(double x, double z) const;
  // Scene units, never none: off the square the nearest edge's height.
  double collisionHeight(double x, double z) const { return grid.clampedHeight(x, z); }
  // World metres: the booster's and ship's world is ten times the scene.
  std::optional<double> terrainHeight(double x, double z, LanderVehicle vehicle) const;
  // "↓", "↑", "←", "→" three units past the rim, as the tilt controls turn with `controlYaw`.
  std::array<LanderDirectionMarker, 4> controlDirectionMarkers(double controlYaw) const;
};

}  // namespace Orvanta
