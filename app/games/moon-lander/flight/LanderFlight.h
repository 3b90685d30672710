#pragma once
// The moon lander's rigid-body flight: attitude, air drag, the fixed
// 1/120 s step with its leg contacts and touchdown rules, and the pose
// drawing takes. The live game, the planner's simulated descents and the
// ship model run the same step. Pure arithmetic on values: no clock, no
// randomness, no allocation. Any thread.
#include <optional>
#include <span>
#include <string_view>

#include "app/interfaces/games/LanderEnvironment.h"
#include "app/interfaces/games/LanderVehicle.h"
#include "app/interfaces/games/MoonLanderPhysics.h"
#include "app/games/moon-lander/flight/LanderGround.h"
#include "app/games/moon-lander/flight/LanderVector.h"

namespace Orvanta {

inline constexpr double landerStepSeconds = 1.0 / 120.0;
// The touchdown limits the HUD shows are these very constants.
inline constexpr double landerMaximumDescent = 3.25;
inline constexpr double landerMaximumDrift = 1.95;
inline constexpr double landerMaximumTilt = 0.20943951023931953;      // 12°
inline constexpr double landerTipOverTilt = 0.6981317007977318;       // 40°

std::string_view rawValue(MoonLanderPhysics::Outcome outcome);
std::optional<MoonLanderPhysics::Outcome> landerOutcome(std::string_view raw);

// The leg feet (body frame, leg index order); the booster has none.
std::span<const LanderVector> landerLegs(LanderVehicle vehicle);
// The contact points: the legs, or the booster's two catch pins.
std::span<const LanderVector> contactPoints(LanderVehicle vehicle);

// A body vector in the world: R = Rz(angle) · Rx(pitch).
LanderVector rotateToWorld(double angle, double pitch, LanderVector body);
LanderVector bodyUp(const MoonLanderPhysics& flight);
// The angle between the body up axis and the vertical, rad.
double tilt(const MoonLanderPhysics& flight);
LanderVector angularVelocity(const MoonLanderPhysics& flight);
// World drag acceleration; none on the Moon.
LanderVector drag(const MoonLanderPhysics& flight, LanderVehicle vehicle, LanderEnvironment environment);
// A velocity change `impulse` (per unit mass) at the world offset `offset`.
void applyImpulse(MoonLanderPhysics& flight, LanderVector impulse, LanderVector offset, double inertia);

struct LanderStepConstants {
  std::span<const LanderVector> legs;
  double gravity = 0;
  double thrust = 0;
  double angularAcceleration = 0;
  double inertia = 1;
};
// The legged vehicles' constants in an environment (the booster's attitude
// is flown by its own model).
LanderStepConstants lunarStepConstants(LanderEnvironment environment);
LanderStepConstants shipStepConstants(LanderEnvironment environment);

// One fixed step of 1/120 s; nothing changes unless the flight is flying.
// `dragAcceleration` is held constant over the step.
void step(MoonLanderPhysics& flight, const LanderStepConstants& constants, LanderVector dragAcceleration,
          LanderGround ground);

// The autopilots' on/off engine: over many steps it fires for `fraction`
// of them, carrying the remainder in `duty`. True when it fires this step.
inline bool pulseThrottle(double& duty, double fraction) {
  duty += fraction;
  if (duty < 1) return false;
  duty -= 1;
  return true;
}

struct LunarLanderFrame {
  struct Position {
    float x = 0, y = 0, z = 0;
    friend bool operator==(const Position&, const Position&) = default;
  } position;
  LanderQuaternion rotation;
  float time = 0;
  bool engine = false;
  friend bool operator==(const LunarLanderFrame&, const LunarLanderFrame&) = default;
};
LunarLanderFrame landerFrame(const MoonLanderPhysics& flight, double time);

}  // namespace Orvanta
