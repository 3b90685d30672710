/*
 * Turns the engine's state into one racer's throttle, steering and brake, reading the engine
 * without changing it. A fresh plan first updates the stuck timer, then either backs out or scores
 * lanes, steers at the cheapest and picks a speed that decides the brake. Between plans the last
 * command is repeated. The timers, anchor and target carry over from call to call, so each racer
 * needs its own driver.
 */
#include "app/games/rally-engine/RallyDriver.h"

#include <array>
#include <cmath>

#include "app/games/rally-engine/RallyCanyonTerrain.h"
#include "app/games/rally-engine/RallyEngine.h"

namespace Orvanta::Rally {

namespace {

// Least planning distance, wanted speed, and the throttle used whenever the plan does not brake.
struct Style {
  double lookAhead, cruise, throttle;
};
constexpr std::array<Style, 5> styles{{{34, 29, 0.78}, {26, 44, 0.96}, {44, 21, 0.58}, {30, 37, 0.96}, {38, 39, 0.96}}};

// Half-width of an obstacle per unit of size; kinds that return 0 are never planned around.
double laneFactor(RallyObstacleKind kind) {
  switch (kind) {
    case RallyObstacleKind::tree: return 0.65;
    case RallyObstacleKind::cactus: return 0.45;
    case RallyObstacleKind::bush: return 0.85;
    default: return 0;
  }
}

bool isSolid(RallyObstacleKind kind) { return kind == RallyObstacleKind::tree || kind == RallyObstacleKind::cactus; }

}  // namespace

RallyInput RallyDriver::drive(const RallyEngine& engine, int index, std::int64_t action) {
  const double now = engine.elapsed;
  // A repeated command still takes the current action count, because a stale one could differ from
  // what the engine last saw.
  if (plannedAt < now && now - plannedAt < 0.08) {
    command.action = action;
    return command;
  }
  plannedAt = now;
  const auto i = static_cast<std::size_t>(index);
  const RallyBody& B = engine.bodies[i];
  const RallySetup& S = engine.setups[i];
  const int style = engine.driverStyle(index);
  const bool careful = style == 0 || style == 2;
  const Vec3 f = B.forward();
  const double heading = std::atan2(f.x, f.z);
  const double speed = length(B.velocity);
  const double vx = B.velocity.x;
  const double px = B.position.x, py = B.position.y, pz = B.position.z;

  // Half the buggy's widest part plus 0.7 of clearance; L is how far its centre may stray
  // sideways.
  const double margin = std::max(S.bodyWidth, S.trackWidth + S.wheelWidth) / 2 + 0.7;
  const double L = courseHalfWidth - margin;

  if (!anchor) {
    anchor = B.position;
    progressAt = now;
  } else if (now - progressAt >= 0.6) {
    // Each window of at least 0.6 s with under 0.9 of movement at low speed adds to stuck; one
    // good window clears it.
    if (length(B.position - *anchor) < 0.9 && speed < 3.0) {
      stuck += now - progressAt;
    } else {
      stuck = 0;
    }
    anchor = B.position;
    progressAt = now;
  }
  // Near the edge and still pointing outward.
  const bool E = std::fabs(px) > L - 7 && px * f.x > 0.2;
  if (stuck > 1.2 || (f.z < -0.35 && speed < 3.0) || (E && speed < 3.0)) {
    if (reverseUntil <= now) {
      reverseUntil = now + 1.5;
      stuck = 0;
    }
  }

  double throttle = 0, steering = 0;
  bool brake = false;
  if (now < reverseUntil) {
    // Reversing needs the spot 4 m behind to be on the course and no tree or cactus in that strip;
    // otherwise the racer brakes and waits.
    bool clear = std::fabs(px - 4 * f.x) <= L;
    for (const auto& o : engine.objects) {
      if (!clear) break;
      if (!isSolid(o.kind)) continue;
      const double dx = o.x - px, dz = o.z - pz;
      const double along = f.x * dx + f.z * dz;
      const double lateral = std::fabs(f.z * dx - f.x * dz);
      if (along > -4 && along < 0 && lateral < margin + o.size * laneFactor(o.kind)) clear = false;
    }
    // The sign is opposite to forward steering because a reversing buggy turns its nose the other
    // way. When nearly straight, even and odd racers turn apart.
    steering = clamp(std::fabs(heading) > 0.2 ? 1.8 * heading : (index % 2 == 0 ? 0.8 : -0.8), -1, 1);
    throttle = clear ? -1.0 : 0.0;
    brake = !clear;
  } else {
    const Style& st = styles[static_cast<std::size_t>(style)];
    const double A = std::min(std::max(1.9 * speed + 18, st.lookAhead), 95.0);
    const double M = std::max(margin + 2.0, careful ? 10.0 : 6.5);
    const double H = courseHalfWidth - M;
    const auto n = engine.bodies.size();
    // The preferred lane equals the racer's place on the starting grid; six racers get -15 to 15.
    double P = n <= 2 ? (index == 0 ? -4.0 : 4.0) : (static_cast<double>(index) - static_cast<double>(n - 1) / 2) * 6;
    if (style == 2) P *= 0.6;
    if (style == 3) P += 1.5 * std::sin(0.5 * now + index);
    std::vector<const RallyObstacle*> considered;
    for (const auto& o : engine.objects) {
      if ((o.kind == RallyObstacleKind::tree || o.kind == RallyObstacleKind::cactus || o.kind == RallyObstacleKind::bush) &&
          o.z > pz - 2 && o.z < pz + A) {
        considered.push_back(&o);
      }
    }
    // X is the sideways position expected 1.2 s ahead; D is the distance over which a lane change
    // is assumed complete.
    const double X = px + 1.2 * vx;
    const double D = std::max(0.85 * speed, 12.0);
    double bestCost = 0, bestLane = 0;
    for (int k = -4; k <= 4; ++k) {
      const double lane = H * k / 4;
      const double over = std::max(std::fabs(lane) - (H - 4), 0.0);
      // Pulls toward the home lane, the predicted position and the last target, which damps
      // flipping between lanes, and penalizes the outer 4 m.
      double cost = 0.015 * (lane - P) * (lane - P) + 0.026 * (lane - X) * (lane - X) + 0.08 * std::fabs(lane - target) +
                    0.4 * over * over;
      for (const RallyObstacle* o : considered) {
        const double dz = o->z - pz;
        const double t = std::min(std::max(dz, 0.0) / D, 1.0);
        const double q = px + (lane - px) * t;
        const double gap = std::max(margin + o->size * laneFactor(o->kind) + 1.2 - std::fabs(o->x - q), 0.0);
        // Overlap is measured where the path would pass the obstacle. Solid ones weigh 70 against
        // a bush's 3, and distance lowers both.
        cost += (o->kind == RallyObstacleKind::bush ? 3.0 : 70.0) * gap * gap / (0.025 * std::max(dz, 0.0) + 1);
      }
      for (std::size_t j = 0; j < n; ++j) {
        if (j == i || engine.bodies[j].fallen) continue;
        const double dz = engine.bodies[j].position.z - pz;
        if (!(dz > 0 && dz < std::min(A, 35.0))) continue;
        const double t = std::min(dz / D, 1.0);
        const double q = px + (lane - px) * t;
        const double gap = std::max(margin + 2.0 - std::fabs(engine.bodies[j].position.x - q), 0.0);
        cost += 8 * gap * gap / (0.1 * dz + 1);
      }
      if (k == -4 || cost < bestCost) {
        bestCost = cost;
        bestLane = lane;
      }
    }
    const bool G = (std::fabs(X) > L - 5 && vx * px > 0) || E;
    target = G ? 0.0 : bestLane;
    const double d = std::max(0.85 * speed, 10.0);
    const double raw = std::atan2(target - px, d) - heading;
    // Wraps the error into -pi to pi, so the racer turns the short way.
    const double err = std::atan2(std::sin(raw), std::cos(raw));
    steering = clamp(2.8 * err - (careful ? 0.09 : 0.05) * vx, -1, 1);
    double V = st.cruise - std::min(0.55 * std::fabs(vx) + 10 * std::fabs(err), 12.0);
    if (careful) {
      const double a = pz + std::max(1.2 * speed, 12.0), b = a + 8;
      // The slope of courseWaves runs from about 0.07 to -0.47; careful styles slow down only
      // where it falls more steeply than -0.3.
      if ((courseWaves(b) - courseWaves(a)) / 8 < -0.3) V -= 4;
    }
    bool O = false;
    for (const RallyObstacle* o : considered) {
      if (o->kind == RallyObstacleKind::bush) continue;
      const double along = f.x * (o->x - px) + f.z * (o->z - pz);
      const double lateral = std::fabs(f.z * (o->x - px) - f.x * (o->z - pz));
      if (along > 0 && along < 0.75 * speed + 7 && lateral < margin + o->size * laneFactor(o->kind) + 0.6) O = true;
    }
    // Order sets priority: leaving the course, then a solid obstacle ahead, then facing away from
    // the course direction, then a minimum speed.
    if (G && V > 8) {
      V = f.z < 0.15 ? (careful ? 6.5 : 8.0) : (careful ? 8.5 : 10.0);
      brake = speed > V;
    } else if (O && V > 10) {
      V = f.z < 0.15 ? (careful ? 6.5 : 8.0) : (careful ? 10.5 : 12.0);
      brake = speed > V;
    } else if (f.z < 0.15 && V > 6) {
      V = careful ? 6.5 : 8.0;
      brake = speed > V;
    } else if (V < 5) {
      V = careful ? 5.5 : 7.0;
      brake = speed > V;
    } else {
      brake = speed > V + (careful ? 0.5 : 2.0);
    }
    if (!brake) brake = (E && speed >= 2) || (std::fabs(X) > L && speed > 3);
    throttle = brake ? 0.0 : st.throttle;
    const auto ground = engine.groundHeight(px, pz);
    // In the air, throttle pitches the buggy: a raised nose gives positive throttle, which lowers
    // it.
    if (ground && py - *ground > S.rideHeight + S.wheelRadius + 0.8) throttle = clamp(2 * f.y, -0.4, 0.4);
  }
  command = RallyInput{throttle, steering, brake, action, 0, std::nullopt, std::nullopt};
  return command;
}

}  // namespace Orvanta::Rally
