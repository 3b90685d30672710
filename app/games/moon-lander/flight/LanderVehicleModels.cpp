/*
 * Builds the polygon models of the booster and the ship around a twelve-sided hull of radius 4.5,
 * and lists where their engines sit. Small helpers turn ring indices and polar angles into points,
 * and the build functions append panels, caps, fins and legs to one vector in a fixed order. That
 * order is part of the contract, because other code refers to parts by index. The accessors keep
 * the results in function-local statics, so the returned spans stay valid while the program runs.
 */
#include "app/games/moon-lander/flight/LanderVehicleModels.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace Orvanta {
namespace {

constexpr double pi = std::numbers::pi;

LanderVector ring(int k, double y, double scale = 1) {
  // The index wraps at 12, so ring(12, y) gives exactly the point of ring(0, y) and the last hull
  // panel closes without a seam. For k = 3 the angle is a quarter turn, which puts the point at z
  // = 4.5.
  const double a = 2 * pi * (k % 12) / 12;
  return {scale * 4.5 * std::cos(a), y, scale * 4.5 * std::sin(a)};
}

LunarLanderMeshPart filled(std::vector<LanderVector> points) { return {std::move(points), true, std::nullopt}; }
LunarLanderMeshPart stroked(std::vector<LanderVector> points) { return {std::move(points), false, std::nullopt}; }

LunarLanderMeshPart cap(double y) {
  std::vector<LanderVector> points;
  for (int k = 0; k < 12; ++k) points.push_back(ring(k, y));
  return filled(std::move(points));
}

std::vector<LanderVector> engines(double y, std::initializer_list<std::pair<double, double>> rings) {
  std::vector<LanderVector> positions;
  for (const auto& [radius, degrees] : rings) {
    const double a = degrees * pi / 180;
    positions.push_back({radius * std::cos(a), y, radius * std::sin(a)});
  }
  return positions;
}

std::vector<LanderVector> buildBoosterEngines() {
  return engines(-35.5, {{1.8, 0}, {1.8, 120}, {1.8, 240}, {3.4, 0}, {3.4, 36}, {3.4, 72}, {3.4, 108}, {3.4, 144},
                         {3.4, 180}, {3.4, 216}, {3.4, 252}, {3.4, 288}, {3.4, 324}});
}

std::vector<LunarLanderMeshPart> buildBooster() {
  std::vector<LunarLanderMeshPart> parts;
  for (int i = 1; i <= 12; ++i) {
    // The corners run along the bottom edge and back along the top one, so the outline does not
    // cross itself.
    parts.push_back(filled({ring(i - 1, -35.5), ring(i, -35.5), ring(i, 35.5), ring(i - 1, 35.5)}));
  }
  parts.push_back(cap(35.5));
  parts.push_back(cap(-35.5));
  for (int k = 0; k < 4; ++k) {
    const double s = std::sin(k * pi / 2), c = std::cos(k * pi / 2);
    // Turns a fin-local pair, distance from the axis and sideways offset, into body coordinates at
    // height 28. For k = 0, at(9, 2) is (9, 28, -2).
    const auto at = [&](double radius, double side) {
      return LanderVector{radius * c + side * s, 28, radius * s - side * c};
    };
    parts.push_back(filled({at(4.5, 2), at(9, 2), at(9, -2), at(4.5, -2)}));
    parts.push_back(stroked({at(5.5, 2), at(5.5, -2), at(7, 2), at(7, -2), at(8.5, 2), at(8.5, -2)}));
  }
  const auto centre = buildBoosterEngines();
  // This relies on the first three engine positions being the centre ones. The bells must stay the
  // last parts pushed, after 12 panels, 2 caps and 8 fin parts, so they hold indices 22 to 24.
  for (int e = 0; e < 3; ++e) {
    const double ex = centre[e].x, ez = centre[e].z;
    parts.push_back(filled({{ex - 0.8, -35.5, ez}, {ex - 1.0, -37, ez}, {ex + 1.0, -37, ez}, {ex + 0.8, -35.5, ez}}));
  }
  return parts;
}

std::vector<LunarLanderMeshPart> buildShip() {
  std::vector<LunarLanderMeshPart> parts;
  for (int i = 1; i <= 12; ++i) {
    parts.push_back(filled({ring(i - 1, -25), ring(i, -25), ring(i, 12), ring(i - 1, 12)}));
    parts.push_back(filled({ring(i - 1, 12), ring(i, 12), ring(i, 20, 0.55), ring(i - 1, 20, 0.55)}));
    parts.push_back(filled({ring(i - 1, 20, 0.55), ring(i, 20, 0.55), {0, 25, 0}}));
  }
  parts.push_back(cap(-25));
  for (const double side : {-1.0, 1.0}) {
    parts.push_back(filled({{4 * side, 17, 0}, {7 * side, 12, 0}, {7 * side, 7, 0}, {4 * side, 8, 0}}));
    parts.push_back(filled({{4 * side, -10, 0}, {9 * side, -18, 0}, {9 * side, -25, 0}, {4 * side, -23, 0}}));
  }
  // The legs go in last, at indices 41 to 44, behind 36 hull panels, the cap and 4 flaps.
  for (const auto& [lx, lz] : {std::pair{-4.0, -3.0}, {4.0, -3.0}, {-4.0, 3.0}, {4.0, 3.0}}) {
    parts.push_back(stroked({{lx, -24, lz}, {lx, -26, lz}}));
  }
  return parts;
}

}  // namespace

std::span<const LunarLanderMeshPart> meshParts(LanderVehicle vehicle) {
  // Both models are built on the first call, whichever vehicle is asked for.
  static const std::vector<LunarLanderMeshPart> booster = buildBooster();
  static const std::vector<LunarLanderMeshPart> ship = buildShip();
  switch (vehicle) {
    case LanderVehicle::lunar: return lunarLanderMesh();
    case LanderVehicle::starship: return booster;
    case LanderVehicle::ship: return ship;
  }
  return lunarLanderMesh();
}

std::span<const LanderVector> boosterEnginePositions() {
  static const std::vector<LanderVector> positions = buildBoosterEngines();
  return positions;
}

std::span<const LanderVector> shipEnginePositions() {
  static const std::vector<LanderVector> positions =
      engines(-25, {{1.8, 0}, {1.8, 120}, {1.8, 240}, {3.4, 60}, {3.4, 180}, {3.4, 300}});
  return positions;
}

}  // namespace Orvanta
