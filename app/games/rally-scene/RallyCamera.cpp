/*
 * Computes an eye and a look-at point for each camera mode, and turns such a pair into a rotation.
 * The modes share `eye` and `aim`: each eases from what the previous call stored, then corrects
 * the eye for ground and canyon, and stores the result for the next call. `hood` differs in
 * keeping a unit direction in `aim` where the others keep a point. The blend factors apply once
 * per call and not per second, so the pace of smoothing follows the call rate.
 */
#include "app/games/rally-scene/RallyCamera.h"

#include <algorithm>
#include <cmath>

#include "app/games/rally-engine/RallyCanyonTerrain.h"
#include "app/games/rally-engine/RallyEngine.h"
#include "app/games/rally-engine/RallyRecords.h"

namespace Orvanta::Rally {

namespace {

// Per-frame blend factors, 1 - e^-k.
constexpr double chaseEyeBlend = 0.18126924692201818;   // k = 0.2
constexpr double chaseAimBlend = 0.2340716616353513;    // k = 4/15
constexpr double hoodBlend = 0.3296799539643607;        // k = 0.4
constexpr double spectatorEyeBlend = 0.11011822901197621;  // k = 7/60
constexpr double slowBlend = 0.15351827510938587;       // k = 1/6
constexpr double canyonEyeLimit = 30.68;

Vec3 toward(Vec3 from, Vec3 to, double f) { return from + (to - from) * f; }

// Lowest eye height from which the line to `target` passes `clearance`
// above every sampled ground point; `ground` gives nothing off the course.
template <typename Ground>
void clearSightline(Vec3& eye, Vec3 target, int steps, double clearance, Ground ground) {
  // At fraction t the line is eye.y * (1 - t) + target.y * t high; solving for eye.y gives the
  // bound below. With ground 4, clearance 0.8, target height 2 and t = 0.5, the eye needs (4.8 -
  // 1) / 0.5 = 7.6. Stopping before t = 1 keeps the divisor above zero. The eye only ever rises,
  // so points already cleared stay clear.
  for (int i = 0; i < steps; ++i) {
    const double t = double(i) / steps;
    const double x = eye.x + (target.x - eye.x) * t;
    const double z = eye.z + (target.z - eye.z) * t;
    if (const std::optional<double> h = ground(x, z))
      eye.y = std::max(eye.y, (*h + clearance - target.y * t) / (1 - t));
  }
}

void raiseAbove(const RallyEngine& engine, Vec3& point, double clearance) {
  if (const auto h = engine.groundHeight(point.x, point.z)) point.y = std::max(point.y, *h + clearance);
}

void clampToCanyon(const RallyEngine& engine, Vec3& eye) {
  // Only the positive x side is limited here, and only in the canyon.
  if (engine.stage == RallyStage::canyon) eye.x = std::min(eye.x, canyonEyeLimit);
}

}  // namespace

std::pair<Vec3, Vec3> RallyCamera::chase(const RallyEngine& engine, const RallyBody& body, bool smooth) {
  const Vec3 p = body.position;
  const double speed = std::min(length(body.velocity), 60.0);
  // Sideways the sample is held to the course, so a car beyond its edge still gets a ground
  // height; the closed-form waves stand in where the engine has none.
  const double g0 = engine.groundHeight(clamp(p.x, -courseHalfWidth, courseHalfWidth), p.z).value_or(courseWaves(p.z));
  const double lateral = clamp(0.35 * body.velocity.x, -5, 5);
  // A car that drops below the ground no longer pulls the camera down with it.
  const double base = std::max(p.y, g0 + 1);
  // Moves back and up with speed: at 40 the eye is 22 behind and 7.4 above the base. Sideways
  // drift shifts the eye one way and the aim the other, which turns the view into the slide.
  const Vec3 newEye{clamp(p.x - lateral, -30.68, 30.68), base + 6 + 0.035 * speed, p.z - 18 - 0.1 * speed};
  const Vec3 newAim{p.x + lateral, base + 1, p.z + 8 + 0.12 * speed};
  Vec3 e = newEye, a = newAim;
  // A jump of 80 or more, such as to a distant car, cuts straight over instead of sweeping across
  // the course.
  if (smooth && eye && length(newEye - *eye) < 80) {
    e = toward(*eye, newEye, chaseEyeBlend);
    a = toward(aim.value_or(newAim), newAim, chaseAimBlend);
  }
  aim = a;
  e.y = std::max(e.y, engine.groundHeight(e.x, e.z).value_or(g0) + 3);
  clearSightline(e, a, 20, 0.8, [&](double x, double z) { return engine.groundHeight(x, z); });
  clampToCanyon(engine, e);
  eye = e;
  return {e, a};
}

std::pair<Vec3, Vec3> RallyCamera::hood(const RallyEngine& engine, const RallyBody& body, const RallySetup& setup,
                                        bool smooth) {
  const double forwardOffset = setup.leaningUnit ? 1.2 : -0.28 * setup.bodyLength;
  const double height = 0.5 * setup.bodyHeight + 0.72;
  Vec3 e = body.position + rotate(body.rotation, {0, height, forwardOffset});
  const Vec3 f = rotate(body.rotation, {0, 0, 1});
  Vec3 flat{f.x, 0, f.z};
  // A car pointing almost straight up or down has no usable horizontal heading, and normalising it
  // would blow up rounding noise.
  flat = length(flat) < 0.05 ? Vec3{0, 0, 1} : normalized(flat);
  // Looks slightly below the car's pitch, by 0.1, and limits steep angles. Both branches give -0.8
  // at f.y = -0.7, so the view doesn't jump there.
  const double vertical = f.y < -0.7 ? -0.8 : std::min(f.y, 0.7) - 0.1;
  Vec3 direction = normalized(Vec3{flat.x, vertical, flat.z});
  // A stored point of another mode is far longer than a unit direction.
  if (smooth && aim && length(*aim) < 2) direction = normalized(toward(*aim, direction, hoodBlend));
  // Nine samples over a half-unit square keep the ground around the eye, not just below it, from
  // cutting into the view.
  for (const double dx : {-0.25, 0.0, 0.25})
    for (const double dz : {-0.25, 0.0, 0.25})
      if (const auto h = engine.groundHeight(e.x + dx, e.z + dz)) e.y = std::max(e.y, *h + 0.35);
  clampToCanyon(engine, e);
  eye = e;
  aim = direction;
  // Callers get a point 30 ahead, while `aim` keeps the direction.
  return {e, e + direction * 30};
}

std::pair<Vec3, Vec3> RallyCamera::spectator(const RallyEngine& engine, const RallyBody& body, int index,
                                             bool smooth) {
  const Vec3 v = body.velocity;
  // A slow car is framed by its facing, not its drift.
  const Vec3 facing = rotate(body.rotation, {0, 0, 1});
  Vec3 heading = std::hypot(v.x, v.z) >= 2 ? Vec3{v.x, 0, v.z} : Vec3{facing.x, 0, facing.z};
  heading = length(heading) <= 0.1 ? Vec3{0, 0, 1} : normalized(heading);
  // Swings up to 0.9 radians to either side of straight behind; the index gives each car a
  // different phase.
  const double angle = 0.9 * std::sin(0.7 * index + 0.17 * engine.elapsed);
  const double radius = 21 + std::min(0.15 * length(v), 8.0);
  const Vec3 side{-heading.z, 0, heading.x};
  const Vec3 newAim = body.position + heading * 4 + Vec3{0, 1.5, 0};
  const Vec3 newEye = body.position - (heading * std::cos(angle) + side * std::sin(angle)) * radius +
                      Vec3{0, 9 + 1.5 * std::sin(0.11 * engine.elapsed), 0};
  Vec3 e = newEye, a = newAim;
  if (smooth && eye && length(newEye - *eye) < 120) {
    e = toward(*eye, newEye, spectatorEyeBlend);
    a = toward(aim.value_or(newAim), newAim, slowBlend);
  }
  // The aim is raised first because the sightline is then cleared toward its final height.
  raiseAbove(engine, a, 2);
  clearSightline(e, a, 24, 0.8, [&](double x, double z) { return engine.groundHeight(x, z); });
  raiseAbove(engine, e, 3);
  clampToCanyon(engine, e);
  eye = e;
  aim = a;
  return {e, a};
}

std::pair<Vec3, Vec3> RallyCamera::shared(const RallyEngine& engine, const std::vector<RallyBody>& bodies,
                                          double aspect, bool smooth) {
  std::vector<const RallyBody*> live;
  for (std::size_t i = 0; i < std::min<std::size_t>(bodies.size(), 2); ++i)
    if (!bodies[i].fallen) live.push_back(&bodies[i]);
  // With fewer than two cars standing, the view follows the remaining one, or the first body if
  // both are down, so `bodies` must not be empty.
  if (live.size() != 2) return chase(engine, live.empty() ? bodies.front() : *live.front(), smooth);
  const RallyBody& first = *live[0];
  const RallyBody& second = *live[1];

  const double speed = std::min(length((first.velocity + second.velocity) / 2), 60.0);
  const Vec3 newAim = (first.position + second.position) / 2 + Vec3{0, 1.5, 3 + 0.05 * speed};
  Vec3 a = smooth ? toward(aim.value_or(newAim), newAim, chaseAimBlend) : newAim;
  raiseAbove(engine, a, 2);

  // Half the view's height per unit of depth, with `th` the same for its width: at depth 10 the
  // view reaches 4.3 above and below its centre.
  const double tv = 0.43236106013315984;
  const double th = aspect * tv;
  // Distance at which both cars, with 5 m around each, fit the frustum.
  const auto fit = [&](double distance, Vec3 forward, Vec3 right, Vec3 up) {
    for (const RallyBody* body : {&first, &second}) {
      const Vec3 d = body->position - a;
      const double depth = dot(d, forward);
      // Solves for the eye's distance from the aim point. A car 10 to the side, level with the aim
      // in depth, needs 15 / th, about 17.3 at an aspect of 2; one nearer the eye has negative
      // depth and needs more.
      distance = std::max({distance, (std::abs(dot(d, right)) + 5) / th - depth,
                           (std::abs(dot(d, up)) + 5) / tv - depth});
    }
    return distance;
  };
  const Vec3 f0{0, -0.5449883505954141, 0.838443616300637};
  double distance = fit(24 + 0.12 * speed, f0, {1, 0, 0}, {0, 0.838443616300637, 0.5449883505954141});
  // Backs off at once, closes in only at the smoothed pace.
  if (smooth && eye) {
    const Vec3 eased = toward(*eye, a - f0 * distance, slowBlend);
    // The dot product is how far back the eased eye lies along the fixed view direction, and the
    // larger distance wins.
    distance = std::max(distance, dot(a - eased, f0));
  }
  Vec3 e = a - f0 * distance;

  // Each pass can only raise the eye, so clearing a later target doesn't undo an earlier one.
  for (const Vec3 target : {a, first.position + Vec3{0, 1, 0}, second.position + Vec3{0, 1, 0}}) {
    // Far points take the closed-form course height, which bounds the cost.
    if (length(target - e) > 640)
      clearSightline(e, target, 32, 0.6, [](double, double z) { return std::optional(courseWaves(z) + 1.5); });
    else
      clearSightline(e, target, 32, 0.6, [&](double x, double z) { return engine.groundHeight(x, z); });
  }
  raiseAbove(engine, e, 3);

  // Raising the eye has tilted the view, so the fit is repeated with the true axes. It starts from
  // the current distance and can only move the eye farther back along the same line.
  const Vec3 f = normalized(a - e);
  const Vec3 right = normalized(Vec3{-f.z, 0, f.x});
  const Vec3 up = normalized(cross(right, f));
  distance = fit(length(a - e), f, right, up);
  e = a - f * distance;
  clampToCanyon(engine, e);
  eye = e;
  aim = a;
  return {e, a};
}

// Returns a quaternion as x, y, z, w for a camera that looks down its own -z axis with y up.
// Looking toward -z gives the identity {0, 0, 0, 1}, and toward +z a half turn about y, {0, 1, 0,
// 0}.
std::array<float, 4> RallyCamera::lookRotation(Vec3 eye, Vec3 target) {
  Vec3 f = target - eye;
  if (length(f) < 0.001) f = {0, 0, 1};
  f = normalized(f);
  Vec3 r{-f.z, 0, f.x};
  // Looking straight up or down leaves no horizontal right vector, so the x axis is used.
  if (length(r) < 0.001) r = {1, 0, 0};
  r = normalized(r);
  const Vec3 u = normalized(cross(r, f));
  // Columns r, u, -f.
  const float m00 = float(r.x), m10 = float(r.y), m20 = float(r.z);
  const float m01 = float(u.x), m11 = float(u.y), m21 = float(u.z);
  const float m02 = float(-f.x), m12 = float(-f.y), m22 = float(-f.z);
  const float trace = m00 + m11 + m22;
  // Each branch divides by four times the component it derives from the diagonal. Choosing by the
  // trace or the largest diagonal entry keeps that divisor well away from zero.
  if (trace >= 0) {
    const float s = std::sqrt(trace + 1) * 2;
    return {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
  }
  if (m00 >= m11 && m00 >= m22) {
    const float s = std::sqrt(1 + m00 - m11 - m22) * 2;
    return {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  }
  if (m11 >= m22) {
    const float s = std::sqrt(1 + m11 - m00 - m22) * 2;
    return {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
  }
  const float s = std::sqrt(1 + m22 - m00 - m11) * 2;
  return {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
}

}  // namespace Orvanta::Rally
