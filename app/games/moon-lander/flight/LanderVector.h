#pragma once
// Three doubles with the few operations the flight needs. Plain value.
#include <cmath>

namespace Orvanta {

struct LanderVector {
  double x = 0, y = 0, z = 0;

  friend constexpr LanderVector operator+(LanderVector a, LanderVector b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
  friend constexpr LanderVector operator-(LanderVector a, LanderVector b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
  friend constexpr LanderVector operator*(double k, LanderVector a) { return {k * a.x, k * a.y, k * a.z}; }
  friend constexpr bool operator==(LanderVector, LanderVector) = default;
};

constexpr double dot(LanderVector a, LanderVector b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
constexpr LanderVector cross(LanderVector a, LanderVector b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double length(LanderVector a) { return std::sqrt(dot(a, a)); }

}  // namespace Orvanta
