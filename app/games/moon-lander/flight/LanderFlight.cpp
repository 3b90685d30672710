/*
 * Moves a vehicle as a rigid body with two rotations, angle about the world's z axis and pitch
 * about an axis that turns with it, and decides how its flight ends. A step burns fuel, turns the
 * body, applies thrust, the caller's drag and gravity, and then resolves the legs against the
 * ground with impulses per unit of mass. The rotation helpers share one convention, so a change to
 * one must be carried to the others. Once the outcome is no longer flying, a step changes nothing.
 */
#include "app/games/moon-lander/flight/LanderFlight.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace Orvanta {
namespace {

constexpr std::array<LanderVector, 4> lunarLegs{{{-3, -3, -1.8}, {3, -3, -1.8}, {-3, -3, 1.8}, {3, -3, 1.8}}};
constexpr std::array<LanderVector, 4> shipLegs{{{-4, -26, -3}, {4, -26, -3}, {-4, -26, 3}, {4, -26, 3}}};
constexpr std::array<LanderVector, 2> boosterPins{{{-6, 28, 0}, {6, 28, 0}}};

struct Airframe {
  double sideArea, axialArea, mass;
};
constexpr Airframe airframe(LanderVehicle vehicle) {
  switch (vehicle) {
    case LanderVehicle::lunar: return {40, 30, 15000};
    case LanderVehicle::starship: return {767, 140, 250000};
    case LanderVehicle::ship: return {612, 51, 150000};
  }
  return {40, 30, 15000};
}

double groundClearance(LanderVector foot, const LanderGround& ground) { return foot.y - ground(foot.x, foot.z); }

void endFlight(MoonLanderPhysics& flight, MoonLanderPhysics::Outcome outcome, QString reason, double impactSpeed) {
  flight.outcome = outcome;
  flight.reason = std::move(reason);
  flight.impactSpeed = impactSpeed;
}

}  // namespace

std::string_view rawValue(MoonLanderPhysics::Outcome outcome) {
  switch (outcome) {
    case MoonLanderPhysics::Outcome::flying: return "flying";
    case MoonLanderPhysics::Outcome::landed: return "landed";
    case MoonLanderPhysics::Outcome::crashed: return "crashed";
    case MoonLanderPhysics::Outcome::missed: return "missed";
  }
  return "flying";
}

std::optional<MoonLanderPhysics::Outcome> landerOutcome(std::string_view raw) {
  using Outcome = MoonLanderPhysics::Outcome;
  for (const auto outcome : {Outcome::flying, Outcome::landed, Outcome::crashed, Outcome::missed}) {
    if (rawValue(outcome) == raw) return outcome;
  }
  return std::nullopt;
}

std::span<const LanderVector> landerLegs(LanderVehicle vehicle) {
  switch (vehicle) {
    case LanderVehicle::lunar: return lunarLegs;
    case LanderVehicle::ship: return shipLegs;
    case LanderVehicle::starship: return {};
  }
  return {};
}

// The booster touches by two pins 28 units above its body origin; the other vehicles touch by legs
// below theirs.
std::span<const LanderVector> contactPoints(LanderVehicle vehicle) {
  if (vehicle == LanderVehicle::starship) return boosterPins;
  return landerLegs(vehicle);
}

LanderStepConstants lunarStepConstants(LanderEnvironment environment) {
  return {lunarLegs, gravity(environment), engineAcceleration(LanderVehicle::lunar),
          rcsAcceleration(LanderVehicle::lunar), 8.0};
}

LanderStepConstants shipStepConstants(LanderEnvironment environment) {
  return {shipLegs, gravity(environment), engineAcceleration(LanderVehicle::ship),
          rcsAcceleration(LanderVehicle::ship), 213.0};
}

// Pitch is applied first, about the body's x axis, then angle about z. Swapping them would break
// the agreement with bodyUp, angularVelocity and the quaternion in landerFrame.
LanderVector rotateToWorld(double angle, double pitch, LanderVector body) {
  const double ca = std::cos(angle), sa = std::sin(angle);
  const double cp = std::cos(pitch), sp = std::sin(pitch);
  const double y1 = body.y * cp - body.z * sp;
  const double z1 = body.y * sp + body.z * cp;
  return {body.x * ca - y1 * sa, body.x * sa + y1 * ca, z1};
}

LanderVector bodyUp(const MoonLanderPhysics& flight) {
  const double cp = std::cos(flight.pitch);
  return {-std::sin(flight.angle) * cp, std::cos(flight.angle) * cp, std::sin(flight.pitch)};
}

// The product is the upward part of bodyUp, and the clamp keeps rounding from handing acos a value
// just over 1. Two half turns cancel: angle and pitch both at pi give 1, a tilt of 0.
double tilt(const MoonLanderPhysics& flight) {
  return std::acos(std::clamp(std::cos(flight.angle) * std::cos(flight.pitch), -1.0, 1.0));
}

LanderVector angularVelocity(const MoonLanderPhysics& flight) {
  return {flight.pitchSpin * std::cos(flight.angle), flight.pitchSpin * std::sin(flight.angle), flight.spin};
}

