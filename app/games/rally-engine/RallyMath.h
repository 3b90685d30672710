/*
 * Supplies the small value types and free functions with which the rally code moves between
 * frames. World vectors go into a body's frame through unrotate and come back through rotate, both
 * built on the quaternion product. Degenerate input to normalized and inverse gives a zero vector
 * or the identity instead of a division by zero.
 */
#pragma once
// The rally's vectors (three doubles) and rotations (unit quaternions x, y,
// z, w). Plain arithmetic only, so the room's no-fused-multiply-add build
// gives the same bits everywhere.
#include <array>
#include <cmath>

namespace Orvanta::Rally {

struct Vec3 {
  double x = 0, y = 0, z = 0;
  friend bool operator==(const Vec3&, const Vec3&) = default;
};

inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator-(Vec3 a) { return {-a.x, -a.y, -a.z}; }
inline Vec3 operator*(Vec3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline Vec3 operator*(double s, Vec3 a) { return a * s; }
inline Vec3 operator/(Vec3 a, double s) { return {a.x / s, a.y / s, a.z / s}; }
inline Vec3& operator+=(Vec3& a, Vec3 b) { return a = a + b; }
inline Vec3& operator-=(Vec3& a, Vec3 b) { return a = a - b; }
inline double dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline double length(Vec3 a) { return std::sqrt(dot(a, a)); }
inline Vec3 normalized(Vec3 a) {
  const double l = length(a);
  return l > 0 ? a / l : Vec3{};
}
inline Vec3 scaled(Vec3 a, Vec3 s) { return {a.x * s.x, a.y * s.y, a.z * s.z}; }

struct Quat {
  double x = 0, y = 0, z = 0, w = 1;
  friend bool operator==(const Quat&, const Quat&) = default;
};

inline double dot(Quat a, Quat b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
inline double length(Quat q) { return std::sqrt(dot(q, q)); }
// The product applies b first and then a, so the order of the factors matters.
inline Quat operator*(Quat a, Quat b) {
  return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
          a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}
// A zero, infinite or NaN length gives the identity rotation, since such a quaternion holds no
// usable direction.
inline Quat normalized(Quat q) {
  const double l = length(q);
  if (!(l > 0) || !std::isfinite(l)) return {};
  return {q.x / l, q.y / l, q.z / l, q.w / l};
}
// The inverse as the conjugate over the squared norm, so a slightly
// unnormalised rotation still round-trips.
inline Quat inverse(Quat q) {
  const double n = dot(q, q);
  if (!(n > 0)) return {};
  return {-q.x / n, -q.y / n, -q.z / n, q.w / n};
}
// Expects a unit q: the conjugate is not divided by the squared norm, so a norm of 1.01 would
// stretch v by about 2 percent.
inline Vec3 rotate(Quat q, Vec3 v) {
  const Quat p = q * Quat{v.x, v.y, v.z, 0} * Quat{-q.x, -q.y, -q.z, q.w};
  return {p.x, p.y, p.z};
}
inline Vec3 unrotate(Quat q, Vec3 v) {
  const Quat i = inverse(q);
  const Quat p = i * Quat{v.x, v.y, v.z, 0} * q;
  return {p.x, p.y, p.z};
}
// The axis must have unit length. A quarter turn about y gives (0, 0.7071, 0, 0.7071), which takes
// z to x.
inline Quat axisAngle(Vec3 axis, double angle) {
  const double s = std::sin(angle / 2);
  return {axis.x * s, axis.y * s, axis.z * s, std::cos(angle / 2)};
}

// Columns are the rotated x, y, z axes.
using Matrix3 = std::array<Vec3, 3>;
inline Matrix3 matrix(Quat q) { return {rotate(q, {1, 0, 0}), rotate(q, {0, 1, 0}), rotate(q, {0, 0, 1})}; }

// A NaN fails both comparisons and comes back unchanged, so callers that need a finite value must
// test for it themselves.
inline double clamp(double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }

constexpr double pi = 3.14159265358979323846;
inline constexpr double gravity = 9.81;

}  // namespace Orvanta::Rally
