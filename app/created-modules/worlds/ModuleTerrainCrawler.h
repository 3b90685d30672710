#pragma once
// A created module's six-wheel surface crawler on the background terrain:
// the record the moon lander's session holds while it drives, its wheel
// geometry, the fixed 1/60 s drive step over the session's ground heights,
// and its drawing into the background scene in place of the lander.
//
// Owner: the lander session (one at most). Thread: main thread. Nothing
// fails: a step off the terrain or over a slope or wheel-height limit is
// refused and leaves the crawler blocked at a standstill.
#include <QColor>
#include <QSizeF>
#include <QUuid>

#include <array>
#include <functional>
#include <optional>

#include "app/interfaces/games/LunarLanderCamera.h"

class QPainter;

namespace Orvanta {

struct ModuleTerrainCrawler {
  struct Wheel {
    double lateral;       // metres right of the body axis
    double longitudinal;  // metres forward
  };
  static constexpr std::array<Wheel, 6> wheels{
      {{-1.0, -1.2}, {-1.0, 0.0}, {-1.0, 1.2}, {1.0, -1.2}, {1.0, 0.0}, {1.0, 1.2}}};
  static constexpr double wheelRadius = 0.38;
  static constexpr double stepSeconds = 1.0 / 60.0;

  // The speed limit is the request clamped to 1...4 m/s, 2 when not finite.
  ModuleTerrainCrawler(QUuid moduleID, double requestedSpeed);

  QUuid moduleID;
  double maximumSpeed = 2;
  double x = 0;
  double y = 0;
  double z = 0;
  double heading = 0;  // 0 faces +z; kept in -pi...pi
  double speed = 0;    // signed, m/s
  double pitch = 0;
  double roll = 0;
  double distance = 0;
  std::array<double, 8> wheelHeights{};  // lanes 6 and 7 stay 0
  bool blocked = false;

  friend bool operator==(const ModuleTerrainCrawler&, const ModuleTerrainCrawler&) = default;

  struct Point {
    double x, y, z;
  };
  Point wheelPosition(int index) const;

  // Ground height at a scene point (x, z), none off the terrain.
  using Ground = std::function<std::optional<double>(double x, double z)>;
  // One fixed step with the session's inputs: forward (the down key +1, the
  // up key -1, so up drives forward), steering (left +1, right -1) and the
  // brake. Non-finite inputs skip the step.
  void drive(double forwardInput, double steeringInput, bool brake, const Ground& ground);
  // The ground test: stands the crawler at (x, z) facing `heading` (its
  // wheel heights, height, pitch and roll) when every wheel finds ground
  // within the limits there; false, nothing changed, otherwise.
  bool standAt(double x, double z, double heading, const Ground& ground);

  // The crawler in the background scene of `size`, turned by the scene's
  // extra yaw `rotation`, seen by `camera`, in the wallpaper's `hue` (0...1).
  void draw(QPainter& painter, QSizeF size, double rotation, const LunarLanderCamera& camera, double hue) const;
};

}  // namespace Orvanta
