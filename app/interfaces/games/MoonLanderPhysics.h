#pragma once
// One flight state of the moon lander: position, velocity and attitude,
// fuel, the pilot's inputs, and how the flight stands. The lander game
// steps it; a flight starts from a given value. Plain value; any thread.
#include <QString>

#include <optional>

namespace Orvanta {

struct MoonLanderPhysics {
  enum class Outcome { flying, landed, crashed, missed };

  double x = 0;
  double y = 0;
  double z = 0;
  double vx = 0;
  double vy = 0;
  double vz = 0;
  double angle = 0;
  double pitch = 0;
  double spin = 0;
  double pitchSpin = 0;
  double fuel = 0;
  bool throttle = false;
  double steering = 0;
  double pitchControl = 0;
  double gimbalX = 0;
  double gimbalZ = 0;
  double settledTime = 0;
  Outcome outcome = Outcome::flying;
  QString reason;
  std::optional<int> firstContactLeg;
  double impactSpeed = 0;

  friend bool operator==(const MoonLanderPhysics&, const MoonLanderPhysics&) = default;
};

}  // namespace Orvanta
