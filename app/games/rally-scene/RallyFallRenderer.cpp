/*
 * Plays the exit of each fallen buggy from its age, the time passed in less the time of the fall,
 * so a frame's poses do not build on the frame before. update() keeps at most one Burst per buggy
 * index in bursts_: makeBurst() creates the nodes when a fall record is new or differs, each frame
 * poses them, and they are removed when the fall ends or the burst has run its length. The camera
 * must already have this frame's pose, because the edge flash is placed in its space.
 */
#include "app/games/rally-scene/RallyFallRenderer.h"

#include <QImage>
#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

#include "app/games/rally-engine/RallyCanyonTerrain.h"
#include "app/games/rally-engine/RallyEngine.h"
#include "app/games/rally-scene/RallyArt.h"
#include "app/games/rally-scene/RallyEffectMesh.h"
#include "app/platform/scene/Scene.h"
#include "app/platform/scene/SceneCamera.h"
#include "app/platform/scene/SceneGeometry.h"
#include "app/platform/scene/SceneMaterial.h"
#include "app/platform/scene/SceneNode.h"
#include "app/platform/scene/SceneShapes.h"

namespace Orvanta::Rally {

namespace {

// Adds its light and ignores depth both ways, so a flash shines through terrain standing before
// it. The first burst makes it and later ones share it.
std::shared_ptr<SceneMaterial> makeGlow() {
  QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  QRadialGradient gradient(QPointF(16, 16), 16);
  gradient.setColorAt(0, QColor::fromRgbF(1.0f, 0.85f, 0.45f, 1.0f));
  gradient.setColorAt(1, QColor::fromRgbF(1.0f, 0.85f, 0.45f, 0.0f));
  painter.setPen(Qt::NoPen);
  painter.setBrush(gradient);
  painter.drawEllipse(QRectF(0, 0, 32, 32));
  painter.end();
  auto glow = std::make_shared<SceneMaterial>();
  glow->lightingModel = SceneLightingModel::constant;
  glow->diffuseImage = image;
  glow->blendMode = SceneBlendMode::add;
  glow->writesToDepthBuffer = false;
  glow->readsFromDepthBuffer = false;
  glow->doubleSided = true;
  return glow;
}

// Every geometry of the subtree takes `material` in place of each of its own.
void applyMaterial(const std::shared_ptr<SceneMaterial>& material, SceneNode& node) {
  if (node.geometry) {
    // The copy keeps the override to this node: another holder of the same geometry would
    // otherwise turn to lines too. A geometry without materials still gets one.
    auto copy = node.geometry->copy();
    copy->materials.assign(std::max<std::size_t>(node.geometry->materials.size(), 1), material);
    node.geometry = copy;
  }
  for (const auto& child : node.children()) applyMaterial(material, *child);
}

}  // namespace

// The ground is sampled at 31.58 m from the centre line, but the point stands 5.1 m farther out.
// Where there is no ground height, courseWaves() supplies one. An x of exactly 0 counts as the
// positive side.
Vec3 fallEdgePoint(const RallyFall& fall, const RallyEngine& engine) {
  const double side = fall.position.x < 0 ? -1 : 1;
  const double z = fall.position.z;
  const double g = engine.groundHeight(side * 31.58, z).value_or(courseWaves(z));
  return {side * 36.68, g + 4, z};
}

// A closed formula of age, so no shard state is stored. Shards wait at the edge until 0.65 s,
// which must match glideLength. Headings step by about 137.5 degrees and speeds cycle through 5,
// 6.8, 8.6 and 10.4 m/s. For shard 0 with no fall velocity, one second of flight adds 5 to x and 4
// - 4.9 = -0.9 to y.
Vec3 fallShardPosition(const RallyFall& fall, int shard, double age, Vec3 edge) {
  const double t = std::max(age - 0.65, 0.0);
  const double speed = 5 + 1.8 * (shard % 4);
  const double theta = 2.39996323 * shard;
  const Vec3 v = fall.velocity;
  return {edge.x + t * (speed * std::cos(theta) + 0.12 * v.x),
          edge.y + t * (4 + 2 * (shard % 3) + 0.12 * v.y) - 4.9 * t * t,
          edge.z + t * (speed * std::sin(theta) + 0.12 * v.z)};
}

void RallyFallRenderer::Burst::remove() const {
  for (const auto& node : {wire, flash, edge})
    if (node) node->removeFromParent();
  for (const auto& shard : shards) shard->removeFromParent();
}

void RallyFallRenderer::reset() {
  // The nodes leave the scene first: their parents hold them too, so clearing the map alone would
  // leave them on screen.
  for (const auto& [index, burst] : bursts_) burst.remove();
  bursts_.clear();
}

RallyFallRenderer::Burst RallyFallRenderer::makeBurst(const RallyFall& fall, const SceneNode& buggy, Scene& scene,
                                                      SceneNode& camera) {
  if (!glow_) glow_ = makeGlow();
  Burst burst;
  burst.record = fall;
  burst.wire = buggy.flattenedClone();
  burst.wire->name = QStringLiteral("fallWire");
  // The buggy may be hidden or faded when it is cloned, so the copy sets both values itself.
  burst.wire->hidden = false;
  burst.wire->opacity = 0;
  auto wireframe = std::make_shared<SceneMaterial>();
  wireframe->lightingModel = SceneLightingModel::constant;
  wireframe->diffuse = QColor::fromRgbF(1.0f, 0.78f, 0.35f);
  wireframe->fillMode = SceneFillMode::lines;
  applyMaterial(wireframe, *burst.wire);
  scene.rootNode->addChild(burst.wire);

  auto plane = SceneShapes::plane(1, 1);
  plane->setFirstMaterial(glow_);
  burst.flash = SceneNode::make(plane);
  burst.flash->name = QStringLiteral("fallFlash");
  burst.flash->billboard = true;
  scene.rootNode->addChild(burst.flash);
  burst.edge = SceneNode::make(plane);
  burst.edge->name = QStringLiteral("fallEdgeFlash");
  burst.edge->renderingOrder = 100;
  camera.addChild(burst.edge);

  // The shards take the buggy's paint where it has one.
  auto shardMaterial = std::make_shared<SceneMaterial>();
  shardMaterial->diffuse = RallyArt::systemColor(RallyArt::SystemColor::orange);
  if (!buggy.children().empty() && buggy.children().front()->geometry) {
    if (const auto paint = buggy.children().front()->geometry->firstMaterial()) {
      shardMaterial->diffuse = paint->diffuse;
      shardMaterial->diffuseImage = paint->diffuseImage;
    }
  }
  auto pyramid = SceneShapes::pyramid(0.4, 0.5, 0.3);
  pyramid->setFirstMaterial(shardMaterial);
  for (int n = 0; n < shardCount; ++n) {
    auto shard = SceneNode::make(pyramid);
    shard->name = QStringLiteral("fallShard");
    scene.rootNode->addChild(shard);
    burst.shards.push_back(shard);
  }
  return burst;
}

void RallyFallRenderer::update(const RallyEngine& engine, const std::vector<RallyBody>& bodies,
                               const std::vector<std::shared_ptr<SceneNode>>& nodes, Scene& scene, SceneNode& camera,
                               int player, double time, double aspect) {
  const auto drop = [&](int i) {
    if (const auto found = bursts_.find(i); found != bursts_.end()) {
      found->second.remove();
      bursts_.erase(found);
    }
  };
  const std::size_t count = std::min(bodies.size(), nodes.size());
  for (std::size_t index = 0; index < count; ++index) {
    const int i = int(index);
    const RallyBody& body = bodies[index];
    SceneNode& node = *nodes[index];
    // Back on course, or fallen with no record to play: any burst goes, and the opacity a fade
    // left behind is restored.
    if (!body.fall || !body.fallen) {
      drop(i);
      node.opacity = 1;
      node.hidden = body.fallen;
      continue;
    }
    const RallyFall& fall = *body.fall;
    const double age = std::max(time - fall.time, 0.0);
    if (age >= burstLength) {
      drop(i);
      node.hidden = true;
      continue;
    }
    auto found = bursts_.find(i);
    // Another fall by the same buggy has a different record and gets fresh nodes, even while the
    // old burst still plays.
    if (found == bursts_.end() || !(found->second.record == fall)) {
      drop(i);
      found = bursts_.emplace(i, makeBurst(fall, node, scene, camera)).first;
    }
    const Burst& burst = found->second;

    const Vec3 edge = fallEdgePoint(fall, engine);
    const double u = std::min(age / glideLength, 1.0);
    // Smoothstep eases the glide at both ends: u = 0.25 gives s = 0.156 and u = 0.5 gives 0.5. The
    // buggy fades by the same s, while the wireframe is solid by the halfway point.
    const double s = u * u * (3 - 2 * u);
    const QVector3D glide = singlePrecision(fall.position + (edge - fall.position) * s);
    node.hidden = age >= glideLength;
    node.opacity = 1 - s;
    node.position = glide;
    burst.wire->position = glide;
    burst.wire->setOrientation(QQuaternion(float(fall.rotation.w), float(fall.rotation.x), float(fall.rotation.y),
                                           float(fall.rotation.z)));
    burst.wire->opacity = age < glideLength ? std::min(2 * u, 1.0) : 0.0;

    // Negative during the glide, which keeps the flash and shards unseen. At age 0.85 it is 0.2,
    // giving strength 0.5 and a flash scale of 10.6.
    const double a = age - glideLength;
    const double strength = a >= 0 ? std::max(1 - a / 0.4, 0.0) : 0.0;
    burst.flash->position = singlePrecision(edge);
    const float grown = float(5 + 28 * std::max(a, 0.0));
    burst.flash->scale = {grown, grown, grown};
    burst.flash->opacity = strength;
    for (int n = 0; n < shardCount; ++n) {
      SceneNode& shard = *burst.shards[std::size_t(n)];
      shard.hidden = a < 0;
      shard.position = singlePrecision(fallShardPosition(fall, n, age, edge));
      shard.setEulerAngles({float(a * (2 + n % 3)), float(3 * a), float(n)});
      // Reaches 0 at a = 1.45, which is burstLength less glideLength, so the three have to change
      // together.
      shard.opacity = std::max(1 - std::max(a, 0.0) / 1.45, 0.0);
    }

    // Towards the spot from the view's edge, while it is off screen.
    const QVector3D c = camera.worldTransform().inverted().map(singlePrecision(edge));
    const double fov = camera.camera ? camera.camera->fieldOfView : 58;
    // Tangent of half the view angle: 58 degrees gives tan(29 degrees) = 0.554. Dividing by depth
    // * k puts the view's edges at -1 and 1.
    const double k = std::tan(fov * pi / 360);
    // A spot behind the camera takes this smallest depth, which inflates nx and ny until the
    // clamps below pin the flash to the border.
    const double depth = std::max(-double(c.z()), 0.1);
    const double wide = std::max(aspect, 0.2);
    const double nx = c.x() / (wide * depth * k), ny = c.y() / (depth * k);
    const RallyBody& local = bodies.at(std::size_t(std::clamp(player, 0, int(bodies.size()) - 1)));
    const bool far = local.position.z - fall.position.z > 25 || length(local.position - edge) >= 240;
    const bool onScreen = c.z() <= 0 && std::max(std::abs(nx), std::abs(ny)) <= 0.8;
    burst.edge->opacity = far || onScreen ? 0.0 : 0.7 * strength;
    // At 6 units ahead the view reaches 6 * k above its middle and wide times that sideways. With
    // aspect 1.78 and nx past 0.9, x is 0.9 * 6 * 0.554 * 1.78, about 5.3.
    burst.edge->position = {float(std::clamp(nx, -0.9, 0.9) * 6 * k * wide), float(std::clamp(ny, -0.8, 0.8) * 6 * k),
                            -6};
    burst.edge->scale = {0.9f, 0.9f, 0.9f};
  }
}

}  // namespace Orvanta::Rally
