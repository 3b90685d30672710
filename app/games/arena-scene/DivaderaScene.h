#pragma once
// The scene one arena view draws: the camera with its bloom, three lights,
// the stage's scenery, one figure per fighter posed on the engine's body
// pose (so what is seen to swing is what hits), the three item nodes, and
// fixed pools of glow sprites for projectiles and effects. It mirrors the
// engine value it is handed and never changes the match. Scenery and
// figures are rebuilt only when the stage or the roster changes; a frame
// only moves, shows, hides, fades and tints.
//
// Owner: one arena view. Thread: main thread.
#include <QImage>

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "app/games/arena-engine/DivaderaEngine.h"
#include "app/games/arena-scene/DivaderaCamera.h"
#include "app/games/arena-scene/DivaderaStageScenery.h"
#include "app/platform/scene/Scene.h"

namespace Orvanta::Arena {

class DivaderaScene {
 public:
  static constexpr std::size_t projectileSprites = 12;
  static constexpr std::size_t effectSprites = 32;

  // One figure: segments between the pose's points, a head, the shield
  // bubble and the ground ring under the feet, and its shadow on the ground.
  struct Rig {
    DivaderaHero hero = DivaderaHero::fox;
    std::shared_ptr<SceneNode> root, head, shield, ring, shadow;
    std::vector<std::shared_ptr<SceneNode>> segments;
  };

  DivaderaScene();

  const std::shared_ptr<Scene>& scene() const { return scene_; }
  const std::shared_ptr<SceneNode>& camera() const { return camera_; }
  const std::vector<Rig>& actors() const { return actors_; }
  const std::array<std::shared_ptr<SceneNode>, 3>& items() const { return items_; }
  const DivaderaCamera& framing() const { return framing_; }
  // Nodes made since creation; a steady frame makes none.
  std::size_t builtNodes() const { return builtNodes_; }

  // `finishedFor`: seconds since the match was first drawn finished (0
  // while it is not); `aspect`: width over height, each at least 1.
  void update(const DivaderaEngine& engine, bool running, bool reduceMotion, double finishedFor, double aspect);

 private:
  std::shared_ptr<SceneNode> node(std::shared_ptr<SceneGeometry> geometry = {});
  Rig makeRig(DivaderaHero hero);
  void pose(Rig& rig, const DivaderaFighter& fighter, double t);

  std::shared_ptr<Scene> scene_;
  std::shared_ptr<SceneNode> camera_;
  DivaderaStageScenery scenery_;
  std::vector<Rig> actors_;
  std::array<std::shared_ptr<SceneNode>, 3> items_;
  std::vector<std::shared_ptr<SceneNode>> shots_;
  std::vector<std::shared_ptr<SceneNode>> sparks_;
  DivaderaCamera framing_;
  QImage glowImage_;
  std::size_t builtNodes_ = 0;
};

// The hero's glow colour (fox #FFAD54, moth #A6DFFF, robot #63FFDB, golem #D0EE85).
std::uint32_t heroGlow(DivaderaHero hero);

}  // namespace Orvanta::Arena
