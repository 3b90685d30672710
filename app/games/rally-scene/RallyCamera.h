#pragma once
// Where the rally's one camera stands and looks, per mode, smoothed against
// the previous frame and kept clear of the terrain so a dune never hides the
// car. The scene keeps one of these and resets it when its mode or race
// changes, so no mode blends from another's state.
#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "app/games/rally-engine/RallyMath.h"

namespace Orvanta::Rally {

class RallyEngine;
struct RallyBody;
struct RallySetup;

struct RallyCamera {
  std::optional<Vec3> eye;
  // A look-at point, except in the hood mode, which keeps its unit direction.
  std::optional<Vec3> aim;

  // Each returns (eye, target) and leaves its state in eye and aim.
  std::pair<Vec3, Vec3> chase(const RallyEngine& engine, const RallyBody& body, bool smooth);
  std::pair<Vec3, Vec3> hood(const RallyEngine& engine, const RallyBody& body, const RallySetup& setup,
                             bool smooth);
  std::pair<Vec3, Vec3> spectator(const RallyEngine& engine, const RallyBody& body, int index, bool smooth);
  // bodies is never empty; aspect is width over height.
  std::pair<Vec3, Vec3> shared(const RallyEngine& engine, const std::vector<RallyBody>& bodies, double aspect,
                               bool smooth);

  // The camera node's orientation (looking along its local -z, y up) as a
  // single-precision unit quaternion x, y, z, w.
  static std::array<float, 4> lookRotation(Vec3 eye, Vec3 target);
};

}  // namespace Orvanta::Rally