LanderVector drag(const MoonLanderPhysics& flight, LanderVehicle vehicle, LanderEnvironment environment) {
  const LanderVector v{flight.vx, flight.vy, flight.vz};
  const double speedSquared = dot(v, v);
  if (environment == LanderEnvironment::moon || speedSquared <= 1e-12) return {};
  const double speed = std::sqrt(speedSquared);
  const double along = dot(v, bodyUp(flight)) / speed;
  const double t = std::min(1.0, along * along);
  const Airframe frame = airframe(vehicle);
  // t is the squared cosine between the velocity and the body axis, so flight along the axis shows
  // axialArea and broadside flight sideArea. The lunar lander at 45 degrees gets 0.5 * 40 + 0.5 *
  // 30 = 35.
  const double area = (1 - t) * frame.sideArea + t * frame.axialArea;
  const bool earth = environment == LanderEnvironment::earth;
  const double surfaceDensity = earth ? 1.225 : 0.020;
  const double scaleHeight = earth ? 8500 : 11100;
  const double density = flight.y >= 0 ? surfaceDensity * std::exp(-flight.y / scaleHeight) : surfaceDensity;
  // With 120 steps a second the cap holds k * dt at 1, so drag alone can stop the vehicle within a
  // step but not reverse it.
  const double k = std::min(120.0, 0.5 * density * area * speed / frame.mass);
  return -k * v;
}

// The impulse is per unit of mass, so it adds straight to the velocity. Torque counts only about z
// and about the turned pitch axis; the remaining component has no rotation to act on and is
// dropped.
void applyImpulse(MoonLanderPhysics& flight, LanderVector impulse, LanderVector offset, double inertia) {
  flight.vx += impulse.x;
  flight.vy += impulse.y;
  flight.vz += impulse.z;
  const LanderVector torque = cross(offset, impulse);
  flight.spin += torque.z / inertia;
  flight.pitchSpin += (torque.x * std::cos(flight.angle) + torque.y * std::sin(flight.angle)) / inertia;
}

