/*
 * Turns a buggy's motion and its fitted modules into forces and torques for one step. Each
 * function takes world vectors into the body frame with unrotate, does its sums there and rotates
 * the result back before returning it. aeroLoads and moduleWeightTorque just read the body, while
 * boostThrust and leaningUnitTorque also store the boost charge and the ballast offset in it for
 * the next step, so calling them twice in a step would advance that state twice.
 */
#include "app/games/rally-engine/RallyLoads.h"

#include <algorithm>
#include <cmath>

namespace Orvanta::Rally {

namespace {
constexpr double air = 0.6;
// Keeps the sign of v, so drag built from it reverses with the motion; a plain square would push
// one way whatever the direction.
double signedSquare(double v) { return v * std::fabs(v); }
}  // namespace

RallyLoad aeroLoads(const RallySetup& setup, const RallyBody& body) {
  const Vec3 v = unrotate(body.rotation, body.velocity);
  const Vec3 w = unrotate(body.rotation, body.angular);
  const double Wb = setup.bodyWidth, Lb = setup.bodyLength, Hb = setup.bodyHeight;
  Vec3 force{-air * 0.6 * Hb * Lb * signedSquare(v.x), -air * 0.6 * Lb * Wb * signedSquare(v.y),
             -air * 0.65 * Wb * Hb * signedSquare(v.z)};
  Vec3 torque;
  int lifting = 0, down = 0;
  for (const auto& m : setup.modules) {
    if (isLiftingWing(m.kind)) ++lifting;
    if (isLiftingWing(m.kind) || m.kind == RallyModuleKind::wing || m.kind == RallyModuleKind::splitter) ++down;
  }
  const double weight = setup.effectiveMass() * gravity;
  // The cap is shared, so adding wings cannot raise the total: two lifting wings may each lift
  // 1.25 / 2 = 0.625 of the weight. max avoids a division by zero when none is fitted.
  const double liftShare = 1.25 / std::max(lifting, 1);
  const double downShare = 0.3 / std::max(down, 1);
  for (const auto& m : setup.modules) {
    const Vec3 r = setup.mountPoint(m.x, m.z, m.kind);
    // Velocity at the mount, not at the body centre, so a turning body gives each module its own
    // airflow.
    const Vec3 u = v + cross(w, r);
    Vec3 f;
    if (isEngine(m.kind)) {
      continue;
    } else if (m.kind == RallyModuleKind::booster) {
      f = {0, 0, -air * 0.025 * signedSquare(u.z)};
    } else if (m.kind == RallyModuleKind::wing || m.kind == RallyModuleKind::splitter) {
      const bool isWing = m.kind == RallyModuleKind::wing;
      const double q = u.z >= 0 ? air * u.z * u.z : 0;
      const double d = std::min(q * (isWing ? 0.95 : 0.45), weight * downShare);
      f = {0, -d, -air * (isWing ? 0.2 : 0.09) * signedSquare(u.z)};
    } else if (m.kind == RallyModuleKind::fin) {
      const double s = clamp(air * 0.75 * signedSquare(u.x), -0.12 * weight, 0.12 * weight);
      f = {-s, 0, 0};
    } else {
      const Vec3 sz = size(m.kind);
      const double A = sz.x * sz.z;
      // At a near standstill or in reverse there is just drag. Past this test u.z exceeds 0.1, so
      // V cannot be zero in the divisions below.
      if (u.z <= 0.1) {
        f = {0, 0, -air * 0.12 * A * signedSquare(u.z)};
      } else {
        const double flap = isActuated(m.kind) && body.aeroFlap ? *body.aeroFlap * 0.3490658503988659 : 0.0;
        const double alpha = incidence(m.kind) + flap - std::atan2(u.y, u.z);
        // Beyond 0.35 rad the lift fades, down to a quarter: alpha 0.55 gives 1 - 1.5 * 0.2 = 0.7,
        // and CL becomes 1.65 * 0.7 = 1.155.
        const double stall = 1 - 1.5 * std::max(std::fabs(alpha) - 0.35, 0.0);
        const double CL = clamp(6 * alpha, -1.65, 1.65) * std::max(stall, 0.25);
        const double V2 = u.y * u.y + u.z * u.z;
        const double V = std::sqrt(V2);
        const double limit = CL >= 0 ? weight * liftShare : weight * downShare;
        const double lift = std::copysign(std::min(std::fabs(air * V2 * A * CL), limit), CL);
        const double CD = 0.045 + 0.075 * CL * CL;
        const double D = air * A * CD * V;
        // Lift stands at right angles to the airflow in the body's y-z plane. D holds one factor V
        // already, so D times u grows with the square of speed.
        f = {0, lift * u.z / V - D * u.y, -lift * u.y / V - D * u.z};
      }
    }
    force += f;
    torque += cross(r, f);
  }
  return {rotate(body.rotation, force), rotate(body.rotation, torque)};
}

RallyLoad boostThrust(const RallySetup& setup, RallyBody& body, bool pressed, double dt) {
  const int n = setup.boosterCount();
  const double c = body.boostCharge.value_or(1.0);
  if (n > 0 && pressed && (!body.boostCharge || c > 0)) {
    body.boostActive = !body.fallen;
    if (body.fallen) {
      body.boostCharge = clamp(c, 0, 1);
      return {};
    }
    body.boostCharge = clamp(c - dt / 2.5, 0, 1);
    // The last step gives partial thrust: with dt = 1/60 a step costs 0.00667, so a charge of
    // 0.004 gives level 0.6.
    const double level = std::min(c / std::max(dt / 2.5, 0.000001), 1.0);
    const double thrust = (n == 1 ? 3600.0 : 4500.0) * level;
    const double each = thrust / n;
    Vec3 torque;
    for (const auto& m : setup.modules) {
      if (m.kind != RallyModuleKind::booster) continue;
      const Vec3 r{m.x * setup.bodyWidth * 0.5, setup.bodyHeight * 0.5 + 0.14, m.z * setup.bodyLength * 0.5};
      torque += Vec3{r.y * each, -r.x * each, 0};
    }
    return {rotate(body.rotation, Vec3{0, 0, thrust}), rotate(body.rotation, torque)};
  }
  body.boostActive = false;
  if (n == 0) {
    body.boostCharge = 1.0;
  } else if (pressed) {
    // Holding the button on an empty reservoir neither drains nor refills it; recharging needs a
    // release.
    body.boostCharge = clamp(c, 0, 1);
  } else {
    body.boostCharge = clamp(c + dt / 10, 0, 1);
  }
  return {};
}

Vec3 moduleWeightTorque(const RallySetup& setup, const RallyBody& body) {
  const Vec3 g = unrotate(body.rotation, Vec3{0, -gravity, 0});
  Vec3 torque;
  for (const auto& m : setup.modules) torque += cross(setup.mountPoint(m.x, m.z, m.kind), g * mass(m.kind));
  return rotate(body.rotation, torque);
}

Vec3 leaningUnitTorque(RallyBody& body, const RallySetup& setup, const RallyInput& input, bool grounded, double dt) {
  if (!setup.leaningUnit) {
    body.leaningOffset.reset();
    return {};
  }
  // Weight in newtons of the 70 kg that effectiveMass adds for the unit: 70 * 9.81.
  constexpr double ballast = 686.7;
  const Vec3 u = unrotate(body.rotation, {0, 1, 0});
  const Vec3 w = unrotate(body.rotation, body.angular);
  const Vec3 v = unrotate(body.rotation, body.velocity);
  const RallyPlanar current = body.leaningOffset.value_or(RallyPlanar{});
  const double h = setup.bodyHeight / 2 + 0.55;
  const Vec3 inertia = setup.inertia();
  const bool balancing = grounded && u.y > 0.35;
  const double theta = std::atan2(-u.z, u.y);
  RallyPlanar target;
  if (balancing) {
    const double phi = std::atan2(u.x, u.y);
    const double a = std::min(0.01 * std::fabs(v.z), 0.28);
    const double Tr = (22 * (-input.steering * a - phi) - 7 * w.z) * inertia.z;
    const double Tp = setup.axles == 1 ? (-26 * theta - 8 * w.x) * inertia.x : 0.0;
    // Solves the torque formula below for the offset that yields Tr and Tp; u.y is above 0.35
    // here, which keeps the division bounded.
    target = {clamp((u.x * h - Tr / ballast) / u.y, -0.75, 0.75), clamp((u.z * h + Tp / ballast) / u.y, -0.75, 0.75)};
  }
  const double smoothing = 1 - std::exp(-10 * dt);
  const RallyPlanar offset{current.x + clamp((target.x - current.x) * smoothing, -2.5 * dt, 2.5 * dt),
                           current.z + clamp((target.z - current.z) * smoothing, -2.5 * dt, 2.5 * dt)};
  body.leaningOffset = offset;
  if (!balancing) return {};
  Vec3 torque{ballast * (offset.z * u.y - h * u.z), ballast * (offset.x * u.z - offset.z * u.x),
              ballast * (h * u.x - offset.x * u.y)};
  if (setup.axles == 1) {
    const double L = 5 * (h + 0.75) * ballast;
    torque.x += clamp((-48 * theta - 10 * w.x) * inertia.x, -L, L);
  }
  return rotate(body.rotation, torque);
}

}  // namespace Orvanta::Rally
