#pragma once
// What the lander's orbiting camera does: the orthographic projection every
// scene drawing shares, the depth faces are ordered by, and the fixed
// celebration move after a landing (close in, turn, glide back). Pure.
#include "app/interfaces/games/LunarLanderCamera.h"
#include "app/games/moon-lander/flight/LanderVector.h"

namespace Orvanta {

struct LanderViewPoint {
  double x = 0, y = 0;  // points, y growing downwards
  friend bool operator==(const LanderViewPoint&, const LanderViewPoint&) = default;
};

// The target lands at half the width and 53 % of the height.
LanderViewPoint project(const LunarLanderCamera& camera, LanderVector point, double width, double height);
// Signed distance from the target toward the viewer.
double depth(const LunarLanderCamera& camera, LanderVector point);
// The move `elapsed` seconds after touchdown from the camera saved then,
// around the landed vehicle at `focus`; from 6 s on, the default view.
LunarLanderCamera celebrationCamera(const LunarLanderCamera& saved, double elapsed, LanderVector focus);

}  // namespace Orvanta