void step(MoonLanderPhysics& flight, const LanderStepConstants& constants, LanderVector dragAcceleration,
          LanderGround ground) {
  using Outcome = MoonLanderPhysics::Outcome;
  if (flight.outcome != Outcome::flying) return;
  constexpr double dt = landerStepSeconds;
  // Read before the burn, so the step that uses up the last fuel still counts as thrusting and
  // cannot count as quiet.
  const bool thrusting = flight.throttle && flight.fuel > 0;

  const double burnRate = (flight.throttle ? 1.0 : 0.0) + 0.12 * (std::abs(flight.steering) + std::abs(flight.pitchControl));
  // The share of the step that the fuel lasts. Throttle with full steering burns 1.12 a second,
  // about 0.0093 a step; with half of that left, powered is 0.5, thrust and turning are halved,
  // and the fuel ends at 0.
  const double powered = burnRate > 0 ? std::min(1.0, flight.fuel / (burnRate * dt)) : 0.0;
  const double engine = flight.throttle && powered > 0 ? constants.thrust * powered : 0.0;
  flight.fuel = std::max(0.0, flight.fuel - burnRate * powered * dt);

  flight.spin += flight.steering * powered * constants.angularAcceleration * dt;
  flight.pitchSpin += flight.pitchControl * powered * constants.angularAcceleration * dt;

  const LanderVector oldPosition{flight.x, flight.y, flight.z};
  const double oldAngle = flight.angle, oldPitch = flight.pitch;
  flight.angle = std::remainder(flight.angle + flight.spin * dt, 2 * std::numbers::pi);
  flight.pitch = std::remainder(flight.pitch + flight.pitchSpin * dt, 2 * std::numbers::pi);

  const LanderVector push = rotateToWorld(flight.angle, flight.pitch, {0, engine, 0});
  const LanderVector acceleration = push + dragAcceleration - LanderVector{0, constants.gravity, 0};
  flight.vx += acceleration.x * dt;
  flight.vy += acceleration.y * dt;
  flight.vz += acceleration.z * dt;
  flight.x += flight.vx * dt;
  flight.y += flight.vy * dt;
  flight.z += flight.vz * dt;

  // The leg that crossed the ground earliest within the step leads the contacts.
  const std::span<const LanderVector> legs = constants.legs;
  std::optional<std::size_t> first;
  double firstTime = 0;
  for (std::size_t i = 0; i < legs.size(); ++i) {
    const LanderVector position{flight.x, flight.y, flight.z};
    const double now = groundClearance(position + rotateToWorld(flight.angle, flight.pitch, legs[i]), ground);
    if (now > 0) continue;
    const double previous = groundClearance(oldPosition + rotateToWorld(oldAngle, oldPitch, legs[i]), ground);
    double crossing = 0;
    // The fraction of the step before the foot met the ground: from 0.02 above to 0.03 below gives
    // 0.02 / 0.05 = 0.4. A foot already below at the start keeps 0 and so goes first.
    if (std::isfinite(previous) && previous >= 0) crossing = previous / std::max(previous - now, 1e-6);
    if (!first || crossing < firstTime) {
      first = i;
      firstTime = crossing;
    }
  }
  if (first) {
    if (!flight.firstContactLeg) flight.firstContactLeg = static_cast<int>(*first);
    for (std::size_t k = 0; k < legs.size(); ++k) {
      // Each leg meets the velocity and height left by the legs before it, so the order matters:
      // with first at 2 it is 2, 3, 0, 1.
      const LanderVector r = rotateToWorld(flight.angle, flight.pitch, legs[(*first + k) % legs.size()]);
      const double penetration = ground(flight.x + r.x, flight.z + r.z) - (flight.y + r.y);
      if (penetration < 0) continue;
      const LanderVector contact = LanderVector{flight.vx, flight.vy, flight.vz} + cross(angularVelocity(flight), r);
      // The limits apply to the foot's own velocity, turning included, before its impulse slows
      // it, so a gentle descent with a fast spin can still crash.
      if (contact.y < -landerMaximumDescent || std::hypot(contact.x, contact.z) > landerMaximumDrift) {
        endFlight(flight, Outcome::crashed, QStringLiteral("Touchdown speed exceeded"), length(contact));
        return;
      }
      const LanderVector pitchAxis{std::cos(flight.angle), std::sin(flight.angle), 0};
      // The velocity gained at the foot along a direction per unit of impulse there, which is why
      // the impulses below divide by it. A level lunar leg at (3, -3, -1.8) pushed upwards gives 1
      // + (3 * 3 + 1.8 * 1.8) / 8 = 2.53.
      const auto effectiveMass = [&](LanderVector direction) {
        const LanderVector w = cross(r, direction);
        const double across = dot(w, pitchAxis);
        return 1 + (w.z * w.z + across * across) / constants.inertia;
      };
      const double normal = std::max(0.0, -contact.y / effectiveMass({0, 1, 0}));
      applyImpulse(flight, {0, normal, 0}, r, constants.inertia);
      const double slide = std::hypot(contact.x, contact.z);
      if (slide > 1e-6) {
        const LanderVector direction{-contact.x / slide, 0, -contact.z / slide};
        // The smaller of the impulse that would stop the measured slide and 0.8 of the normal one.
        // A foot that is already rising gets no normal impulse and so no friction.
        const double friction = std::min(slide / effectiveMass(direction), 0.8 * normal);
        applyImpulse(flight, friction * direction, r, constants.inertia);
      }
      // Lifts the whole vehicle by part of the overlap, 0.055 for a foot 0.1 deep, which also
      // raises the legs still to be handled.
      flight.y += 0.55 * penetration;
    }
    if (tilt(flight) > landerTipOverTilt) {
      endFlight(flight, Outcome::crashed, QStringLiteral("Lander tipped over"),
                length({flight.vx, flight.vy, flight.vz}));
      return;
    }
  }

  int resting = 0;
  for (const LanderVector leg : legs) {
    const LanderVector foot = LanderVector{flight.x, flight.y, flight.z} + rotateToWorld(flight.angle, flight.pitch, leg);
    if (std::abs(groundClearance(foot, ground)) < 0.3) ++resting;
  }
  // Three feet within 0.3 of the ground are enough, so a fourth may hang over a dip.
  const bool quiet = resting >= 3 && length({flight.vx, flight.vy, flight.vz}) < 0.2 &&
                     std::hypot(flight.spin, flight.pitchSpin) < 0.08 && !thrusting;
  if (!quiet) {
    flight.settledTime = 0;
    return;
  }
  // The quiet must last a full second without a break; one step of thrust or bouncing starts the
  // count again from 0.
  flight.settledTime += dt;
  if (flight.settledTime < 1.0) return;
  if (tilt(flight) <= landerMaximumTilt) {
    endFlight(flight, Outcome::landed, QStringLiteral("Soft touchdown"), flight.impactSpeed);
  } else {
    endFlight(flight, Outcome::crashed, QStringLiteral("Unsafe touchdown angle"), 0);
  }
  flight.throttle = false;
  flight.steering = 0;
  flight.pitchControl = 0;
}

LunarLanderFrame landerFrame(const MoonLanderPhysics& flight, double time) {
  const double ca = std::cos(flight.angle / 2), sa = std::sin(flight.angle / 2);
  const double cp = std::cos(flight.pitch / 2), sp = std::sin(flight.pitch / 2);
  LunarLanderFrame frame;
  frame.position = {static_cast<float>(flight.x), static_cast<float>(flight.y), static_cast<float>(flight.z)};
  // The half-angle quaternion, w last, of the same pitch-then-angle turn as rotateToWorld.
  frame.rotation = {static_cast<float>(ca * sp), static_cast<float>(sa * sp), static_cast<float>(cp * sa),
                    static_cast<float>(ca * cp)};
  frame.time = static_cast<float>(time);
  frame.engine = flight.throttle && flight.fuel > 0 && flight.outcome == MoonLanderPhysics::Outcome::flying;
  return frame;
}

}  // namespace Orvanta
