#pragma once
// A fallen buggy's 2.1-second exit: it fades while an amber wireframe copy
// glides to a point beyond the rim, a flash blooms there, sixteen shards fly
// apart under gravity and, with the spot off screen, a smaller flash sits
// at the view's edge towards it. Nodes are made once per burst and only
// moved and faded after. Main thread only.
#include <map>
#include <memory>
#include <vector>

#include "app/games/rally-engine/RallyRecords.h"

namespace Orvanta {
class SceneNode;
struct Scene;
struct SceneMaterial;
}  // namespace Orvanta

namespace Orvanta::Rally {

class RallyEngine;

// Where a fall bursts: 4 m above the ground beyond the rim on the side the buggy left.
Vec3 fallEdgePoint(const RallyFall& fall, const RallyEngine& engine);
Vec3 fallShardPosition(const RallyFall& fall, int shard, double age, Vec3 edge);

class RallyFallRenderer {
 public:
  static constexpr double burstLength = 2.1;
  static constexpr double glideLength = 0.65;
  static constexpr int shardCount = 16;

  struct Burst {
    RallyFall record;
    std::shared_ptr<SceneNode> wire, flash, edge;
    std::vector<std::shared_ptr<SceneNode>> shards;
    void remove() const;
  };

  // `nodes` parallel `bodies`; edge flashes are children of `camera`;
  // `player` is the local racer.
  void update(const RallyEngine& engine, const std::vector<RallyBody>& bodies,
              const std::vector<std::shared_ptr<SceneNode>>& nodes, Scene& scene, SceneNode& camera, int player,
              double time, double aspect);
  void reset();

  const std::map<int, Burst>& bursts() const { return bursts_; }

 private:
  Burst makeBurst(const RallyFall& fall, const SceneNode& buggy, Scene& scene, SceneNode& camera);

  std::map<int, Burst> bursts_;
  std::shared_ptr<SceneMaterial> glow_;
};

}  // namespace Orvanta::Rally
