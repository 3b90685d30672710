#include "app/games/moon-lander/flight/LanderCollisionGrid.h"

#include <algorithm>
#include <cmath>

namespace Orvanta {

std::optional<double> LanderCollisionGrid::height(double x, double z) const {
  const auto side = static_cast<std::size_t>(std::max(detail, 0)) + 1;
  if (detail < 1 || heights.size() < side * side) return std::nullopt;
  const double u = x * cosine + z * sine;
  const double w = z * cosine - x * sine;
  // A point that is no number lies on no part of the square.
  if (!(std::abs(u) <= 40 && std::abs(w) <= 40)) return std::nullopt;
  return clampedHeight(x, z);
}

double LanderCollisionGrid::clampedHeight(double x, double z) const {
  const auto side = static_cast<std::size_t>(std::max(detail, 0)) + 1;
  if (detail < 1 || heights.size() < side * side) return 0;
  const double u = x * cosine + z * sine;
  const double w = z * cosine - x * sine;
  // No edge is nearest to a point that is no number, and the index of one
  // would fall anywhere.
  if (std::isnan(u) || std::isnan(w)) return 0;
  const double fu = std::clamp((u / 40 + 1) / 2, 0.0, 1.0) * detail;
  const double fw = std::clamp((w / 40 + 1) / 2, 0.0, 1.0) * detail;
  const int i = std::min(static_cast<int>(std::floor(fu)), detail - 1);
  const int j = std::min(static_cast<int>(std::floor(fw)), detail - 1);
  const double tu = fu - i, tw = fw - j;
  const auto at = [&](int row, int column) { return heights[static_cast<std::size_t>(row) * side + column]; };
  return (1 - tw) * ((1 - tu) * at(j, i) + tu * at(j, i + 1)) + tw * ((1 - tu) * at(j + 1, i) + tu * at(j + 1, i + 1));
}

std::optional<double> LanderCollisionGrid::collisionHeight(double x, double z, LanderVehicle vehicle) const {
  const double scale = landerWorldScale(vehicle);
  const auto h = height(x / scale, z / scale);
  if (!h) return std::nullopt;
  return *h * scale;
}

}  // namespace Orvanta
