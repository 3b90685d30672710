/*
 * Simulates exhaust puffs in a fixed ring of slots and poses the flame nodes behind the boosters.
 * Each `update` ages and moves the live puffs, then emits new ones, then has `rebuild` turn all of
 * them into one camera-facing mesh. `alive_` must match the number of filled slots, because
 * `update` uses it to skip idle frames. Flames keep no state here: `makeFlame` creates a node
 * around a shared mesh and `updateFlame` sets its look from body and time alone.
 */
#include "app/games/rally-scene/RallyBoostTrail.h"

#include <QVector4D>

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/games/rally-engine/RallyEngine.h"
#include "app/games/rally-scene/RallyArt.h"
#include "app/games/rally-scene/RallyEffectMesh.h"
#include "app/platform/scene/SceneGeometry.h"
#include "app/platform/scene/SceneMaterial.h"
#include "app/platform/scene/SceneNode.h"

namespace Orvanta::Rally {

namespace {

// A puff lives 0.26 s, so up to 9 emissions overlap; ten boosters firing steadily hold about 90 of
// the 96 slots.
constexpr double trailEmissionInterval = 0.03;

// A body without a boost value counts as not boosting, and a fallen one never boosts.
bool boosts(const RallyBody& body) { return body.boostActive.value_or(false) && !body.fallen; }

struct FlameRing {
  double distance, radius;
  QVector4D colour;
};

std::shared_ptr<SceneGeometry> flameMesh() {
  // Built on the first call and then shared by all flames, so a change to this geometry or its
  // material would show on each of them. Individual flicker has to stay on the node.
  static const std::shared_ptr<SceneGeometry> mesh = [] {
    // A wide, faint outer surface around a short, bright core. The last ring of each has zero
    // alpha, so the open end fades out instead of showing an edge.
    const std::vector<std::vector<FlameRing>> surfaces{
        {{0, 0.105, {0.35f, 0.75f, 1.0f, 0.20f}},
         {0.28, 0.16, {0.12f, 0.55f, 1.0f, 0.32f}},
         {0.80, 0.22, {0.22f, 0.42f, 1.0f, 0.19f}},
         {1.35, 0.15, {0.80f, 0.38f, 0.18f, 0.10f}},
         {2.10, 0.015, {0.95f, 0.50f, 0.22f, 0}}},
        {{0, 0.075, {0.90f, 0.98f, 1.0f, 0.90f}},
         {0.22, 0.09, {0.75f, 0.94f, 1.0f, 0.75f}},
         {0.50, 0.065, {0.22f, 0.78f, 1.0f, 0.42f}},
         {0.92, 0.005, {0.20f, 0.55f, 1.0f, 0}}},
    };
    constexpr std::uint32_t segments = 10;
    auto geometry = SceneGeometry::make();
    std::vector<std::uint32_t> indices;
    for (const auto& rings : surfaces) {
      const auto first = std::uint32_t(geometry->positions.size());
      for (const FlameRing& ring : rings)
        for (std::uint32_t k = 0; k < segments; ++k) {
          const double theta = 2 * pi * k / segments;
          geometry->positions.emplace_back(float(ring.radius * std::cos(theta)), float(ring.radius * std::sin(theta)),
                                           float(-ring.distance));
          geometry->colors.push_back(ring.colour);
        }
      for (std::uint32_t r = 0; r + 1 < rings.size(); ++r)
        for (std::uint32_t k = 0; k < segments; ++k) {
          // The modulo joins the last segment back to the first: with 10 segments, k = 9 connects
          // to 0. `first` shifts the indices past the surfaces already added.
          const std::uint32_t s = first + r * segments, a = s + k, b = s + (k + 1) % segments;
          indices.insert(indices.end(), {a, a + segments, b, b, a + segments, b + segments});
        }
    }
    geometry->elements.push_back(SceneGeometryElement::make(ScenePrimitiveType::triangles, indices));
    auto material = std::make_shared<SceneMaterial>();
    material->lightingModel = SceneLightingModel::constant;
    // Additive light gives the same sum in any order, so the overlapping surfaces need no sorting.
    material->blendMode = SceneBlendMode::add;
    material->doubleSided = true;
    material->writesToDepthBuffer = false;
    material->blendsVertexAlpha = true;
    geometry->materials.push_back(material);
    return geometry;
  }();
  return mesh;
}

}  // namespace

RallyBoostTrail::RallyBoostTrail() : node_(SceneNode::make()), material_(std::make_shared<SceneMaterial>()) {
  node_->name = QStringLiteral("rallyBoostTrail");
  node_->hidden = true;
  node_->castsShadow = false;
  material_->lightingModel = SceneLightingModel::constant;
  material_->diffuseImage = RallyArt::glowImage();
  material_->doubleSided = true;
  material_->writesToDepthBuffer = false;
  material_->blendsVertexAlpha = true;
}

void RallyBoostTrail::reset() {
  puffs_.fill(std::nullopt);
  cursor_ = 0;
  alive_ = 0;
  lastTime_.reset();
  // One second before zero, so a race starting at 0 can emit without waiting out the interval.
  lastEmission_ = -1;
  node_->geometry.reset();
  node_->hidden = true;
}

void RallyBoostTrail::update(const RallyEngine& engine, const std::vector<RallyBody>& bodies, const SceneNode& camera,
                             bool emit) {
  const double now = engine.elapsed;
  // Time running backwards is a new race.
  if (lastTime_ && now < *lastTime_) reset();
  // The first update after a reset measures zero and only records the time. A longer gap counts as
  // 0.1 s at most, so a stall of 0.5 s doesn't fling the puffs away.
  const double dt = std::clamp(now - lastTime_.value_or(now), 0.0, 0.1);
  lastTime_ = now;
  // While race time stands still, the last mesh stays as it is.
  if (!(dt > 0)) return;
  // Leaving early is fine for the display: the update that lost the last puff, or `reset`, has
  // already hidden the node.
  if (alive_ == 0 && !(emit && std::any_of(bodies.begin(), bodies.end(), boosts))) return;

  bool changed = false;
  // Exponential in dt, so drag doesn't depend on the frame rate; a 1/60 s step keeps about 98% of
  // the speed.
  const float decay = float(std::exp(-1.2 * dt));
  for (auto& slot : puffs_) {
    if (!slot) continue;
    Puff& puff = *slot;
    // Tested before ageing, so a surviving puff is always younger than `puffLife` and the fade in
    // `rebuild` never takes a power of a negative number.
    if (puff.age + dt >= puffLife) {
      slot.reset();
      --alive_;
      continue;
    }
    puff.position += puff.velocity * float(dt);
    puff.velocity = {puff.velocity.x() * decay, puff.velocity.y() * decay + float(0.7 * dt), puff.velocity.z() * decay};
    puff.age += dt;
    changed = true;
  }

  if (emit && now - lastEmission_ >= trailEmissionInterval) {
    lastEmission_ = now;
    const QVector3D eye = camera.position;
    const std::size_t count = std::min(bodies.size(), engine.setups.size());
    for (std::size_t i = 0; i < count; ++i) {
      const RallyBody& body = bodies[i];
      if (!boosts(body) || !withinEffectReach(body.position, eye)) continue;
      const RallySetup& setup = engine.setups[i];
      for (const RallyModule& module : setup.modules) {
        if (module.kind != RallyModuleKind::booster) continue;
        // Repeatable scatter without a random generator: the slot number gives one of 19 values
        // from -0.5 to about 0.45. Slot 0 gives -0.5 and slot 1 gives 18/19 - 0.5 = 0.447.
        const double j = double((37 * cursor_) % 19) / 19 - 0.5;
        const Vec3 offset{module.x * setup.bodyWidth / 2, setup.bodyHeight / 2 + 0.14,
                          module.z * setup.bodyLength / 2 - 0.55};
        const Vec3 position = body.position + rotate(body.rotation, offset);
        // Blown backward in the body's own frame, then given 60% of its velocity, so the puffs
        // fall behind the moving buggy.
        const Vec3 velocity = rotate(body.rotation, {0.65 * j, 0.5 * j, -8.5}) + body.velocity * 0.6;
        auto& slot = puffs_[std::size_t(cursor_)];
        // When the ring is full this slot still holds the oldest puff, which is replaced; the
        // count grows only for an empty slot.
        if (!slot) ++alive_;
        slot = Puff{singlePrecision(position), singlePrecision(velocity), 0};
        cursor_ = (cursor_ + 1) % int(poolSize);
        changed = true;
      }
    }
  }

  if (changed) {
    rebuild(camera);
  } else {
    node_->geometry.reset();
    node_->hidden = true;
  }
}

void RallyBoostTrail::rebuild(const SceneNode& camera) {
  // The quads are laid out along the camera's own axes, so they face it from any angle, and have
  // to be rebuilt as it turns.
  const QVector3D right = camera.orientation().rotatedVector({1, 0, 0});
  const QVector3D up = camera.orientation().rotatedVector({0, 1, 0});
  auto geometry = SceneGeometry::make();
  std::vector<std::uint32_t> indices;
  for (const auto& slot : puffs_) {
    if (!slot) continue;
    const double t = slot->age / puffLife;
    const float h = float(0.16 + 0.5 * t);
    // Hot blue cooling to grey.
    const QVector3D rgb = QVector3D(0.30f, 0.70f, 1.0f) * float(1 - t) + QVector3D(0.62f, 0.65f, 0.68f) * float(t);
    // Fades in over the first twelfth of its life, about 0.02 s, so a puff doesn't pop into view,
    // then fades out; at half its life alpha is 0.26 * 0.5^1.4, about 0.10.
    const float alpha = float(0.26 * std::min(12 * t, 1.0) * std::pow(1 - t, 1.4));
    const auto b = std::uint32_t(geometry->positions.size());
    for (const auto& [cx, cy] :
         {std::pair{-1.0f, -1.0f}, std::pair{1.0f, -1.0f}, std::pair{1.0f, 1.0f}, std::pair{-1.0f, 1.0f}}) {
      geometry->positions.push_back(slot->position + right * (cx * h) + up * (cy * h));
      geometry->textureCoordinates.emplace_back((cx + 1) / 2, (cy + 1) / 2);
      geometry->colors.emplace_back(rgb, alpha);
    }
    indices.insert(indices.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
  }
  showEffectMesh(*node_, geometry, indices, material_);
}

std::shared_ptr<SceneNode> RallyBoostTrail::makeFlame(const RallyModule& booster, const RallySetup& setup) {
  auto flame = SceneNode::make(flameMesh());
  flame->name = QStringLiteral("rallyBoostFlame");
  const Vec3 mount = setup.mountPoint(booster.x, booster.z, booster.kind);
  flame->position = singlePrecision(mount - Vec3{0, 0, 0.34});
  flame->castsShadow = false;
  flame->hidden = true;
  return flame;
}

void RallyBoostTrail::updateFlame(SceneNode& flame, const RallyBody& body, int index, double time) {
  flame.hidden = !boosts(body);
  if (flame.hidden) return;
  // Two unrelated frequencies keep the flicker from visibly repeating, and the index keeps
  // neighbouring flames out of step.
  const double a = std::sin(53 * time + 1.7 * index), b = std::sin(91 * time + 0.9 * index);
  flame.scale = {float(1 + 0.08 * a), float(1 - 0.05 * a), float(1 + 0.12 * a + 0.06 * b)};
  // Stays between 0.78 and 0.98, as b runs from -1 to 1.
  flame.opacity = 0.88 + 0.1 * b;
}

}  // namespace Orvanta::Rally
