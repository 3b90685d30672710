/*
 * Draws the water near the cars as one mesh. update() reduces the positions of the cars still up
 * to cells along z, widens them to the neighbouring cells, and skips the rebuild while those cells
 * and the engine's seed stay the same. For a rebuild addWater() lays a disc of triangles over a
 * basin's floor, clips it at the water level and appends the wet part to vertex and index lists
 * shared by the basins. reset() drops the cached cells and seed along with the geometry, so the
 * next update cannot mistake a new course for the one already drawn.
 */
#include "app/games/rally-scene/RallyWaterRenderer.h"

#include <QColor>
#include <QVector3D>
#include <QVector4D>

#include <algorithm>
#include <array>
#include <cmath>

#include "app/games/rally-engine/RallyCanyonTerrain.h"
#include "app/games/rally-engine/RallyEngine.h"
#include "app/games/rally-scene/RallyEffectMesh.h"
#include "app/platform/scene/SceneGeometry.h"
#include "app/platform/scene/SceneMaterial.h"
#include "app/platform/scene/SceneNode.h"

namespace Orvanta::Rally {

namespace {

constexpr int ringCount = 4;
constexpr int ringPoints = 24;

// One basin's sheet, appended to `geometry` and `indices`.
void addWater(const RallyEngine& engine, const RallyPuddle& puddle, SceneGeometry& geometry,
              std::vector<std::uint32_t>& indices) {
  const auto ground = [&](double x, double z) {
    // Where the engine has no ground height, courseWaves() supplies one, so the disc has no gaps.
    return Vec3{x, engine.groundHeight(x, z).value_or(courseWaves(z)), z};
  };
  std::vector<Vec3> points{ground(puddle.x, puddle.z)};
  for (int r = 1; r <= ringCount; ++r) {
    const double f = (double(r) / ringCount) * 0.4472135954999579;
    for (int s = 0; s < ringPoints; ++s) {
      const double a = 2 * pi * s / ringPoints;
      points.push_back(
          ground(puddle.x + f * puddle.radiusX * std::cos(a), puddle.z + f * puddle.radiusZ * std::sin(a)));
    }
  }
  // Point 0 is the centre and ring r starts at 1 + 24 * (r - 1), so at(2, 0) is 25. The modulo
  // closes the ring: at(1, 24) is at(1, 0).
  const auto at = [](int ring, int s) { return std::size_t(1 + ringPoints * (ring - 1) + (s % ringPoints)); };
  std::vector<std::array<std::size_t, 3>> triangles;
  for (int s = 0; s < ringPoints; ++s) triangles.push_back({0, at(1, s + 1), at(1, s)});
  for (int r = 1; r < ringCount; ++r)
    for (int s = 0; s < ringPoints; ++s) {
      triangles.push_back({at(r, s), at(r, s + 1), at(r + 1, s)});
      triangles.push_back({at(r, s + 1), at(r + 1, s + 1), at(r + 1, s)});
    }

  const double level = puddle.level;
  for (const auto& triangle : triangles) {
    // The part of the floor below the level.
    std::vector<Vec3> polygon;
    for (std::size_t e = 0; e < 3; ++e) {
      const Vec3 start = points[triangle[e]], end = points[triangle[(e + 1) % 3]];
      if (start.y < level) polygon.push_back(start);
      // An edge that crosses the level adds the crossing point: from 1 to 3 with the level at 2
      // the factor is 0.5. The ends lie on different sides, so the divisor is not zero.
      if ((start.y < level) != (end.y < level))
        polygon.push_back(start + (end - start) * ((level - start.y) / (end.y - start.y)));
    }
    if (polygon.size() < 3) continue;
    const auto first = std::uint32_t(geometry.positions.size());
    for (const Vec3& p : polygon) {
      // Depth drives colour and alpha and saturates at 0.5 below the level: 0.25 gives d = 0.5 and
      // alpha 0.84.
      const double d = std::min(std::max(2 * (level - p.y), 0.0), 1.0);
      geometry.positions.emplace_back(float(p.x), float(level + 0.035), float(p.z));
      geometry.normals.emplace_back(0, 1, 0);
      geometry.colors.emplace_back(float(0.85 - 0.25 * d), float(0.97 - 0.12 * d), 1.0f, float(0.72 + 0.24 * d));
    }
    for (std::uint32_t k = 2; k < polygon.size(); ++k) indices.insert(indices.end(), {first, first + k - 1, first + k});
  }
}

}  // namespace

RallyWaterRenderer::RallyWaterRenderer() : node_(SceneNode::make()), material_(std::make_shared<SceneMaterial>()) {
  node_->name = QStringLiteral("rallyPuddles");
  node_->hidden = true;
  material_->lightingModel = SceneLightingModel::constant;
  material_->diffuse = QColor(67, 137, 154);
  material_->specular = QColor(211, 243, 249);
  material_->shininess = 100;
  material_->doubleSided = true;
  material_->writesToDepthBuffer = false;
  material_->blendsVertexAlpha = true;
}

void RallyWaterRenderer::reset() {
  ids_.clear();
  cells_.clear();
  seed_.reset();
  puddleCount_ = 0;
  node_->geometry.reset();
  node_->hidden = true;
}

void RallyWaterRenderer::update(const RallyEngine& engine, const std::vector<RallyBody>& bodies) {
  if (!engine.canyon) {
    if (seed_) reset();
    return;
  }
  std::set<std::int64_t> cells;
  for (const RallyBody& body : bodies)
    if (!body.fallen) cells.insert(std::int64_t(std::floor(body.position.z / cellLength)));
  const bool sameCourse = seed_ && *seed_ == engine.seed;
  if (cells == cells_ && sameCourse) return;
  cells_ = cells;

  // A duel has no course end: it runs on past the distance, where the
  // engine's basins still hold water, so that water is drawn too.
  const bool hasEnd = engine.endsAtDistance();
  std::set<std::int64_t> ids;
  for (const std::int64_t c : cells)
    for (std::int64_t k = std::max<std::int64_t>(c - 2, 0); k <= std::max<std::int64_t>(c + 2, 0); ++k)
      if (!hasEnd || cellLength * double(k) < engine.distance) ids.insert(k);
  // Other cells can give the same ids: cells 2 and 4 already cover 0 to 6, so a car entering 3
  // changes nothing.
  if (ids == ids_ && sameCourse) return;
  ids_ = ids;
  seed_ = engine.seed;
  puddleCount_ = 0;

  auto geometry = SceneGeometry::make();
  std::vector<std::uint32_t> indices;
  std::size_t taken = 0;
  for (const std::int64_t k : ids) {
    // The limit counts cells, dry ones too, in ascending order, so the far end is what gets cut.
    if (taken++ == maximumPuddles) break;
    const auto puddle = engine.canyon->puddle(cellLength * double(k));
    if (!puddle) continue;
    ++puddleCount_;
    addWater(engine, *puddle, *geometry, indices);
  }
  // No water left: nothing of the old sheet stays.
  if (!showEffectMesh(*node_, geometry, indices, material_)) node_->geometry.reset();
}

}  // namespace Orvanta::Rally
