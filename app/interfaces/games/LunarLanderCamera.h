#pragma once
// The camera the moon lander's background scene is drawn with: turned by
// `yaw` about the vertical, tilted by `elevation` (radians), zoomed, and
// aimed at `target` (metres). The lander game owns and moves it; the
// terrain crawler only draws with it. Plain value; any thread.
namespace Orvanta {

struct LunarLanderCamera {
  double yaw = 0;
  double elevation = 0;
  double baseElevation = 0;
  double zoom = 1;
  struct Point {
    double x = 0, y = 0, z = 0;
    friend bool operator==(const Point&, const Point&) = default;
  } target;
  friend bool operator==(const LunarLanderCamera&, const LunarLanderCamera&) = default;
};

}  // namespace Orvanta
