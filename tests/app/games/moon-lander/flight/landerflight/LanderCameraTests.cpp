// The orthographic projection, the depth, and the celebration move.
#include <gtest/gtest.h>

#include <cmath>

#include "app/games/moon-lander/flight/LanderCameraMoves.h"

using namespace Orvanta;

namespace {
constexpr double restElevation = 0.4795192919925962;
// A camera at a chosen yaw, elevation and zoom whose rest elevation stays fixed. It looks at the
// origin unless a target is given.
LunarLanderCamera camera(double yaw, double elevation, double zoom, LunarLanderCamera::Point target = {}) {
  return {yaw, elevation, restElevation, zoom, target};
}
}  // namespace

TEST(LanderCamera, ProjectionAndDepth) {
  for (const auto& c : {camera(0, restElevation, 1), camera(2.1, 0.9, 3.3, {5, 2, -7})}) {
    // The target lands on the same pixel whatever the yaw, elevation or zoom: the middle of the
    // width and 24 pixels below the middle of the 800-pixel height.
    const auto centre = project(c, {c.target.x, c.target.y, c.target.z}, 1000, 800);
    EXPECT_NEAR(centre.x, 500, 1e-9);
    EXPECT_NEAR(centre.y, 424, 1e-9);
  }
  // One unit spans 5.7 pixels at zoom 1 in this view, and zoom scales it linearly: 5 · 5.7 = 28.5.
  EXPECT_NEAR(project(camera(0, restElevation, 1), {1, 0, 0}, 1000, 800).x - 500, 5.7, 1e-9);
  EXPECT_NEAR(project(camera(0, restElevation, 5), {1, 0, 0}, 1000, 800).x - 500, 28.5, 1e-9);
  // Screen y grows downward, hence the subtraction. At the rest elevation a vertical unit is as
  // long on screen as a horizontal one, despite the camera's tilt.
  EXPECT_NEAR(424 - project(camera(0, restElevation, 1), {0, 1, 0}, 1000, 800).y, 5.7, 1e-9);

  // Along the viewing axis: one view point, depths a unit apart.
  const LunarLanderCamera c = camera(0.6, 0.8, 1.5);
  // Built from the same yaw and elevation as the camera and of unit length, so moving along it by
  // one must change the depth by exactly one.
  const LanderVector axis{std::cos(0.8) * std::sin(0.6), std::sin(0.8), std::cos(0.8) * std::cos(0.6)};
  const LanderVector p{3, 1, -2};
  const auto a = project(c, p, 900, 600), b = project(c, p + axis, 900, 600);
  EXPECT_NEAR(a.x, b.x, 1e-9);
  EXPECT_NEAR(a.y, b.y, 1e-9);
  EXPECT_NEAR(depth(c, p + axis) - depth(c, p), 1, 1e-12);
}

TEST(LanderCamera, CelebrationClosesInTurnsAndGlidesBack) {
  // Three full turns plus 0.5, so a glide that ignored whole turns would visibly spin back through
  // them.
  const LunarLanderCamera saved = camera(3 * 6.283185307179586 + 0.5, 1.0, 2, {4, 1, -3});
  const LanderVector focus{10, 2, 6};
  EXPECT_EQ(celebrationCamera(saved, 0, focus), saved);
  EXPECT_EQ(celebrationCamera(saved, -1, focus), saved);

  const LunarLanderCamera close = celebrationCamera(saved, 1.4, focus);
  EXPECT_DOUBLE_EQ(close.zoom, 3.5);
  EXPECT_EQ(close.target, (LunarLanderCamera::Point{10, 3, 6}));
  // The turn is 1.2 radians eased by p²(3 - 2p). At p = 0.35 that is 0.282, or about 0.34 radians.
  // The target above sits one unit over the focus.
  EXPECT_NEAR(close.yaw - saved.yaw, 1.2 * 0.35 * 0.35 * (3 - 0.7), 1e-12);

  // From six seconds on the camera rests in the default view, not in the saved one: zoom 1,
  // origin, yaw 0.
  for (const double t : {6.0, 9.0}) {
    const LunarLanderCamera home = celebrationCamera(saved, t, focus);
    EXPECT_DOUBLE_EQ(home.zoom, 1);
    EXPECT_EQ(home.target, (LunarLanderCamera::Point{}));
    EXPECT_EQ(home.yaw, 0) << "several turns come back the short way";
    EXPECT_DOUBLE_EQ(home.elevation, restElevation);
  }
  // Halfway back the turn is within a half turn of zero.
  EXPECT_LE(std::abs(celebrationCamera(saved, 5, focus).yaw), 3.1416);
}
