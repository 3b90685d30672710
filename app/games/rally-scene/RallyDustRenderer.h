#pragma once
// Dust and spray from the wheels that work the ground: camera-facing,
// vertex-coloured puffs in a fixed pool of 144, moved and faded in race
// time, drawn as one small mesh rebuilt each displayed frame. Visual only;
// nothing of it reaches the race. Main thread only.
#include <QVector3D>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "app/games/rally-engine/RallyMath.h"

namespace Orvanta {
class SceneNode;
struct SceneMaterial;
}  // namespace Orvanta

namespace Orvanta::Rally {

class RallyEngine;
struct RallyBody;

// A wheel raising dust or spray now.
struct RallyDustContact {
  Vec3 position;  // 0.06 m above the ground or the water
  Vec3 velocity;  // of the wheel centre
  double strength = 0;  // 0.18 ... 1
  bool water = false;
};

class RallyDustRenderer {
 public:
  static constexpr std::size_t poolSize = 144;
  static constexpr double dustLife = 0.24, waterLife = 0.38;

  struct Puff {
    QVector3D position;
    QVector3D velocity;
    double age = 0;
    double strength = 0;
    bool water = false;
  };

  RallyDustRenderer();

  // `camera` is the scene's camera node; `emit` lets this frame spawn.
  void update(const RallyEngine& engine, const std::vector<RallyBody>& bodies, const SceneNode& camera, bool emit);
  void reset();
  static std::vector<RallyDustContact> contacts(const RallyEngine& engine, const std::vector<RallyBody>& bodies);

  // Named "rallyDust"; hidden while no puff lives.
  const std::shared_ptr<SceneNode>& node() const { return node_; }
  const std::array<std::optional<Puff>, poolSize>& puffs() const { return puffs_; }
  int cursor() const { return cursor_; }

 private:
  std::shared_ptr<SceneNode> node_;
  std::shared_ptr<SceneMaterial> material_;
  std::array<std::optional<Puff>, poolSize> puffs_;
  int cursor_ = 0;
  std::optional<double> lastTime_;
  double lastEmission_ = -1;
};

}  // namespace Orvanta::Rally
