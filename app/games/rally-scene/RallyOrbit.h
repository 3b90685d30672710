#pragma once
// The pre-race camera: an orbit the user turns and zooms around a racer, or
// around the first two at one keyboard, kept above the course with a clear
// line to its target. The race canvas and the garage preview both use it.
#include <utility>

#include "app/games/rally-engine/RallyMath.h"

namespace Orvanta::Rally {

class RallyEngine;

struct RallyOrbit {
  double yaw = 0.35;      // radians about the vertical through the target
  double pitch = 0.3;     // radians above the horizontal; gestures keep 0.08 ... 1.25
  double distance = 11.0;  // metres; gestures keep 5 ... 35
  friend bool operator==(const RallyOrbit&, const RallyOrbit&) = default;
};

// (eye, target). `focus` is a racer of the engine; with `pair` and two or
// more racers the orbit frames the first two instead.
std::pair<Vec3, Vec3> rallyOrbitPose(const RallyEngine& engine, int focus, bool pair, const RallyOrbit& orbit);

}  // namespace Orvanta::Rally
