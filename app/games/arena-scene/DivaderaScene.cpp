/*
 * Turns the state of a match into a tree of drawable nodes. The constructor makes what lasts as
 * long as the scene, and update() then copies positions, visibility, opacity and colour from the
 * engine onto the nodes. Each update first brings scenery and figures in line with the stage and
 * roster, because the loops after that pair actors_ with engine.fighters by index. The framing is
 * moved next to last, since both the effects and the final camera placement read it.
 */
#include "app/games/arena-scene/DivaderaScene.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <numbers>

#include "app/games/arena-scene/DivaderaSceneParts.h"
#include "app/games/arena-scene/DivaderaStageArt.h"
#include "app/games/arena-engine/DivaderaPose.h"
#include "app/platform/scene/SceneShapes.h"

namespace Orvanta::Arena {
namespace {

std::uint32_t itemColor(DivaderaItemKind kind) {
  switch (kind) {
    case DivaderaItemKind::star: return 0xFFE19A;
    case DivaderaItemKind::heart: return 0xFF8FA9;
    case DivaderaItemKind::hammer: return 0xBCA9FF;
  }
  return 0xFFE19A;
}

std::shared_ptr<SceneLight> light(SceneLightType type, std::uint32_t rgb, double intensity) {
  auto made = std::make_shared<SceneLight>();
  made->type = type;
  made->color = arenaColor(rgb);
  made->intensity = intensity;
  return made;
}

}  // namespace

std::uint32_t heroGlow(DivaderaHero hero) {
  switch (hero) {
    case DivaderaHero::fox: return 0xFFAD54;
    case DivaderaHero::moth: return 0xA6DFFF;
    case DivaderaHero::robot: return 0x63FFDB;
    case DivaderaHero::golem: return 0xD0EE85;
  }
  return 0xFFFFFF;
}

std::shared_ptr<SceneNode> DivaderaScene::node(std::shared_ptr<SceneGeometry> geometry) {
  // Counts the nodes made through here; the effects' tree is made by DivaderaEffects, so update()
  // adds its size separately.
  ++builtNodes_;
  return SceneNode::make(std::move(geometry));
}

DivaderaScene::DivaderaScene()
    : scene_(std::make_shared<Scene>()), glowImage_(makeGlowImage()), shadowImage_(makeShadowImage()) {
  camera_ = node();
  camera_->name = QStringLiteral("camera");
  camera_->camera = std::make_shared<SceneCamera>();
  camera_->camera->fieldOfView = 50;
  camera_->camera->zNear = 0.1;
  camera_->camera->zFar = 180;
  camera_->camera->wantsHDR = true;
  camera_->camera->bloomIntensity = 0.22;
  // A threshold above 1 is out of reach for colours clamped to 0..1, so it belongs together with
  // wantsHDR.
  camera_->camera->bloomThreshold = 1.1;
  camera_->camera->bloomBlurRadius = 4;
  scene_->rootNode->addChild(camera_);
  const struct {
    SceneLightType type;
    std::uint32_t rgb;
    double intensity;
    QVector3D euler;
  } lights[] = {{SceneLightType::ambient, 0x869DCE, 360, {}},
                {SceneLightType::directional, 0xFFF0CF, 1100, {-0.7f, -0.6f, 0}},
                {SceneLightType::directional, 0x72B9F4, 720, {0.2f, 2.7f, 0}}};
  for (const auto& l : lights) {
    auto lamp = node();
    lamp->light = light(l.type, l.rgb, l.intensity);
    lamp->setEulerAngles(l.euler);
    scene_->rootNode->addChild(lamp);
  }
  for (auto& item : items_) {
    // Each slot gets a geometry and material of its own, because update() recolours the material
    // in place; a shared one would tint all items alike.
    auto geometry = makeOctahedron(0.45f);
    geometry->materials = {makeSurfaceMaterial(0xFFE19A, 0.3)};
    item = node(geometry);
    auto ringGeometry = SceneShapes::torus(0.65, 0.025, 32, 6);
    ringGeometry->materials = {makeSurfaceMaterial(0xFFF0C7, 0.2)};
    auto ring = node(ringGeometry);
    ring->setEulerAngles({float(std::numbers::pi / 2), 0, 0});
    // As a child, the ring follows the item's position, spin and hidden state, so update() never
    // touches it.
    item->addChild(ring);
    item->hidden = true;
    scene_->rootNode->addChild(item);
  }
}

void DivaderaScene::update(const DivaderaEngine& engine, bool running, bool reduceMotion, double finishedFor,
                           double aspect) {
  // The scene's nodes have no lock: one thread owns them.
  assert(std::this_thread::get_id() == owner_);
  if (scenery_.stage != engine.stage) {
    buildStage(*scene_, scenery_, engine.stage, glowImage_);
    joinFixedPieces(scenery_);
  }

  bool sameRoster = actors_.size() == engine.fighters.size();
  // Order counts as well as membership: fox, moth turning into moth, fox rebuilds both, since a
  // rig is built for one hero at one index. The size test comes first and keeps i within
  // engine.fighters.
  for (std::size_t i = 0; sameRoster && i < actors_.size(); ++i) sameRoster = actors_[i].hero == engine.fighters[i].hero;
  if (!sameRoster) {
    for (auto& rig : actors_) {
      rig.root->removeFromParent();
      // The shadow hangs under the scene's root, not under the figure, so removing the figure
      // alone would leave it on the stage.
      rig.shadow->removeFromParent();
    }
    actors_.clear();
    for (std::size_t i = 0; i < engine.fighters.size(); ++i)
      actors_.push_back(makeRig(engine.fighters[i].hero, int(i)));
  }

  // Adding finishedFor keeps the motion going after the match even when engine.elapsed stands
  // still.
  const double t = engine.elapsed + finishedFor;
  const double s18 = std::sin(18 * t), s9 = std::sin(9 * t);
  for (std::size_t i = 0; i < actors_.size(); ++i) {
    Rig& rig = actors_[i];
    const DivaderaFighter& f = engine.fighters[i];
    rig.root->hidden = f.respawn > 0 || f.stocks < 1;
    // Set before the early continue, as the shadow does not inherit the figure's hidden state.
    rig.shadow->hidden = rig.root->hidden;
    if (rig.root->hidden) continue;
    rig.root->position = QVector3D(float(f.x), float(f.y), 0);
    pose(rig, f, t, int(i), reduceMotion);
    // The robot's fist flies as a projectile: the hand goes with it.
    const bool damaging =
        f.attack > 0 && DivaderaMoveSpec::lookup(f.move, f.attackAir, f.hero).damage > 0;
    // The owner test keeps another robot's fist from hiding this hand. A damaging move shows the
    // hand even while the fist is still in flight.
    rig.right.tip->hidden = f.hero == DivaderaHero::robot && !damaging &&
                            std::ranges::any_of(engine.projectiles, [&](const DivaderaProjectile& p) {
                              return p.kind == DivaderaShot::fist && p.owner == int(i);
                            });
    rig.shield->hidden = !f.shielding;
    // Shrinks the bubble with the shield left: 100 gives scale 1, 50 gives 0.825 and 0 gives 0.65.
    const float bubble = float(f.shield / 100 * 0.35 + 0.65);
    rig.shield->scale = {bubble, bubble, bubble};
    const bool flicker = f.invincible > 0 && !reduceMotion;
    rig.ring->opacity = flicker ? 0.45 + 0.3 * s18 : 0.45;
    // Taking the absolute value halves the period of s9, so the figure pulses in step with the
    // ring's 18 radians a second, between 0.6 and 1.
    rig.root->opacity = flicker ? 0.6 + 0.4 * std::fabs(s9) : 1;
    const double speed = std::hypot(f.vx, f.vy);
    // Speed alone is not enough: a fast run shows no wake unless the fighter is also stunned,
    // fast-falling, rolling or in an active side special.
    rig.wake->hidden = reduceMotion || speed < 11 ||
                       !(f.stun > 0 || f.fastFalling || f.roll > 0 ||
                         (f.move == DivaderaMove::sideSpecial && attackIsActive(f)));
    if (!rig.wake->hidden) {
      for (std::size_t k = 0; k < rig.wake->children().size(); ++k) {
        // Streaks trail against the velocity. At vx = 20 and vy = 0 the first sits 0.56 behind and
        // the second 1.12, each stretched to 1.36.
        const double d = 0.028 * double(k + 1);
        auto& streak = *rig.wake->children()[k];
        streak.position = QVector3D(float(-f.vx * d), float(0.9 - f.vy * d), 0.12f);
        streak.scale = QVector3D(float(1 + 0.018 * speed), 1, 1);
      }
    }
    std::optional<double> ground;
    for (const auto& p : platforms(engine.stage)) {
      // Keeps the highest platform at or below the fighter. With tops at 0 and 3, y = 4 picks 3
      // and y = 2 picks 0; the 0.1 slack still counts y = 2.95 as on the upper one. Over a gap
      // nothing is found and the shadow hides.
      if (std::fabs(f.x - p.x) < p.width / 2 && f.y >= p.y - 0.1) ground = std::max(ground.value_or(p.y), p.y);
    }
    rig.shadow->hidden = !ground;
    if (ground) {
      rig.shadow->position = QVector3D(float(f.x), float(*ground + 0.026), 0);
      // Fades by 0.04 per unit of height, from 0.42 on the ground to the floor of 0.06 at 9 units
      // up.
      rig.shadow->opacity = std::max(0.06, 0.42 - 0.04 * (f.y - *ground));
    }
  }

  for (auto& raised : scenery_.platforms) {
    const auto& p = raised.platform;
    // Fades a platform that could cover a fighter below it. For one at y = 5 that means fighters
    // with y between 0.8 and 5, up to 0.5 past either edge.
    const bool under = std::ranges::any_of(engine.fighters, [&](const DivaderaFighter& f) {
      return f.stocks >= 1 && f.respawn <= 0 && std::fabs(f.x - p.x) < p.width / 2 + 0.5 && f.y < p.y &&
             p.y - 2.2 < f.y + 2;
    });
    raised.node->opacity = under ? 0.22 : 1;
  }

  for (std::size_t k = 0; k < items_.size(); ++k) {
    auto& item = *items_[k];
    item.hidden = k >= engine.items.size();
    if (item.hidden) continue;
    const auto& record = engine.items[k];
    // The id shifts the phase, so items do not bob in unison.
    item.position = QVector3D(float(record.x), float(record.y + 0.13 * std::sin(3 * t + double(record.id))), 0);
    item.setEulerAngles({0, float(1.4 * t), 0});
    // Set each frame because slot k may hold a different item once the engine's list changes.
    if (item.geometry && !item.geometry->materials.empty())
      item.geometry->materials.front()->diffuse = arenaColor(itemColor(record.kind));
  }

  for (std::size_t k = 0; k < scenery_.decorations.size(); ++k) {
    auto& decoration = *scenery_.decorations[k];
    if (engine.stage == DivaderaStage::foundry) {
      decoration.setEulerAngles({0, 0, reduceMotion ? 0.0f : float(0.07 * t)});
    } else {
      // Pulses between 0.15 and 0.75, each decoration one radian ahead of the one before; reduced
      // motion holds 0.65.
      decoration.opacity = reduceMotion ? 0.65 : 0.45 + 0.3 * std::sin(1.5 * t + double(k));
    }
  }
  for (std::size_t k = 0; k < scenery_.drifters.size(); ++k) {
    auto& drifter = scenery_.drifters[k];
    // Starts from the stored origin rather than the last position, so the sway cannot build up
    // into a lasting shift.
    QVector3D at = drifter.origin;
    double roll = 0;
    if (!reduceMotion) {
      const double p = 0.55 * t + 2.4 * double(k);
      at += QVector3D(float(0.65 * std::sin(p)), float(0.3 * std::sin(0.7 * p)), 0);
      roll = 0.15 * std::sin(p);
    }
    drifter.node->position = at;
    drifter.node->setEulerAngles({0, 0, float(roll)});
  }

  framing_.follow(engine.fighters, running && !reduceMotion, aspect);
  if (!effects_) {
    effects_ = std::make_unique<DivaderaEffects>(*scene_);
    // A lambda cannot name itself, so it is passed in as self. The root counts too: a root with
    // two leaves gives 3.
    const auto count = [](const SceneNode& n, auto& self) -> std::size_t {
      std::size_t total = 1;
      for (const auto& child : n.children()) total += self(*child, self);
      return total;
    };
    builtNodes_ += count(*effects_->root(), count);
  }
  effects_->update(finishedFor, framing_.x, framing_.y, framing_.distance, aspect, engine, reduceMotion);
  placeCamera(*camera_, framing_, cameraShake(engine.effects, finishedFor, running, reduceMotion), t);
}

}  // namespace Orvanta::Arena
