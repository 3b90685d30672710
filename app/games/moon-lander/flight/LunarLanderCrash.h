#pragma once
// The lunar lander's wireframe mesh and what a crash makes of it: a hard
// impact throws every part away, a softer one snaps the first leg that
// touched and topples the rest as one body, with a few sparks either way.
// The debris then runs its own small rigid-body step against the terrain
// until every piece rests or falls into the void. Plain values.
#include <optional>
#include <span>
#include <vector>

#include "app/interfaces/games/MoonLanderPhysics.h"
#include "app/games/moon-lander/flight/LanderGround.h"
#include "app/games/moon-lander/flight/LanderVector.h"

namespace Orvanta {

struct LunarLanderMeshPart {
  std::vector<LanderVector> points;
  // Closed and filled; else an open polyline.
  bool filled = false;
  std::optional<int> leg;
  LanderVector centroid() const;
};

// The 28 parts, built once; the body frame's origin is 3 m above the pads.
std::span<const LunarLanderMeshPart> lunarLanderMesh();

struct LunarLanderFragment {
  static constexpr int body = -1;
  static constexpr int spark = -2;
  LanderFloat3 position, velocity;
  LanderQuaternion rotation;
  // World axes, rad/s.
  LanderFloat3 spin;
  // A mesh part's index, `body` or `spark`.
  int part = 0;
  // Above 0 simulated; 0 at rest or burnt out; −1 lost in the void.
  float life = 0;
  float radius = 0;
  friend bool operator==(const LunarLanderFragment&, const LunarLanderFragment&) = default;
};

struct LunarLanderCrash {
  std::vector<LunarLanderFragment> fragments;
  int brokenLeg = 0;
  bool exploded = false;
  double age = 0;

  LunarLanderCrash(const MoonLanderPhysics& flight, std::span<const LunarLanderMeshPart> parts, bool forceExplosion);
  // `parts` gives the pieces' bottoms (the booster's and ship's); without
  // it a piece touches at its radius. `ground` answers −∞ off the terrain.
  void update(std::optional<std::span<const LunarLanderMeshPart>> parts, double dt, double voidDepth, double gravity,
              LanderGround ground);
};

}  // namespace Orvanta
