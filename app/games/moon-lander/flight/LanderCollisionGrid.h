#pragma once
// The heights the lander collides with: an 80 m square (−40…40) in a frame
// turned about the vertical, sampled by (detail + 1)² heights row after
// row. The live session keeps one, a planning snapshot a copy. The booster
// and ship fly a ten-times larger world over the same grid. Plain value.
#include <optional>
#include <vector>

#include "app/interfaces/games/LanderVehicle.h"

namespace Orvanta {

struct LanderCollisionGrid {
  int detail = 0;
  std::vector<double> heights;
  double cosine = 1;
  double sine = 0;

  // Bilinear height at a point in terrain units; none off the square, for a
  // point that is not a number, or while the grid holds no heights.
  std::optional<double> height(double x, double z) const;
  // The bilinear height with the point clamped onto the square: off it, the
  // nearest edge's height; 0 while the grid holds no heights and for a
  // point that is not a number.
  double clampedHeight(double x, double z) const;
  // The same for a world point of a vehicle's flight.
  std::optional<double> collisionHeight(double x, double z, LanderVehicle vehicle) const;

  friend bool operator==(const LanderCollisionGrid&, const LanderCollisionGrid&) = default;
};

// The world's scale over terrain units: 10 for the booster and the ship.
constexpr double landerWorldScale(LanderVehicle vehicle) { return vehicle == LanderVehicle::lunar ? 1.0 : 10.0; }

}  // namespace Orvanta
