#pragma once
// The visible stretch of the endless course: 64 rows of ground, 23 points
// across, coloured by the landscape, with a wall along each edge. The frame
// update moves it with the cars by choosing an anchor row and a row spacing;
// it is rebuilt only when those or the course seed change. Main thread only.
#include <QImage>
#include <QVector3D>

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace Orvanta {
class SceneNode;
struct SceneMaterial;
}  // namespace Orvanta

namespace Orvanta::Rally {

class RallyEngine;

class RallyTerrainStrip {
 public:
  static constexpr int rows = 64;
  static constexpr int columns = 23;

  // `ground` shades the strip (its vertex colours carry the landscape).
  explicit RallyTerrainStrip(std::shared_ptr<SceneMaterial> ground);

  // Whether a frame with this window must rebuild; always after `invalidate`.
  bool needsRebuild(std::int64_t anchor, double step, std::int64_t seed) const;
  // Rows anchor - 10 to anchor + 53, `step` metres apart; from a step of 16
  // on the rows are flat. The walls take `cliff`.
  void rebuild(const RallyEngine& engine, std::int64_t anchor, double step, const QImage& cliff);
  // A stage switch: the next frame rebuilds.
  void invalidate() {
    anchor_ = std::numeric_limits<std::int64_t>::min();
    heights_.clear();
  }

  // Named "rallyTerrain"; holds the ground and, as children, the walls.
  const std::shared_ptr<SceneNode>& node() const { return node_; }
  std::int64_t anchor() const { return anchor_; }
  std::int64_t seed() const { return seed_; }
  double step() const { return step_; }

  // The height below which the ground hides, seen from `eye`, every point
  // `reach` metres away horizontally (a ring around the eye whose chords
  // come no nearer than 0.998 of it); none
  // unless the eye stands well above the ground inside the strip. A ray from
  // above the ground that is below it where it leaves the strip has passed
  // through it.
  std::optional<double> hidesBelow(QVector3D eye, double reach) const;
  // Whether the ground hides the skirts' feet ("skirtFoot", each skirt's
  // child below its top 2 m) from `eye`: an eye well above the ground inside
  // the strip. A ray from there to a skirt below its top edge is below the
  // ground just before it, so it has passed through the ground.
  bool hidesSkirtFeet(QVector3D eye) const { return standsAbove(eye); }

 private:
  bool standsAbove(QVector3D eye) const;
  // The ground's point at a row and column, in the scene's space.
  QVector3D point(int row, int column) const;

  std::shared_ptr<SceneNode> node_;
  std::shared_ptr<SceneMaterial> ground_;
  std::int64_t anchor_ = std::numeric_limits<std::int64_t>::min();
  std::int64_t seed_ = 0;
  double step_ = 4.0;
  // The ground's heights, row by row.
  std::vector<float> heights_;
};

}  // namespace Orvanta::Rally
