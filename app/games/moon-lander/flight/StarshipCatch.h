#pragma once
// The booster and the tower that catches it: the engines with their
// rate-limited gimbal, the booster's fixed step with the catch, crash and
// settle rules, the tower clearance the planner keeps, and the guidance
// that flies the braking descent onto the arms. Plain values; any thread.
#include "app/interfaces/games/LanderEnvironment.h"
#include "app/interfaces/games/MoonLanderPhysics.h"
#include "app/games/moon-lander/flight/LanderGround.h"
#include "app/games/moon-lander/flight/LanderVector.h"

namespace Orvanta {

struct StarshipPropulsion {
  // 13 for the landing burn, 3 once the outer ring shuts down.
  int engineCount = 13;
  double gimbalX = 0;
  double gimbalZ = 0;

  // Toward the command (at most 15° long) by at most 0.5° per step.
  void slewGimbal(double commandX, double commandZ);
  // Unit thrust direction in the body frame.
  LanderVector thrustAxis() const;
  friend bool operator==(const StarshipPropulsion&, const StarshipPropulsion&) = default;
};

struct StarshipCatch {
  double x = 0;
  double z = 0;
  double ground = 0;
  StarshipPropulsion propulsion;
  double armGap = 18;
  bool captured = false;
  double settling = 0;

  // One 1/120 s step of the booster and its catch.
  void step(MoonLanderPhysics& flight, LanderEnvironment environment, LanderGround terrain);
  // How far the booster's nearest point lies in front of the tower's face.
  double towerClearance(const MoonLanderPhysics& flight) const;
  double armHeight() const { return ground + 90; }
  friend bool operator==(const StarshipCatch&, const StarshipCatch&) = default;
};

struct StarshipGuidance {
  // Height above the catch hold at which the high-speed profile ends, m.
  double handoffHeight = 0;
  // Divides the profile deceleration and the terminal descent; larger is gentler.
  double approachMargin = 1;
  double duty = 0;
  bool braking = false;
  bool alignedForCatch = false;
  bool engineActive = false;

  void update(MoonLanderPhysics& flight, const StarshipCatch& tower, double gravity);
  friend bool operator==(const StarshipGuidance&, const StarshipGuidance&) = default;
};

}  // namespace Orvanta
