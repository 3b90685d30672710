#pragma once
// The water in the canyon's basins near the cars: one translucent sheet
// just above each basin's level over the parts of its floor that lie below
// it, paler towards the shore. Rebuilt only when the cars enter another
// 96 m cell or the course changes; hidden on the other stages. Main thread
// only.
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace Orvanta {
class SceneNode;
struct SceneMaterial;
}  // namespace Orvanta

namespace Orvanta::Rally {

class RallyEngine;
struct RallyBody;

class RallyWaterRenderer {
 public:
  static constexpr double cellLength = 96;
  static constexpr std::size_t maximumPuddles = 24;

  RallyWaterRenderer();

  // `bodies` are the cars the view follows.
  void update(const RallyEngine& engine, const std::vector<RallyBody>& bodies);
  // A new course: the next update builds afresh.
  void reset();

  // Named "rallyPuddles"; hidden while there is no water.
  const std::shared_ptr<SceneNode>& node() const { return node_; }
  const std::set<std::int64_t>& cellsShown() const { return ids_; }
  int puddleCount() const { return puddleCount_; }

 private:
  std::shared_ptr<SceneNode> node_;
  std::shared_ptr<SceneMaterial> material_;
  std::set<std::int64_t> ids_;
  std::optional<std::int64_t> seed_;
  std::set<std::int64_t> cells_;
  int puddleCount_ = 0;
};

}  // namespace Orvanta::Rally
