/*
 * Turns a window of the course into one ground mesh with two walls, and works out from the mesh's
 * heights what that ground conceals from an eye. A rebuild samples the engine on a grid, stores
 * vertices relative to the anchor row's z and moves the node there. It also keeps a copy of the
 * heights, which the visibility queries read instead of the engine. Before the first rebuild and
 * after an invalidation that copy is empty, and the queries report nothing hidden.
 */
#include "app/games/rally-scene/RallyTerrainStrip.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "app/games/rally-engine/RallyCanyonTerrain.h"
#include "app/games/rally-engine/RallyEngine.h"
#include "app/games/rally-scene/RallyArt.h"
#include "app/platform/scene/SceneGeometry.h"
#include "app/platform/scene/SceneMaterial.h"
#include "app/platform/scene/SceneNode.h"

namespace Orvanta::Rally {

namespace {

// Wide views drop the terrain detail for flat rows.
bool isFlat(double step) { return step > 8; }

// Flat rows lie 1.5 below the course waves and ignore x. Otherwise x is clamped to the course, and
// the waves stand in where the engine has no ground height.
double stripHeight(const RallyEngine& engine, double x, double z, double step) {
  if (isFlat(step)) return courseWaves(z) - 1.5;
  return engine.groundHeight(clamp(x, -courseHalfWidth, courseHalfWidth), z).value_or(courseWaves(z));
}

QVector3D stripNormal(const RallyEngine& engine, double x, double z, double step) {
  if (isFlat(step)) return QVector3D(0, 1, float(-(courseWaves(z + 1) - courseWaves(z - 1)) / 2)).normalized();
  const double x1 = std::max(x - 0.2, -courseHalfWidth), x2 = std::min(x + 0.2, courseHalfWidth);
  const double w = std::max(x2 - x1, 0.01);
  const auto h = [&](double px, double pz) { return stripHeight(engine, px, pz, step); };
  return QVector3D(float(-(h(x2, z) - h(x1, z)) / w), 1, float(-(h(x, z + 0.2) - h(x, z - 0.2)) / 0.4)).normalized();
}

// How far a skirt's top reaches below the edge; its foot, below that, is
// a child that can be hidden.
constexpr double skirtTop = 2;
constexpr double skirtDepth = 24;

std::shared_ptr<SceneNode> wall(const RallyEngine& engine, double x, double z0, double step, const QImage& cliff) {
  // The canyon's cliff stands on its +x side; elsewhere a skirt hides the
  // strip's underside.
  const bool cliffSide = engine.stage == RallyStage::canyon && x > 0;
  const double phase = engine.canyon ? engine.canyon->phase() : 0.0;
  const QVector3D normal(x < 0 ? 1.0f : -1.0f, 0, 0);
  std::vector<QVector3D> tops, middles, bottoms;
  std::vector<float> us;
  for (int i = -10; i < RallyTerrainStrip::rows - 10; ++i) {
    const double z = z0 + step * i;
    const double edge = stripHeight(engine, x, z, step);
    double top = edge, bottom = edge - skirtDepth;
    if (cliffSide) {
      // The two waves add at most 4.6, so the cliff rises 21.4 to 30.6 above the edge.
      top = edge + (engine.canyon ? 26 + 3.2 * std::sin(2 * pi * z / 67 + phase) +
                                        1.4 * std::sin(2 * pi * z / 29 - phase)
                                  : 26);
      bottom = edge;
    }
    tops.emplace_back(float(x), float(top), float(z - z0));
    middles.emplace_back(float(x), float(edge - skirtTop), float(z - z0));
    bottoms.emplace_back(float(x), float(bottom), float(z - z0));
    // Taken from the course's z and not the local one, so the picture stays in place on the course
    // when the anchor moves. It repeats every 48 units, which needs the horizontal repeat set
    // below.
    us.push_back(float(z / 48));
  }
  auto material = std::make_shared<SceneMaterial>();
  material->diffuseImage = cliff;
  material->repeatsDiffuseHorizontally = true;
  material->shininess = 0.2;
  // Both walls use the same index order but face opposite ways, so one-sided drawing would lose
  // one of them from inside the course.
  material->doubleSided = true;
  const std::size_t n = tops.size();
  const auto make = [&](const std::vector<QVector3D>& upper, const std::vector<QVector3D>& lower, float upperV,
                        float lowerV) {
    auto geometry = SceneGeometry::make();
    for (std::size_t i = 0; i < n; ++i) {
      geometry->positions.push_back(upper[i]);
      geometry->positions.push_back(lower[i]);
      geometry->textureCoordinates.emplace_back(us[i], upperV);
      geometry->textureCoordinates.emplace_back(us[i], lowerV);
      geometry->normals.insert(geometry->normals.end(), 2, normal);
    }
    std::vector<std::uint32_t> indices;
    // Upper and lower vertices alternate, so the first quad is the triangles 0, 1, 2 and 1, 3, 2.
    for (std::uint32_t j = 0; j + 1 < RallyTerrainStrip::rows; ++j)
      indices.insert(indices.end(), {2 * j, 2 * j + 1, 2 * j + 2, 2 * j + 1, 2 * j + 3, 2 * j + 2});
    geometry->elements.push_back({ScenePrimitiveType::triangles, std::move(indices)});
    geometry->materials.push_back(material);
    return geometry;
  };
  std::shared_ptr<SceneNode> node;
  if (cliffSide) {
    node = SceneNode::make(make(tops, bottoms, 1.0f, 0.0f));
  } else {
    // The skirt's top, and its foot as a child: the ground hides the foot
    // from any eye above it inside the strip.
    const auto middleV = float(1 - skirtTop / skirtDepth);
    // Both pieces share the middle vertices' places and middleV, 1 - 2 / 24 or about 0.917, so the
    // picture runs on across the split.
    node = SceneNode::make(make(tops, middles, 1.0f, middleV));
    auto foot = SceneNode::make(make(middles, bottoms, middleV, 0.0f));
    foot->name = QStringLiteral("skirtFoot");
    node->addChild(foot);
  }
  // The course's left, seen driving towards +z, is +x.
  node->name = x < 0 ? QStringLiteral("rightBoundary") : QStringLiteral("leftBoundary");
  return node;
}

}  // namespace

RallyTerrainStrip::RallyTerrainStrip(std::shared_ptr<SceneMaterial> ground)
    : node_(SceneNode::make()), ground_(std::move(ground)) {
  node_->name = QStringLiteral("rallyTerrain");
}

// The stage is not compared, so a stage switch has to go through `invalidate`, whose lowest
// possible anchor differs from any real one.
bool RallyTerrainStrip::needsRebuild(std::int64_t anchor, double step, std::int64_t seed) const {
  return anchor != anchor_ || step != step_ || seed != seed_;
}

void RallyTerrainStrip::rebuild(const RallyEngine& engine, std::int64_t anchor, double step, const QImage& cliff) {
  anchor_ = anchor;
  seed_ = engine.seed;
  step_ = step;
  const double z0 = double(anchor) * step;
  const RallyArt::Palette palette(engine.stage);
  const QVector3D earth = RallyArt::rgb(palette.earth), shoulder = RallyArt::rgb(palette.shoulder);

  auto ground = SceneGeometry::make();
  ground->positions.reserve(rows * columns);
  for (int r = 0; r < rows; ++r) {
    // With anchor 100 and a step of 4, z0 is 400 and the rows run from 360 to 612. Subtracting z0
    // from the vertices keeps them small enough for float precision far along the course.
    const double z = z0 + step * (r - 10);
    // The centre line strays at most 4.2 from x = 0. The shoulder's share grows with the square of
    // the distance from it: a quarter at about 15.2, all of it from 30.4128 on.
    const double centre = 3 * std::sin(0.013 * z) + 1.2 * std::sin(0.039 * z);
    for (int c = 0; c < columns; ++c) {
      // The last column takes the exact half width, so the ground's edge meets the wall without a
      // rounding gap.
      const double x = c == columns - 1 ? courseHalfWidth : -courseHalfWidth + courseWidth * c / (columns - 1);
      ground->positions.emplace_back(float(x), float(stripHeight(engine, x, z, step)), float(z - z0));
      ground->normals.push_back(stripNormal(engine, x, z, step));
      // The winding centre line in the earth colour, the shoulder towards the edges.
      const double t = std::min(std::pow(std::abs(x - centre) / 30.4128, 2), 1.0);
      const double shade = 0.91 + 0.07 * std::sin(0.13 * z + 0.43 * x) * std::sin(0.071 * z - 0.21 * x);
      ground->colors.emplace_back((earth + (shoulder - earth) * float(t)) * float(shade), 1.0f);
    }
  }
  std::vector<std::uint32_t> indices;
  indices.reserve((rows - 1) * (columns - 1) * 6);
  const auto v = [](std::uint32_t r, std::uint32_t c) { return std::uint32_t(columns) * r + c; };
  // Each cell's two triangles are wound to face up.
  for (std::uint32_t r = 1; r < rows; ++r)
    for (std::uint32_t c = 0; c + 1 < columns; ++c)
      indices.insert(indices.end(), {v(r - 1, c), v(r, c), v(r - 1, c + 1), v(r - 1, c + 1), v(r, c), v(r, c + 1)});
  ground->elements.push_back({ScenePrimitiveType::triangles, std::move(indices)});
  ground->materials.push_back(ground_);
  // Row by row, the order `point` indexes by; a change to the vertex order must change both.
  heights_.clear();
  for (const QVector3D& p : ground->positions) heights_.push_back(p.y());
  node_->geometry = ground;
  node_->position.setZ(float(z0));

  // The node outlives rebuilds, so the old walls must go or they would pile up.
  node_->removeAllChildren();
  node_->addChild(wall(engine, -courseHalfWidth, z0, step, cliff));
  node_->addChild(wall(engine, courseHalfWidth, z0, step, cliff));
}

QVector3D RallyTerrainStrip::point(int row, int column) const {
  const double spacing = courseWidth / (columns - 1);
  return QVector3D(float(column == columns - 1 ? courseHalfWidth : -courseHalfWidth + spacing * column),
                   heights_[std::size_t(row * columns + column)], float(double(anchor_ - 10 + row) * step_));
}

bool RallyTerrainStrip::standsAbove(QVector3D eye) const {
  // This must come first: after `invalidate` the anchor is the lowest integer, and subtracting 10
  // from it would overflow.
  if (heights_.empty()) return false;
  const double zStart = double(anchor_ - 10) * step_;
  const double x = eye.x(), z = eye.z();
  if (x < -courseHalfWidth || x > courseHalfWidth || z < zStart || z > zStart + step_ * (rows - 1)) return false;
  const double spacing = courseWidth / (columns - 1);
  // An eye exactly on the far edge would fall in cell 22; the clamp puts it in 21, so the corner
  // at c + 1 exists. Rows work the same way.
  const int c = std::clamp(int(std::floor((x + courseHalfWidth) / spacing)), 0, columns - 2);
  const int r = std::clamp(int(std::floor((z - zStart) / step_)), 0, rows - 2);
  // The highest corner bounds both triangles of the cell, whichever one the eye is over.
  const double ground =
      std::max({point(r, c).y(), point(r + 1, c).y(), point(r, c + 1).y(), point(r + 1, c + 1).y()});
  // Clear of the near plane wherever a ray meets the ground.
  return eye.y() - ground >= 0.75;
}

std::optional<double> RallyTerrainStrip::hidesBelow(QVector3D eye, double reach) const {
  if (!standsAbove(eye)) return std::nullopt;
  const double zStart = double(anchor_ - 10) * step_;
  const double x = eye.x(), y = eye.y(), z = eye.z();
  const auto at = [&](int row, int column) { return point(row, column); };
  // A point at `reach` is hidden when the ray is below the ground where it
  // leaves the strip, or below the ground under the point inside it: below
  // the eye by the steepest drop to those places over their distance.
  const auto horizontal = [&](QVector3D a, QVector3D b) {
    const double ax = a.x() - x, az = a.z() - z, bx = b.x() - x, bz = b.z() - z;
    const double dx = bx - ax, dz = bz - az;
    // The fraction along a to b nearest the eye, held to the segment; the small floor covers two
    // ends at the same place.
    const double t = std::clamp(-(ax * dx + az * dz) / std::max(dx * dx + dz * dz, 1e-9), 0.0, 1.0);
    return std::hypot(ax + t * dx, az + t * dz);
  };
  double steepest = -std::numeric_limits<double>::infinity();
  // For an edge below the eye, taking its lower end at its nearest distance overstates the drop,
  // which lowers the result and so hides less rather than too much. Edges at `reach` or beyond are
  // skipped, as the ring has not left the strip there.
  const auto edge = [&](QVector3D a, QVector3D b) {
    const double distance = horizontal(a, b);
    if (distance < reach) steepest = std::max(steepest, (y - std::min(a.y(), b.y())) / std::max(distance, 1.0));
  };
  for (int row = 0; row < rows; ++row) {
    if (row + 1 < rows) {
      edge(at(row, 0), at(row + 1, 0));
      edge(at(row, columns - 1), at(row + 1, columns - 1));
    }
    // The ground under points inside the strip, on a chord of the ring a
    // little nearer than `reach`.
    if (std::abs(zStart + step_ * row - z) < reach + step_)
      for (int column = 0; column < columns; ++column)
        steepest = std::max(steepest, (y - at(row, column).y()) / (0.998 * reach));
  }
  // The strip's two end rows, after its long sides above.
  for (int column = 0; column + 1 < columns; ++column) {
    edge(at(0, column), at(0, column + 1));
    edge(at(rows - 1, column), at(rows - 1, column + 1));
  }
  // The steepest drop carried out to `reach`, less a margin of 1: an eye at 10 with a drop of 0.05
  // and a reach of 200 gives -1.
  return y - steepest * reach - 1;
}

}  // namespace Orvanta::Rally
