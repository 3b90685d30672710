#pragma once
// The static scenery of one stage: fog and sky, a drawn body for every
// platform the engine lands on, the stage's set pieces and the backdrop
// all stages share. Everything hangs under one world node, so a stage
// change replaces the whole scenery while figures, items and effects
// (children of the root) stay. The lists are what a frame later fades,
// pulses and sways; built once per stage change, never per frame.
//
// Thread: main thread.
#include <QImage>
#include <QVector3D>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "app/games/arena-engine/DivaderaRecords.h"
#include "app/platform/scene/Scene.h"

namespace Orvanta::Arena {

struct DivaderaStageScenery {
  struct RaisedPlatform {
    std::shared_ptr<SceneNode> node;
    DivaderaPlatform platform;
  };
  struct Drifter {
    std::shared_ptr<SceneNode> node;
    QVector3D origin;
  };
  std::optional<DivaderaStage> stage;
  // "divaderaStage", the root node's only scenery child.
  std::shared_ptr<SceneNode> world;
  // Platforms above the floor (y > 0), in the stage's platform order.
  std::vector<RaisedPlatform> platforms;
  // grove: its 24 fireflies; foundry: its cog ring; shrine: none.
  std::vector<std::shared_ptr<SceneNode>> decorations;
  // shrine's two banners first, then the 18 glints every stage has.
  std::vector<Drifter> drifters;
};

// Replaces `scenery` (its world node leaves the scene) with `stage`'s, and
// sets the scene's sky and fog. `glowImage` masks the glow sprites.
void buildStage(Scene& scene, DivaderaStageScenery& scenery, DivaderaStage stage, const QImage& glowImage);

// Joins the opaque pieces that never move and look alike into one node a
// look, under the world and under each raised platform (whose opacity
// changes): every draw costs the software renderer its set-up, and a
// stage's some 230 pieces were half of a match frame's draws. Decorations
// and drifters, and whatever is blended, keep their own nodes. Once, after
// buildStage: the scenery's pieces are no longer found one by one.
void joinFixedPieces(DivaderaStageScenery& scenery);

// A square plane of `size` in its node's xy plane, coloured `rgb` through
// the glow mask: unlit, double-sided, blended and not written to depth.
std::shared_ptr<SceneNode> makeGlowSprite(std::uint32_t rgb, double size, double opacity, const QImage& glowImage);

}  // namespace Orvanta::Arena
