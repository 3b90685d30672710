/*
 * Builds the terrain of an attempt and answers height questions about it. make works in a fixed
 * order: carve the valley, flatten the booster's pad, then sample the map into the grid, so later
 * changes to the map would not show in the grid. The queries read the grid in scene units, and
 * terrainHeight converts to and from world metres around it.
 */
#include "app/games/moon-lander/flight/LanderTerrain.h"

#include <algorithm>
#include <cmath>

namespace Orvanta {
namespace {
// The square runs from −40 to 40 before it is turned, hence the (a + 40) / 80 that maps a position
// to 0…1.
constexpr double halfSize = 40;
constexpr double heightScale = 40 * 0.46;

int environmentIndex(LanderEnvironment environment) {
  switch (environment) {
    case LanderEnvironment::moon: return 0;
    case LanderEnvironment::earth: return 1;
    case LanderEnvironment::mars: return 2;
  }
  return 0;
}
}  // namespace

LanderTerrain LanderTerrain::make(const LanderTerrainSettings& settings, double angle, LanderEnvironment environment,
                                  LanderVehicle vehicle) {
  LanderTerrain terrain;
  terrain.heightMap =
      FractalTerrainHeightMap(settings.seed, settings.smoothness).carveValley(environmentIndex(environment));
  terrain.grid.cosine = std::cos(angle);
  terrain.grid.sine = std::sin(angle);
  if (vehicle == LanderVehicle::starship) {
    const auto n = static_cast<double>(settings.seed);
    // The seed alone fixes the pad. Both offsets stay within ±16, so the map coordinates lie
    // between 0.3 and 0.7, well inside the edges.
    const double a = 16 * std::sin(1.73 * n), b = 16 * std::cos(2.39 * n);
    const double padX = (a + 40) / 80, padY = (b + 40) / 80;
    terrain.heightMap = terrain.heightMap->flattenPad(padX, padY);
    // Sampled after flattening, so the tower stands on the pad's height. 400 is ten times
    // halfSize, giving world metres.
    const double ground = terrain.heightMap->sample(padX, padY) * 400 * 0.46 * settings.elevation;
    const double c = terrain.grid.cosine, s = terrain.grid.sine;
    // Turns the pad's offset by the terrain angle, then scales it to the world.
    terrain.catchTower = StarshipCatch{(a * c - b * s) * 10, (b * c + a * s) * 10, ground, {}, 18, false, 0};
  }
  // At least one cell, since detail divides below.
  const int detail = std::max(settings.detail, 1);
  terrain.grid.detail = detail;
  terrain.grid.heights.reserve(static_cast<std::size_t>(detail + 1) * static_cast<std::size_t>(detail + 1));
  // Row by row with i fastest, both edges included: detail 18 gives 19 × 19 = 361 heights.
  for (int j = 0; j <= detail; ++j) {
    for (int i = 0; i <= detail; ++i) {
      terrain.grid.heights.push_back(terrain.heightMap->sample(static_cast<double>(i) / detail,
                                                               static_cast<double>(j) / detail) *
                                     settings.elevation * heightScale);
    }
  }
  return terrain;
}

std::optional<double> LanderTerrain::sceneTerrainHeight(double x, double z) const {
  if (!heightMap) return std::nullopt;
  return grid.height(x, z);
}

std::optional<double> LanderTerrain::terrainHeight(double x, double z, LanderVehicle vehicle) const {
  const double scale = landerWorldScale(vehicle);
  const auto h = sceneTerrainHeight(x / scale, z / scale);
  if (!h) return std::nullopt;
  return *h * scale;
}

std::array<LanderDirectionMarker, 4> LanderTerrain::controlDirectionMarkers(double controlYaw) const {
  const double s = std::sin(controlYaw), c = std::cos(controlYaw);
  const std::array<LanderDirectionMarker, 4> directions{{{"↓", {s, 0, c}}, {"↑", {-s, 0, -c}}, {"←", {-c, 0, s}},
                                                         {"→", {c, 0, -s}}}};
  std::array<LanderDirectionMarker, 4> markers{};
  for (std::size_t i = 0; i < directions.size(); ++i) {
    const LanderVector d = directions[i].position;
    // The larger share along the square's own axes decides which side is hit. With no turn and a
    // yaw of 45°, along is about 0.707 and k about 56.6, which lands on the corner (40, 40).
    const double along = std::max(std::abs(d.x * grid.cosine + d.z * grid.sine), std::abs(d.z * grid.cosine - d.x * grid.sine));
    const double k = halfSize / along;
    // The height is read on the rim itself, though the marker stands three units beyond it.
    markers[i] = {directions[i].label, {(k + 3) * d.x, collisionHeight(k * d.x, k * d.z) + 0.5, (k + 3) * d.z}};
  }
  return markers;
}

}  // namespace Orvanta
