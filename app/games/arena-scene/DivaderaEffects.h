#pragma once
// The match's short-lived combat effects and its projectiles, drawn from
// fixed pools of prebuilt groups of additive glow sprites, rings and thin
// rays: 32 spark groups, 4 knockout blasts and 12 shots. Each frame the
// engine's records take the entries in list order, each entry is shaped
// from its record's kind and progress, and what is left over is hidden;
// nothing is made after the pools. Tints go through each node's first
// material and are applied only when they change.
//
// Owner: the arena's scene, which makes it on first use. Thread: the one
// that owns the scene.
#include <QColor>
#include <QImage>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "app/games/arena-engine/DivaderaEngine.h"
#include "app/platform/scene/Scene.h"

namespace Orvanta::Arena {

class DivaderaEffects {
 public:
  static constexpr std::size_t sparkGroups = 32, blastGroups = 4, shotGroups = 12;

  // Builds the pools, every group hidden, under a root added to `scene`'s root.
  explicit DivaderaEffects(Scene& scene);

  const std::shared_ptr<SceneNode>& root() const { return root_; }
  const std::vector<std::shared_ptr<SceneNode>>& sparks() const { return sparks_; }
  const std::vector<std::shared_ptr<SceneNode>>& blasts() const { return blasts_; }
  const std::vector<std::shared_ptr<SceneNode>>& shots() const { return shots_; }
  // Colour objects made for tints so far (one per distinct colour).
  std::size_t inkCount() const { return inks_.size(); }

  // `x`, `y`, `distance`: the camera's framing; `aspect`: width over height.
  void update(double finishedFor, double x, double y, double distance, double aspect, const DivaderaEngine& engine,
              bool reduceMotion);
  // Colours `node` through its first material's multiply colour.
  void tint(SceneNode& node, std::uint32_t rgb);

 private:
  std::shared_ptr<SceneNode> sprite(double size) const;
  std::shared_ptr<SceneNode> ring(double ringRadius, double pipeRadius) const;
  std::shared_ptr<SceneNode> ray() const;
  void shapeSpark(SceneNode& group, const DivaderaEffect& effect, double p, std::uint32_t colour, bool reduceMotion);
  void shapeBlast(SceneNode& group, const DivaderaEffect& effect, double p, std::uint32_t colour, bool reduceMotion,
                  double x, double y);
  void shapeShot(SceneNode& group, const DivaderaProjectile& shot, std::uint32_t colour);

  std::shared_ptr<SceneNode> root_;
  std::vector<std::shared_ptr<SceneNode>> sparks_, blasts_, shots_;
  QImage disc_;
  std::map<std::uint32_t, QColor> inks_;
  std::map<const SceneNode*, std::uint32_t> tintValues_;
  // The blast's on-screen ranges of this frame.
  double left_ = 0, right_ = 0, bottom_ = 0, top_ = 0;
};

// A soft white dot of 32 × 32 pixels: opaque at the centre, clear at the rim.
QImage makeGlowDisc();

}  // namespace Orvanta::Arena
