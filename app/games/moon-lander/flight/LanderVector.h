/*
 * Small value types for the flight's vector arithmetic: doubles for the physics, floats for stored
 * poses, and rotate to carry a double vector through a float quaternion.
 */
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
// Right-handed, so x cross y gives z; swapping the arguments flips the sign.
constexpr LanderVector cross(LanderVector a, LanderVector b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double length(LanderVector a) { return std::sqrt(dot(a, a)); }
// A zero vector comes back unchanged instead of being divided by zero, so the result does not
// always have length 1.
inline LanderVector normalized(LanderVector a) {
  const double l = length(a);
  return l > 0 ? (1 / l) * a : a;
}

// Single precision, as drawing and debris keep them.
struct LanderFloat3 {
  float x = 0, y = 0, z = 0;
  friend bool operator==(const LanderFloat3&, const LanderFloat3&) = default;
};
// The default is the identity rotation.
struct LanderQuaternion {
  float x = 0, y = 0, z = 0, w = 1;
  friend bool operator==(const LanderQuaternion&, const LanderQuaternion&) = default;
};

// q·v·q*, body to world.
inline LanderVector rotate(const LanderQuaternion& q, LanderVector v) {
  const LanderVector axis{q.x, q.y, q.z};
  // Expands the product without building a matrix, and needs a unit quaternion. For z = w = 0.7071
  // and v = (1, 0, 0), t is (0, 1.414, 0) and the sum is (0, 1, 0), a quarter turn.
  const LanderVector t = 2.0 * cross(axis, v);
  return v + static_cast<double>(q.w) * t + cross(axis, t);
}

}  // namespace Orvanta
