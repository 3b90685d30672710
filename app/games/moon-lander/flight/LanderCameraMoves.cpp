/*
 * Maps world points to the screen and to depths through one yaw-and-elevation frame around the
 * camera's target. The celebration camera is computed from the saved camera and the elapsed time
 * alone, so frames may be skipped or repeated.
 */
#include "app/games/moon-lander/flight/LanderCameraMoves.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Orvanta {
namespace {
double clamp01(double v) { return std::min(std::max(v, 0.0), 1.0); }
double ease(double s) { return s * s * (3 - 2 * s); }
}  // namespace

LanderViewPoint project(const LunarLanderCamera& camera, LanderVector point, double width, double height) {
  const double dx = point.x - camera.target.x, dy = point.y - camera.target.y, dz = point.z - camera.target.z;
  const double across = std::cos(camera.yaw) * dx - std::sin(camera.yaw) * dz;
  const double along = std::sin(camera.yaw) * dx + std::cos(camera.yaw) * dz;
  // Height enters negatively because screen y grows downwards. The later division by the cosine of
  // baseElevation makes one unit of height span exactly `scale` points while the camera sits at
  // that elevation.
  const double up = std::sin(camera.elevation) * along - std::cos(camera.elevation) * dy;
  const double scale = std::min(width, height) * 0.285 / 40 * camera.zoom;
  return {0.5 * width + scale * across, 0.53 * height + scale * up / std::cos(camera.baseElevation)};
}

double depth(const LunarLanderCamera& camera, LanderVector point) {
  const auto& t = camera.target;
  return std::sin(camera.elevation) * (point.y - t.y) +
         std::cos(camera.elevation) * (std::sin(camera.yaw) * (point.x - t.x) + std::cos(camera.yaw) * (point.z - t.z));
}

LunarLanderCamera celebrationCamera(const LunarLanderCamera& saved, double elapsed, LanderVector focus) {
  const double approach = ease(clamp01(elapsed / 1.4));
  const double turn = ease(clamp01(elapsed * 0.25));
  LunarLanderCamera camera = saved;
  camera.yaw = saved.yaw + 1.2 * turn;
  camera.zoom = saved.zoom + approach * (3.5 - saved.zoom);
  camera.target = {saved.target.x + approach * (focus.x - saved.target.x),
                   saved.target.y + approach * (focus.y + 1 - saved.target.y),
                   saved.target.z + approach * (focus.z - saved.target.z)};
  // Both blends above are complete by now, so the glide starts from a fixed pose. At 5 s it is
  // half done and the zoom is 3.5 - 0.5 * 2.5 = 2.25.
  if (elapsed >= 4) {
    const double back = ease(clamp01((elapsed - 4) * 0.5));
    camera.zoom += back * (1 - camera.zoom);
    camera.target = {(1 - back) * camera.target.x, (1 - back) * camera.target.y, (1 - back) * camera.target.z};
    // Dropping whole turns keeps the way back to zero within half a turn: a yaw of 7.2 first
    // becomes about 0.92.
    camera.yaw = (1 - back) * std::remainder(camera.yaw, 2 * std::numbers::pi);
    camera.elevation = saved.elevation + back * (saved.baseElevation - saved.elevation);
  }
  return camera;
}

}  // namespace Orvanta
