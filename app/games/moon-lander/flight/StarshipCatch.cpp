/*
 * Flies the booster into the catch tower's arms. The guidance turns position and speed into
 * gimbal, thruster and throttle commands on the flight, and the step consumes them, so guidance
 * should run before the step. The step moves the gimbal, burns fuel, integrates the motion, then
 * tests for a catch before testing for collisions. A good catch sets captured, after which both
 * sides change behaviour: guidance zeroes the controls and the step only settles the booster until
 * it counts as landed. The engine count in the propulsion state links the two, as it sets both the
 * available thrust and the guidance phase.
 */
#include "app/games/moon-lander/flight/StarshipCatch.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "app/games/moon-lander/flight/LanderFlight.h"

namespace Orvanta {
namespace {

constexpr double dt = landerStepSeconds;
constexpr double gimbalLimit = 0.2617993877991494;   // 15°
constexpr double gimbalRate = 0.008726646259971646;  // 0.5° a step
// Distance from the booster's centre down to its engines, half of its 71 m length.
constexpr double engineLever = 35.5;
// A solid cylinder 71 m long, 4.5 m in radius, per unit mass.
constexpr double boosterInertia = 425.1458333333333;
constexpr double maximumCatchTilt = 0.06981317007977318;  // 4°
// Height of the booster's centre above the tower's ground while it hangs in the arms.
constexpr double holdHeight = 62;

LanderVector position(const MoonLanderPhysics& flight) { return {flight.x, flight.y, flight.z}; }
LanderVector velocity(const MoonLanderPhysics& flight) { return {flight.vx, flight.vy, flight.vz}; }

void crash(MoonLanderPhysics& flight, QString reason) {
  flight.outcome = MoonLanderPhysics::Outcome::crashed;
  flight.reason = std::move(reason);
  flight.impactSpeed = length(velocity(flight));
}

void settle(StarshipCatch& tower, MoonLanderPhysics& flight) {
  flight.gimbalX = flight.gimbalZ = 0;
  tower.propulsion.slewGimbal(0, 0);
  flight.throttle = false;
  flight.steering = flight.pitchControl = 0;
  constexpr double damping = 0.9355069850316178;  // e^(−1/15)
  // Sideways motion only fades out. Nothing pulls the booster to the tower's centre line, so it
  // hangs where it was caught.
  flight.vx *= damping;
  flight.vz *= damping;
  // A damped spring draws the centre to the hold height; the two angles below get the same
  // treatment towards upright.
  flight.vy += ((tower.ground + holdHeight - flight.y) * 24 - 9 * flight.vy) * dt;
  flight.x += flight.vx * dt;
  flight.y += flight.vy * dt;
  flight.z += flight.vz * dt;
  flight.spin += (-12 * flight.angle - 7 * flight.spin) * dt;
  flight.pitchSpin += (-12 * flight.pitch - 7 * flight.pitchSpin) * dt;
  flight.angle += flight.spin * dt;
  flight.pitch += flight.pitchSpin * dt;
  if (length(velocity(flight)) < 0.08 && tilt(flight) < 0.01) {
    // The booster must stay still for 0.75 s without a break, since any larger movement resets the
    // timer.
    tower.settling += dt;
    if (tower.settling >= 0.75) {
      flight.outcome = MoonLanderPhysics::Outcome::landed;
      flight.reason = QStringLiteral("Caught by chopsticks");
    }
  } else {
    tower.settling = 0;
  }
}

}  // namespace

void StarshipPropulsion::slewGimbal(double commandX, double commandZ) {
  const double commandLength = std::hypot(commandX, commandZ);
  // Scaling both components keeps the commanded direction. A command of (0.3, 0.4) has length 0.5
  // and becomes about (0.157, 0.209).
  if (commandLength > gimbalLimit) {
    commandX *= gimbalLimit / commandLength;
    commandZ *= gimbalLimit / commandLength;
  }
  const double dx = commandX - gimbalX, dz = commandZ - gimbalZ;
  const double distance = std::hypot(dx, dz);
  // Moves at most half a degree per call, so a full swing from centre takes 30 steps. Snapping to
  // a near command also avoids dividing by a zero distance.
  if (distance <= gimbalRate) {
    gimbalX = commandX;
    gimbalZ = commandZ;
  } else {
    gimbalX += dx * gimbalRate / distance;
    gimbalZ += dz * gimbalRate / distance;
  }
}

LanderVector StarshipPropulsion::thrustAxis() const {
  const double theta = std::hypot(gimbalX, gimbalZ);
  if (theta <= 1e-6) return {0, 1, 0};
  // The two gimbal values form one rotation whose length is the angle, so the result is a unit
  // vector. The early return avoids zero over zero.
  const double s = std::sin(theta) / theta;
  return {gimbalX * s, std::cos(theta), gimbalZ * s};
}

void StarshipCatch::step(MoonLanderPhysics& flight, LanderEnvironment environment, LanderGround terrain) {
  if (flight.outcome != MoonLanderPhysics::Outcome::flying) return;
  if (captured) {
    settle(*this, flight);
    return;
  }
  // Kept from before the move, so the catch test can tell whether the fins came from above.
  const double startHeight = flight.y;
  propulsion.slewGimbal(flight.gimbalX, flight.gimbalZ);
  const LanderVector axis = propulsion.thrustAxis();
  const LanderVector air = drag(flight, LanderVehicle::starship, environment);
  const double groups = propulsion.engineCount / 3.0;
  const double burnRate = (flight.throttle ? groups : 0.0) + (std::abs(flight.steering) + std::abs(flight.pitchControl)) * 0.12;
  // The part of this step the remaining fuel can cover. Three engines burn 1 a second, so with
  // fuel for half a step powered is 0.5 and thrust is 14 instead of 28.
  const double powered = burnRate <= 0 ? 0.0 : std::min(1.0, flight.fuel / (burnRate * dt));
  const double thrust = flight.throttle && powered > 0 ? groups * 28 * powered : 0.0;
  flight.fuel = std::max(0.0, flight.fuel - burnRate * powered * dt);

  const LanderVector force = thrust * axis;
  LanderVector angular{};
  if (thrust > 0) {
    // Thrust acts below the centre, so a sideways push also turns the booster. A positive gimbalX
    // raises spin, while a positive gimbalZ lowers pitchSpin, which is why guidance negates the
    // latter.
    angular = (1 / boosterInertia) * rotateToWorld(flight.angle, flight.pitch, cross({0, -engineLever, 0}, force));
  }
  const double startAngle = flight.angle;
  flight.spin += (flight.steering * powered * 0.12 + angular.z) * dt;
  // The pitch axis turns with the roll angle, so the world-frame turn is projected onto it using
  // the angle from before this step's update.
  flight.pitchSpin +=
      (flight.pitchControl * powered * 0.12 + std::cos(startAngle) * angular.x + std::sin(startAngle) * angular.y) * dt;
  flight.angle = std::remainder(flight.angle + flight.spin * dt, 2 * std::numbers::pi);
  flight.pitch = std::remainder(flight.pitch + flight.pitchSpin * dt, 2 * std::numbers::pi);
  const LanderVector push = rotateToWorld(flight.angle, flight.pitch, force);
  flight.vx += (air.x + push.x) * dt;
  flight.vy += (air.y + push.y - gravity(environment)) * dt;
  flight.vz += (air.z + push.z) * dt;
  flight.x += flight.vx * dt;
  flight.y += flight.vy * dt;
  flight.z += flight.vz * dt;

  const double toX = x - flight.x, toZ = z - flight.z;
  // Drops from 13 engines to 3 once the fall is slower than 25 and the booster is closing on the
  // tower or already above it. The step never raises the count again.
  if (propulsion.engineCount == 13 && flight.vy > -25 &&
      (flight.vx * toX + flight.vz * toZ > 0.1 || std::hypot(toX, toZ) < 1)) {
    propulsion.engineCount = 3;
  }
  const double arms = armHeight();
  const double dx = std::abs(flight.x - x), dz = std::abs(flight.z - z);
  const double finLevel = flight.y + 28 - arms;
  // The arms close by a fifteenth per step, down to 6, while the booster descends between them.
  // That limit matches the fin points used below, 6 to either side.
  if (dx < 8 && finLevel > -3 && finLevel < 65 && dz < 8 && flight.vy < 0) armGap = std::max(armGap - 1.0 / 15, 6.0);

  const LanderVector left = position(flight) + rotateToWorld(flight.angle, flight.pitch, {-6, 28, 0});
  const LanderVector right = position(flight) + rotateToWorld(flight.angle, flight.pitch, {6, 28, 0});
  // Runs when the lower fin is at or under the arms, provided the fins began the step no more than
  // 1.5 beneath them. A booster already well below cannot be caught.
  if (std::min(left.y, right.y) <= arms && startHeight + 28 >= arms - 1.5) {
    const bool leftOn = std::abs(left.x - (x - armGap)) < 1.25 && std::abs(left.z - z) < 8;
    const bool rightOn = std::abs(right.x - (x + armGap)) < 1.25 && std::abs(right.z - z) < 8;
    // One fin on its arm and the other off counts as a crash. With both off, control falls through
    // to the collision tests.
    if (leftOn != rightOn) {
      crash(flight, QStringLiteral("Uneven fin contact"));
      return;
    }
    if (leftOn) {
      if (tilt(flight) > maximumCatchTilt) {
        crash(flight, QStringLiteral("Uneven fin contact"));
        return;
      }
      const LanderVector w = angularVelocity(flight);
      // Each fin's own speed counts, the centre's plus what the rotation adds there, so a turning
      // booster can fail although its centre is slow enough.
      const LanderVector leftSpeed = velocity(flight) + cross(w, left - position(flight));
      const LanderVector rightSpeed = velocity(flight) + cross(w, right - position(flight));
      if (std::min(leftSpeed.y, rightSpeed.y) >= -2 &&
          std::max(std::hypot(leftSpeed.x, leftSpeed.z), std::hypot(rightSpeed.x, rightSpeed.z)) <= 1 &&
          std::hypot(flight.spin, flight.pitchSpin) < 0.04) {
        captured = true;
        flight.throttle = false;
      } else {
        crash(flight, QStringLiteral("Catch speed exceeded"));
      }
      return;
    }
  }

  // Five points along the axis stand in for the hull, and each is tested against the terrain and
  // then the tower, a box centred 27 behind the catch point.
  for (const double height : {-35.5, -18.0, 0.0, 18.0, 35.5}) {
    const LanderVector p = position(flight) + rotateToWorld(flight.angle, flight.pitch, {0, height, 0});
    if (p.y <= terrain(p.x, p.z)) {
      crash(flight, QStringLiteral("Booster struck terrain"));
      return;
    }
    if (std::abs(p.x - x) < 10 && std::abs(p.z - (z - 27)) < 10 && p.y < ground + 146) {
      crash(flight, QStringLiteral("Booster struck tower"));
      return;
    }
  }
  // With the arms closed to 6, an offset of 0.7 from the centre line passes, as 5.3 is not below
  // 5.2, while 0.9 gives 5.1 and a strike. The catch test must come first, because a caught
  // booster also hangs between the arms.
  if (dz < 10 && std::abs(flight.y - arms) < 34 && std::abs(dx - armGap) < 5.2) {
    crash(flight, QStringLiteral("Booster struck catch arm"));
  }
}

double StarshipCatch::towerClearance(const MoonLanderPhysics& flight) const {
  const double s = std::abs(std::sin(flight.pitch));
  // The larger reach of hull end and fin tip towards the tower. Upright, the fins decide with 9;
  // the hull takes over once the sine of the pitch passes 0.6.
  const double reach = std::max(35.5 * s + 4.5, 28 * s + 9);
  // The tower's near face lies 17 behind the catch point, 27 less its half width of 10. An upright
  // booster at the catch point has a clearance of 8.
  return flight.z - reach - (z - 17);
}

void StarshipGuidance::update(MoonLanderPhysics& flight, const StarshipCatch& tower, double gravity) {
  if (tower.captured) {
    flight.throttle = false;
    flight.steering = flight.pitchControl = 0;
    flight.gimbalX = flight.gimbalZ = 0;
    engineActive = false;
    return;
  }
  // About 12 above the centre lies a point that a sideways push at the engines does not move at
  // first. The steering below controls that point instead of the centre.
  constexpr double K = boosterInertia / engineLever;
  const int engines = tower.propulsion.engineCount;
  // It aims past the catch point, away from the tower behind it.
  const double lead = flight.vy < -25 && engines == 13 ? (gravity >= 5 ? 20.0 : 40.0) : 3.0;
  const double ex = tower.x - flight.x, ez = tower.z + lead - flight.z;
  const double h = flight.y - (tower.ground + holdHeight);
  const double deceleration = 85 / approachMargin;
  // Height needed to slow to 20, whose square is the 400. With a margin of 1 and a fall at 100
  // this is 9600 / 170, about 56.
  const double stopping = std::max(0.0, (flight.vy * flight.vy - 400) / (2 * deceleration));
  // Stays set from here on, so the demand does not flicker as the stopping distance shrinks.
  if (h <= handoffHeight + stopping) braking = true;
  const bool high = engines == 13 && h > handoffHeight;
  const double distance = std::hypot(ex, ez), drift = std::hypot(flight.vx, flight.vz);
  const double attitude = tilt(flight), rate = std::hypot(flight.spin, flight.pitchSpin);
  if (engines != 13 && distance < 0.8 && drift < 0.2 && attitude < 0.015 && rate < 0.008) alignedForCatch = true;
  const double maximumThrust = engines / 3.0 * 28;

  double descent = 0;
  if (high) {
    // The same braking curve read backwards: the speed allowed at this height so as to reach the
    // handoff at 20.
    descent = std::sqrt(2 * deceleration * std::max(0.0, h - handoffHeight) + 400);
  } else {
    // Until the booster is aligned, position error, drift and tilt hold it up to 12 above the
    // catch height.
    const double clearance = std::min(2 * distance + 6 * drift + 20 * attitude, 12.0);
    const double caution = std::max(0.5 * drift + std::sqrt(4 * distance / 2.5) + 1 + 6 * attitude + 15 * rate, 1.5);
    // With a margin of 1, h = 32, a distance of 10 and no motion or tilt, this is (32 - 12) / 5 =
    // 4. Once aligned, the speed is at least 1.1, so the booster keeps sinking into the arms.
    descent = std::min(std::max((h - clearance) / (approachMargin * caution), alignedForCatch ? 1.1 : 0.0), 25.0);
  }
  const double target = -descent;

  double demand = 0, lookAhead = 0;
  if (braking) {
    demand = std::clamp(gravity + (high ? deceleration : 0.0) + 4 * (target - flight.vy), 0.0, maximumThrust);
  } else {
    const double closing = flight.vy <= -25 ? -flight.vy : 25.0;
    // Time left until braking starts. The sideways errors below are projected this far ahead, so
    // the coast itself carries the booster towards its target.
    lookAhead = std::max(0.0, (h - (handoffHeight + stopping)) / closing);
  }

  const double limit = high ? 24.0 : gravity >= 5 ? 2.5 : 0.6 * gravity;
  // Position error and speed of the point above the centre. A positive angle leans it towards
  // negative x, hence the signs; in z the lean is the other way.
  const double px = ex - flight.vx * lookAhead + K * flight.angle, qx = flight.vx - K * flight.spin;
  const double pz = ez - flight.vz * lookAhead - K * flight.pitch, qz = flight.vz + K * flight.pitchSpin;
  double ax = 0, az = 0, reference = gravity, attitudeLimit = 0.25;
  if (!high && gravity < 5) {
    const auto command = [&](double p) {
      // The wanted speed also falls with the square root of distance, so it can still be shed in
      // time. At 20 off with a limit of 0.972 it is about 2.2 rather than 2.8.
      const double m = std::min(3.0, 0.35 * std::sqrt(2 * limit * std::abs(p)));
      return std::clamp(0.14 * p, -m, m);
    };
    ax = std::clamp(0.6 * (command(px) - qx), -limit, limit);
    az = std::clamp(0.6 * (command(pz) - qz), -limit, limit);
    attitudeLimit = 0.6;
  } else {
    ax = std::clamp(0.24 * px - 0.9 * qx, -limit, limit);
    az = std::clamp(0.24 * pz - 0.9 * qz, -limit, limit);
    reference = high ? 70 : gravity;
  }
  // Tilt is worked out against at least the reference, so a low demand does not call for steep
  // angles.
  const double support = std::max(demand, reference);
  const double angleTarget = std::clamp(-std::atan2(ax, support), -attitudeLimit, attitudeLimit);
  const double pitchTarget = std::clamp(std::atan2(az, support), -attitudeLimit, attitudeLimit);
  const double rollRate = std::clamp(4 * (angleTarget - flight.angle) - 4 * flight.spin, -0.3, 0.3);
  const double pitchRate = std::clamp(4 * (pitchTarget - flight.pitch) - 4 * flight.pitchSpin, -0.3, 0.3);

  const double leverPerThrust = engineLever / boosterInertia;
  // Turning effect per radian of gimbal. At a demand of 28 it is about 2.34, so the largest
  // request of 0.3 needs some 0.13 rad. The floor of 1 avoids dividing by zero when coasting.
  const double lever = std::max(demand, 1.0) * leverPerThrust;
  flight.gimbalX = std::clamp(rollRate / lever, -gimbalLimit, gimbalLimit);
  flight.gimbalZ = std::clamp(-pitchRate / lever, -gimbalLimit, gimbalLimit);
  if (gravity < 5) {
    // Off Earth the thrusters make up what the gimbal does not.
    flight.steering = std::clamp((rollRate - demand * flight.gimbalX * leverPerThrust) / 0.12, -1.0, 1.0);
    flight.pitchControl = std::clamp((pitchRate + demand * flight.gimbalZ * leverPerThrust) / 0.12, -1.0, 1.0);
  } else if (demand >= 0.5) {
    // With the engines pushing, the gimbal alone steers and the thrusters save fuel. Below that
    // demand the gimbal has too little thrust to act on, so the thrusters take over.
    flight.steering = flight.pitchControl = 0;
  } else {
    flight.steering = std::clamp(rollRate / 0.12, -1.0, 1.0);
    flight.pitchControl = std::clamp(pitchRate / 0.12, -1.0, 1.0);
  }

  // Uses the gimbal's actual position, which lags behind the command just written.
  const double vertical = rotateToWorld(flight.angle, flight.pitch, tower.propulsion.thrustAxis()).y;
  const double available = maximumThrust * vertical;
  // Tilt reduces the upward share of thrust, so the throttle rises to make up for it. When hardly
  // any thrust points up, demand is used directly, which avoids dividing by a tiny or negative
  // value.
  const double fraction = std::min(available >= 1 ? demand / available : demand, 1.0);
  flight.throttle = pulseThrottle(duty, fraction);
  engineActive = fraction > 0.02;
}

}  // namespace Orvanta
