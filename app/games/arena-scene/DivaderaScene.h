#pragma once
// The scene one arena view draws: the camera with its bloom, three lights,
// the stage's scenery, one figure per fighter posed on the engine's body
// pose (so what is seen to swing is what hits), the three item nodes, and
// the combat effects' and projectiles' pools (DivaderaEffects). It mirrors the
// engine value it is handed and never changes the match. Scenery and
// figures are rebuilt only when the stage or the roster changes; a frame
// only moves, shows, hides, fades and tints.
//
// Owner: one arena view. Thread: one at a time (the view's frame thread).
#include <QImage>

#include <array>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "app/games/arena-engine/DivaderaEngine.h"
#include "app/games/arena-scene/DivaderaCamera.h"
#include "app/games/arena-scene/DivaderaEffects.h"
#include "app/games/arena-scene/DivaderaStageScenery.h"
#include "app/platform/scene/Scene.h"

namespace Orvanta::Arena {

class DivaderaScene {
 public:
  // One arm or leg: nodes placed by the pose in the figure's space, none
  // nested in another; `upper` and `lower` carry one unit along +y.
  struct Limb {
    std::shared_ptr<SceneNode> anchor, upper, lower, joint, tip;
  };
  // One figure: the shared skeleton with the hero's pieces hung on it, the
  // shield bubble, the ground ring, the speed wake and (under the scene's
  // root) the ground shadow.
  struct Rig {
    DivaderaHero hero = DivaderaHero::fox;
    std::shared_ptr<SceneNode> root, body, head, tail, tailTip, shield, ring, shadow, weapon, weaponHead;
    Limb left, right, leftFoot, rightFoot;
    std::shared_ptr<SceneNode> leftWing, rightWing, ribbon, ability, leftJet, rightJet, wake;
  };

  DivaderaScene();

  const std::shared_ptr<Scene>& scene() const { return scene_; }
  const std::shared_ptr<SceneNode>& camera() const { return camera_; }
  const std::vector<Rig>& actors() const { return actors_; }
  const std::array<std::shared_ptr<SceneNode>, 3>& items() const { return items_; }
  const DivaderaCamera& framing() const { return framing_; }
  // The combat effects and projectiles, made by the first update.
  const DivaderaEffects* effects() const { return effects_.get(); }
  // Nodes made since creation; a steady frame makes none.
  std::size_t builtNodes() const { return builtNodes_; }

  // `finishedFor`: seconds since the match was first drawn finished (0
  // while it is not); `aspect`: width over height, each at least 1.
  // Only on the thread that made the scene (the canvas' frame thread).
  void update(const DivaderaEngine& engine, bool running, bool reduceMotion, double finishedFor, double aspect);

 private:
  std::shared_ptr<SceneNode> node(std::shared_ptr<SceneGeometry> geometry = {});
  // Built at roster changes only (DivaderaRig.cpp).
  Rig makeRig(DivaderaHero hero, int index);
  void addHeroDetails(Rig& rig, std::uint32_t player);
  void pose(Rig& rig, const DivaderaFighter& fighter, double t, int index, bool reduceMotion);

  std::shared_ptr<Scene> scene_;
  std::shared_ptr<SceneNode> camera_;
  DivaderaStageScenery scenery_;
  std::vector<Rig> actors_;
  std::array<std::shared_ptr<SceneNode>, 3> items_;
  std::unique_ptr<DivaderaEffects> effects_;
  DivaderaCamera framing_;
  QImage glowImage_;
  QImage shadowImage_;
  std::size_t builtNodes_ = 0;
  std::thread::id owner_ = std::this_thread::get_id();
};

// The hero's glow colour (fox #FFAD54, moth #A6DFFF, robot #63FFDB, golem #D0EE85).
std::uint32_t heroGlow(DivaderaHero hero);
// The colour marking the fighter at `index` (#FFB560, #84E4F2, #ED91C0, #B1E38C, then again).
std::uint32_t playerColor(int index);
// The moth's wing leaf: a fan of six triangles one unit tall, based at the origin.
std::shared_ptr<SceneGeometry> makeWingGeometry(std::uint32_t rgb);
// A soft dark blob of 32 × 32 pixels for the fighters' ground shadows.
QImage makeShadowImage();

}  // namespace Orvanta::Arena
