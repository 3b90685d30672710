/*
 * Draws the engine's effects and projectiles by reshaping node groups that the constructor builds
 * once. update() is the entry point: it stores the visible range, hands each live record to the
 * next free group of its pool, and calls shapeSpark, shapeBlast or shapeShot to set that group's
 * transforms, colours and opacities. The shape methods address children by position, so the order
 * of the addChild calls in the constructor and the indices used there must change together. A
 * group keeps no memory of the record it showed before, so each shape method has to set whatever
 * an earlier record could have left different.
 */
#include "app/games/arena-scene/DivaderaEffects.h"

#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/games/arena-scene/DivaderaScene.h"
#include "app/games/arena-scene/DivaderaSceneParts.h"
#include "app/platform/scene/SceneShapes.h"

namespace Orvanta::Arena {
namespace {


constexpr std::uint32_t white = 0xFFFFFF;

// size multiplies the effect's power, ringSquash scales the ring node's own y, flash is the
// opacity of the white centre sprite, and flat keeps the rays low and above the effect's position.
struct SparkLook {
  double size, ringSquash, flash;
  bool flat;
};

// A knockout never gets here from update(), which sends it to the blast pool; the kinds that break
// share the plain look at the end.
SparkLook sparkLook(DivaderaEffectKind kind) {
  switch (kind) {
    case DivaderaEffectKind::hit:
    case DivaderaEffectKind::counter: return {1, 1, 1, false};
    case DivaderaEffectKind::jump: return {0.55, 0.18, 0.35, false};
    case DivaderaEffectKind::cast: return {0.7, 1, 0.35, false};
    case DivaderaEffectKind::impact: return {1, 0.18, 0.35, false};
    case DivaderaEffectKind::landing:
    case DivaderaEffectKind::dash: return {0.65, 0.18, 0.35, true};
    case DivaderaEffectKind::pickup:
    case DivaderaEffectKind::shield:
    case DivaderaEffectKind::knockout: break;
  }
  return {1, 1, 0.35, false};
}

void uniform(SceneNode& node, double s) { node.scale = QVector3D(float(s), float(s), float(s)); }

// An index outside the fighter list, negative ones included, gives white instead of reading past
// the end. The sign is tested before the cast, which would turn -1 into a huge number.
std::uint32_t fighterGlow(const DivaderaEngine& engine, int index) {
  return index >= 0 && std::size_t(index) < engine.fighters.size() ? heroGlow(engine.fighters[std::size_t(index)].hero)
                                                                    : white;
}

// Changes the shape it is given, so each call needs a shape of its own.
std::shared_ptr<SceneNode> solid(std::shared_ptr<SceneGeometry> shape, std::uint32_t rgb) {
  auto material = std::make_shared<SceneMaterial>();
  material->lightingModel = SceneLightingModel::blinn;
  material->diffuse = arenaColor(rgb);
  material->specular = QColor::fromRgbF(0.15f, 0.15f, 0.15f, 1);
  material->shininess = 0.2;
  shape->joinElements();
  shape->materials = {material};
  return SceneNode::make(std::move(shape));
}

}  // namespace

QImage makeGlowDisc() {
  QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
  // QImage leaves its pixels uninitialised, so they are cleared before painting.
  image.fill(Qt::transparent);
  QPainter painter(&image);
  // The radius reaches the middle of each edge; beyond it the gradient holds its last, clear
  // colour, so the square's corners stay invisible.
  QRadialGradient fade(QPointF(16, 16), 16);
  fade.setColorAt(0, Qt::white);
  fade.setColorAt(1, QColor(255, 255, 255, 0));
  painter.fillRect(image.rect(), fade);
  return image;
}

std::shared_ptr<SceneNode> DivaderaEffects::sprite(double size) const {
  auto shape = SceneShapes::plane(size, size);
  auto material = makeGlowMaterial(white);
  // All sprites show the same picture, which the constructor's initialiser list makes before its
  // body calls this.
  material->diffuseImage = disc_;
  shape->materials = {material};
  return SceneNode::make(std::move(shape));
}

std::shared_ptr<SceneNode> DivaderaEffects::ring(double ringRadius, double pipeRadius) const {
  auto shape = SceneShapes::torus(ringRadius, pipeRadius, 40, 4);
  shape->materials = {makeGlowMaterial(white)};
  auto node = SceneNode::make(std::move(shape));
  // The torus lies flat, as the ring under a fighter does; a quarter turn about x stands it up to
  // face the camera on the z axis.
  node->setEulerAngles({float(std::numbers::pi / 2), 0, 0});
  return node;
}

std::shared_ptr<SceneNode> DivaderaEffects::ray() const {
  // A thin spike along its own y axis, which is why the shape methods turn it by the wanted angle
  // less a quarter turn.
  auto shape = SceneShapes::cone(0, 0.075, 1, 3);
  shape->joinElements();
  shape->materials = {makeGlowMaterial(white)};
  return SceneNode::make(std::move(shape));
}

DivaderaEffects::DivaderaEffects(Scene& scene) : root_(SceneNode::make()), disc_(makeGlowDisc()) {
  root_->name = QStringLiteral("combatEffects");
  scene.rootNode->addChild(root_);
  // Fills a new group, hides it, and stores it both in the pool and under the root.
  const auto group = [&](std::vector<std::shared_ptr<SceneNode>>& pool, auto&& fill) {
    auto made = SceneNode::make();
    fill(*made);
    made->hidden = true;
    pool.push_back(made);
    root_->addChild(made);
  };
  for (std::size_t i = 0; i < sparkGroups; ++i) {
    // Children: 0 halo, 1 ring, 2 flash, 3 to 10 rays.
    group(sparks_, [&](SceneNode& g) {
      g.addChild(sprite(2.4));
      g.addChild(ring(0.5, 0.035));
      g.addChild(sprite(0.75));
      for (int j = 0; j < 8; ++j) g.addChild(ray());
    });
  }
  for (std::size_t i = 0; i < blastGroups; ++i) {
    // Children: 0 coloured glow, 1 white flash, 2 and 3 rings, 4 to 19 rays.
    group(blasts_, [&](SceneNode& g) {
      g.name = QStringLiteral("knockoutBurst") + QString::number(i);
      g.addChild(sprite(12));
      g.addChild(sprite(3.6));
      g.addChild(ring(1.0, 0.07));
      g.addChild(ring(1.0, 0.025));
      for (int j = 0; j < 16; ++j) g.addChild(ray());
    });
  }
  for (std::size_t i = 0; i < shotGroups; ++i) {
    // Children: 0 halo, 1 ring, 2 core, 3 boulder, 4 block, 5 to 7 rays.
    group(shots_, [&](SceneNode& g) {
      g.addChild(sprite(1.8));
      g.addChild(ring(0.35, 0.035));
      g.addChild(sprite(0.6));
      g.addChild(solid(makeOctahedron(0.5f), 0x728C87));
      g.addChild(solid(SceneShapes::box(0.65, 0.52, 0.45, 0.12, 2), 0xABCBD8));
      for (int j = 0; j < 3; ++j) g.addChild(ray());
    });
  }
}

// Remembers the last colour for each node's address and returns early when it is unchanged. A
// multiply colour written to the material elsewhere would go unnoticed here, so tinting of pooled
// nodes has to go through this method.
void DivaderaEffects::tint(SceneNode& node, std::uint32_t rgb) {
  const auto known = tintValues_.find(&node);
  if (known != tintValues_.end() && known->second == rgb) return;
  tintValues_[&node] = rgb;
  auto ink = inks_.find(rgb);
  if (ink == inks_.end()) ink = inks_.emplace(rgb, arenaColor(rgb)).first;
  if (node.geometry && node.geometry->firstMaterial()) node.geometry->firstMaterial()->multiply = ink->second;
}

void DivaderaEffects::update(double finishedFor, double x, double y, double distance, double aspect,
                             const DivaderaEngine& engine, bool reduceMotion) {
  // Half the visible height at this distance, cut to 80% so that a blast held at the border still
  // shows well inside the view. Distance 20 at aspect 1.6 gives h = 7.46 and w = 11.94. The factor
  // has to match the lens constant in the camera code.
  const double h = distance * 0.46630765815499864 * 0.8, w = h * std::max(aspect, 0.4);
  left_ = x - w;
  right_ = x + w;
  bottom_ = y - h;
  top_ = y + h;
  std::size_t sparkCount = 0, blastCount = 0;
  for (const auto& effect : engine.effects) {
    // finishedFor is taken off the remaining life here, so effects go on fading after the match
    // has ended.
    if (!(finishedFor < effect.life)) continue;
    // With duration 0.5, life 0.2 and finishedFor 0.1, p is 1 - 0.1 / 0.5 = 0.8. A duration of
    // zero counts as complete, which avoids the division.
    const double p =
        effect.duration > 0 ? std::clamp(1 - (effect.life - finishedFor) / effect.duration, 0.0, 1.0) : 1.0;
    const std::uint32_t colour = fighterGlow(engine, effect.player);
    if (effect.kind == DivaderaEffectKind::knockout) {
      // When a pool is full, later records are not drawn: a fifth live knockout is skipped, and so
      // is a 33rd spark.
      if (blastCount < blasts_.size()) shapeBlast(*blasts_[blastCount++], effect, p, colour, reduceMotion, x, y);
    } else if (sparkCount < sparks_.size()) {
      shapeSpark(*sparks_[sparkCount++], effect, p, colour, reduceMotion);
    }
  }
  for (std::size_t k = sparkCount; k < sparks_.size(); ++k)
    if (!sparks_[k]->hidden) sparks_[k]->hidden = true;
  for (std::size_t k = blastCount; k < blasts_.size(); ++k)
    if (!blasts_[k]->hidden) blasts_[k]->hidden = true;
  // Group n shows projectile n of the list. When an earlier projectile goes away the later ones
  // move down a group, so a group can change its kind from one frame to the next.
  for (std::size_t n = 0; n < shots_.size(); ++n) {
    auto& group = *shots_[n];
    // Projectiles disappear as soon as the match has finished, while the effects above play out.
    group.hidden = finishedFor > 0 || n >= engine.projectiles.size();
    if (!group.hidden) shapeShot(group, engine.projectiles[n], fighterGlow(engine, engine.projectiles[n].owner));
  }
}

void DivaderaEffects::shapeSpark(SceneNode& group, const DivaderaEffect& effect, double p, std::uint32_t colour,
                                 bool reduceMotion) {
  const SparkLook look = sparkLook(effect.kind);
  const double k = effect.power * look.size;
  const auto& parts = group.children();
  group.hidden = false;
  group.position = QVector3D(float(effect.x), float(effect.y), 0.9f);
  group.setEulerAngles({0, 0, float(effect.angle)});
  group.opacity = std::pow(1 - p, 1.2) * (reduceMotion ? 0.5 : 1);
  tint(*parts[0], colour);
  uniform(*parts[0], (p + 0.3) * k);
  parts[0]->opacity = 0.6;
  tint(*parts[1], colour);
  // Grows from 0.3 k to 3.3 k over the effect's life.
  uniform(*parts[1], (3 * p + 0.3) * k);
  parts[1]->scale.setY(parts[1]->scale.y() * float(look.ringSquash));
  // The flash is gone after a third of the life; the floor of 0.01 keeps the scale from reaching
  // zero and then turning negative.
  uniform(*parts[2], std::max((1 - 3 * p) * k, 0.01));
  parts[2]->opacity = look.flash;
  for (int j = 0; j < 8; ++j) {
    auto& ray = *parts[std::size_t(3 + j)];
    tint(ray, j % 3 == 0 ? white : colour);
    const double a = j * std::numbers::pi / 4, d = (2.3 * p + 0.15) * k;
    // Eight rays an eighth of a turn apart move outward with p. For a flat look the height is a
    // fifth and never negative, so the ray pointing straight down at j = 6 sits at +0.2 d instead
    // of -d.
    ray.position = QVector3D(float(d * std::cos(a)), float(look.flat ? 0.2 * d * std::fabs(std::sin(a)) : d * std::sin(a)), 0);
    ray.setEulerAngles({0, 0, float(a - std::numbers::pi / 2)});
    ray.scale = QVector3D(0.65f, float((1 - p) * k * (j % 2 == 0 ? 0.8 : 1.6)), 1);
  }
}

// Relies on the ranges update() has stored for this frame, and draws the burst inside them.
void DivaderaEffects::shapeBlast(SceneNode& group, const DivaderaEffect& effect, double p, std::uint32_t colour,
                                 bool reduceMotion, double, double) {
  const double f = std::pow(1 - p, 1.4);
  const auto& parts = group.children();
  group.hidden = false;
  // A knockout usually happens beyond the view, so its burst is held at the border: x = 30 with a
  // right limit of 11.94 is drawn at 11.94.
  group.position = QVector3D(float(std::clamp(effect.x, left_, right_)), float(std::clamp(effect.y, bottom_, top_)), 1);
  group.opacity = reduceMotion ? 0.48 : 1;
  tint(*parts[0], colour);
  uniform(*parts[0], 1.5 * p + 0.35);
  parts[0]->opacity = 0.8 * f;
  uniform(*parts[1], std::max(1 - 1.8 * p, 0.05));
  parts[1]->opacity = f;
  tint(*parts[2], colour);
  uniform(*parts[2], 8 * p + 0.5);
  parts[2]->opacity = f;
  tint(*parts[3], white);
  uniform(*parts[3], 11 * p + 0.5);
  parts[3]->opacity = f;
  for (int j = 0; j < 16; ++j) {
    auto& ray = *parts[std::size_t(4 + j)];
    tint(ray, j % 3 == 2 ? white : colour);
    // The id turns the whole star, so bursts with neighbouring ids look different while one burst
    // keeps its angle from frame to frame. The double remainder keeps negative ids in range: -1
    // becomes 8, a turn of 0.8.
    const double a = double(((effect.id % 9) + 9) % 9) * 0.1 + j * std::numbers::pi / 8, d = 8 * p + 0.7;
    ray.position = QVector3D(float(d * std::cos(a)), float(d * std::sin(a)), 0);
    ray.setEulerAngles({0, 0, float(a - std::numbers::pi / 2)});
    // Ray lengths repeat 2, 3, 4, 5 around the circle and shrink to zero at p = 1.
    ray.scale = QVector3D(1.2f, float(std::sqrt(1 - p) * (2 + j % 4) * (reduceMotion ? 0.6 : 1)), 1);
    ray.opacity = f;
  }
}

// Sets a common look first and then lets the switch change what is special to the kind.
void DivaderaEffects::shapeShot(SceneNode& group, const DivaderaProjectile& shot, std::uint32_t colour) {
  const auto& parts = group.children();
  auto& halo = *parts[0];
  auto& ring = *parts[1];
  auto& core = *parts[2];
  auto& boulder = *parts[3];
  auto& block = *parts[4];
  const double age = shot.age;
  group.position = QVector3D(float(shot.x), float(shot.y), 0.3f);
  // Points the group's x axis along the flight; a shot at rest gets angle 0.
  group.setEulerAngles({0, 0, float(std::atan2(shot.vy, shot.vx))});
  uniform(group, 1);
  // Clears what the group's previous shot left behind, such as a hidden core or a stretched block.
  // Rotation is not reset here; the parts that turn get theirs explicitly below.
  for (const auto& part : parts) {
    part->hidden = false;
    part->opacity = 1;
    uniform(*part, 1);
    part->position = {};
  }
  tint(halo, colour);
  tint(ring, colour);
  halo.opacity = 0.6;
  ring.setEulerAngles({float(std::numbers::pi / 2), 0, float(6 * age)});
  boulder.hidden = shot.kind != DivaderaShot::boulder;
  boulder.setEulerAngles({float(4 * age), float(3 * age), 0});
  block.hidden = shot.kind != DivaderaShot::fist && shot.kind != DivaderaShot::mine;
  block.setEulerAngles({});
  for (int j = 0; j < 3; ++j) {
    auto& ray = *parts[std::size_t(5 + j)];
    tint(ray, colour);
    // The three rays trail behind the shot at -0.3, -0.6 and -0.9, each shorter than the one
    // before.
    ray.position = QVector3D(float(-0.3 * (j + 1)), 0, 0);
    ray.setEulerAngles({0, 0, float(std::numbers::pi / 2)});
    ray.scale = QVector3D(float(1.3 - 0.3 * j), 0.8f, 1);
    ray.opacity = 0.6;
  }
  // Changes only the y angle, so the ring's quarter turn and its spin about z survive.
  const auto setY = [](SceneNode& n, float angle) {
    const QVector3D e = n.eulerAngles();
    n.setEulerAngles({e.x(), angle, e.z()});
  };
  switch (shot.kind) {
    case DivaderaShot::star: setY(ring, float(8 * age)); break;
    case DivaderaShot::foxfire:
      group.scale = {0.8f, 0.7f, 0.7f};
      ring.hidden = true;
      break;
    case DivaderaShot::moon:
      uniform(ring, 1.5);
      setY(ring, float(0.5 * std::sin(5 * age)));
      break;
    case DivaderaShot::pulse: group.scale = {1.7f, 0.55f, 0.55f}; break;
    case DivaderaShot::fist: block.setEulerAngles({float(9 * age), 0, 0}); break;
    case DivaderaShot::mine: {
      // A mine stays level whatever its velocity, so the turn along the flight is undone.
      group.setEulerAngles({});
      block.scale = {1.2f, 0.5f, 1};
      // Faint for the first 0.4, then pulsing between 0.35 and 0.75.
      halo.opacity = age < 0.4 ? 0.15 : 0.55 + 0.2 * std::sin(9 * age);
      const QVector3D e = ring.eulerAngles();
      // Drops the quarter turn about x, which lays the ring flat.
      ring.setEulerAngles({0, e.y(), e.z()});
      break;
    }
    case DivaderaShot::boulder:
      uniform(boulder, 1.5);
      uniform(halo, 1.6);
      break;
    case DivaderaShot::root:
    case DivaderaShot::shockwave:
      // Three upright spikes at x = -0.4, 0 and 0.4, level whatever the velocity; their heights
      // waver between 0.9 and 1.5 out of step with each other.
      group.setEulerAngles({});
      ring.hidden = true;
      core.hidden = true;
      for (int j = 0; j < 3; ++j) {
        auto& ray = *parts[std::size_t(5 + j)];
        ray.position = QVector3D(float((j - 1) * 0.4), -0.1f, 0);
        ray.setEulerAngles({});
        ray.scale = QVector3D(3, float(1.2 + 0.3 * std::sin(16 * age + 5 + j)), 3);
      }
      break;
    case DivaderaShot::vortex:
      group.setEulerAngles({});
      uniform(halo, 3.1);
      uniform(ring, 4 + 0.3 * std::sin(4 * age));
      ring.setEulerAngles({float(std::numbers::pi / 2), 0, float(3 * age)});
      for (int j = 0; j < 3; ++j) {
        auto& ray = *parts[std::size_t(5 + j)];
        // Phases of 2.1 are close to a third of a full turn, so the three rays stay evenly spread
        // as they circle at radius 1.4.
        const double b = 6 * age + 2.1 * (5 + j);
        ray.position = QVector3D(float(1.4 * std::cos(b)), float(1.4 * std::sin(b)), 0);
        ray.setEulerAngles({0, 0, float(b)});
      }
      break;
  }
}

}  // namespace Orvanta::Arena
