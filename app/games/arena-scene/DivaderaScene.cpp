#include "app/games/arena-scene/DivaderaScene.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/games/arena-scene/DivaderaSceneParts.h"
#include "app/games/arena-scene/DivaderaStageArt.h"
#include "app/games/arena-engine/DivaderaPose.h"
#include "app/platform/scene/SceneShapes.h"

namespace Orvanta::Arena {
namespace {

// The body's segments, from one pose point to another.
using PoseEnd = DivaderaPoint DivaderaPose::*;
struct Bone {
  PoseEnd from, to;
  float radius;
};
constexpr std::array bones{
    Bone{&DivaderaPose::leftShoulder, &DivaderaPose::leftElbow, 0.11f},
    Bone{&DivaderaPose::leftElbow, &DivaderaPose::leftHand, 0.09f},
    Bone{&DivaderaPose::rightShoulder, &DivaderaPose::rightElbow, 0.11f},
    Bone{&DivaderaPose::rightElbow, &DivaderaPose::rightHand, 0.09f},
    Bone{&DivaderaPose::leftHip, &DivaderaPose::leftKnee, 0.13f},
    Bone{&DivaderaPose::leftKnee, &DivaderaPose::leftFoot, 0.11f},
    Bone{&DivaderaPose::rightHip, &DivaderaPose::rightKnee, 0.13f},
    Bone{&DivaderaPose::rightKnee, &DivaderaPose::rightFoot, 0.11f},
    Bone{&DivaderaPose::leftShoulder, &DivaderaPose::leftHip, 0.2f},
    Bone{&DivaderaPose::rightShoulder, &DivaderaPose::rightHip, 0.2f},
    Bone{&DivaderaPose::tailBase, &DivaderaPose::tailTip, 0.08f},
    Bone{&DivaderaPose::leftShoulder, &DivaderaPose::leftWingTip, 0.05f},
    Bone{&DivaderaPose::rightShoulder, &DivaderaPose::rightWingTip, 0.05f},
    Bone{&DivaderaPose::weaponBase, &DivaderaPose::weaponHead, 0.09f},
};

std::uint32_t heroBody(DivaderaHero hero) {
  switch (hero) {
    case DivaderaHero::fox: return 0xE9893A;
    case DivaderaHero::moth: return 0xC9D6F2;
    case DivaderaHero::robot: return 0x8FA3B8;
    case DivaderaHero::golem: return 0x7E8F5A;
  }
  return 0xFFFFFF;
}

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

// A unit cylinder along y placed between two points of the figure's plane.
void placeBetween(SceneNode& segment, DivaderaPoint a, DivaderaPoint b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double length = std::hypot(dx, dy);
  segment.hidden = length < 1e-6;
  if (segment.hidden) return;
  segment.position = QVector3D(float((a.x + b.x) / 2), float((a.y + b.y) / 2), 0);
  segment.setEulerAngles({0, 0, float(std::atan2(-dx, dy))});
  segment.scale = QVector3D(1, float(length), 1);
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
  ++builtNodes_;
  return SceneNode::make(std::move(geometry));
}

DivaderaScene::DivaderaScene() : scene_(std::make_shared<Scene>()), glowImage_(makeGlowImage()) {
  camera_ = node();
  camera_->name = QStringLiteral("camera");
  camera_->camera = std::make_shared<SceneCamera>();
  camera_->camera->fieldOfView = 50;
  camera_->camera->zNear = 0.1;
  camera_->camera->zFar = 180;
  camera_->camera->wantsHDR = true;
  camera_->camera->bloomIntensity = 0.22;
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
    auto geometry = makeOctahedron(0.45f);
    geometry->materials = {makeSurfaceMaterial(0xFFE19A, 0.3)};
    item = node(geometry);
    auto ringGeometry = SceneShapes::torus(0.65, 0.025, 32, 6);
    ringGeometry->materials = {makeSurfaceMaterial(0xFFF0C7, 0.2)};
    auto ring = node(ringGeometry);
    ring->setEulerAngles({float(std::numbers::pi / 2), 0, 0});
    item->addChild(ring);
    item->hidden = true;
    scene_->rootNode->addChild(item);
  }
  for (std::size_t i = 0; i < projectileSprites; ++i) {
    shots_.push_back(makeGlowSprite(0xFFFFFF, 1.1, 1, glowImage_));
    ++builtNodes_;
    shots_.back()->hidden = true;
    scene_->rootNode->addChild(shots_.back());
  }
  for (std::size_t i = 0; i < effectSprites; ++i) {
    sparks_.push_back(makeGlowSprite(0xFFFFFF, 1.6, 1, glowImage_));
    ++builtNodes_;
    sparks_.back()->hidden = true;
    scene_->rootNode->addChild(sparks_.back());
  }
}

DivaderaScene::Rig DivaderaScene::makeRig(DivaderaHero hero) {
  Rig rig;
  rig.hero = hero;
  rig.root = node();
  const auto body = makeSurfaceMaterial(heroBody(hero), 0.08);
  for (const Bone& bone : bones) {
    auto geometry = SceneShapes::cylinder(bone.radius, 1, 12);
    geometry->materials = {body};
    rig.segments.push_back(node(geometry));
    rig.root->addChild(rig.segments.back());
  }
  auto headGeometry = SceneShapes::sphere(0.36, 20);
  headGeometry->materials = {makeSurfaceMaterial(heroBody(hero), 0.12)};
  rig.head = node(headGeometry);
  rig.root->addChild(rig.head);
  auto shieldGeometry = SceneShapes::sphere(1.15, 24);
  auto shieldMaterial = makeGlowMaterial(heroGlow(hero));
  shieldMaterial->transparency = 0.35;
  shieldGeometry->materials = {shieldMaterial};
  rig.shield = node(shieldGeometry);
  rig.shield->position = {0, 0.8f, 0};
  rig.shield->hidden = true;
  rig.root->addChild(rig.shield);
  auto ringGeometry = SceneShapes::torus(0.55, 0.03, 32, 6);
  ringGeometry->materials = {makeGlowMaterial(heroGlow(hero))};
  rig.ring = node(ringGeometry);
  rig.ring->opacity = 0.45;
  rig.root->addChild(rig.ring);
  rig.shadow = makeGlowSprite(0x000000, 1.4, 0.4, glowImage_);
  ++builtNodes_;
  rig.shadow->setEulerAngles({float(-std::numbers::pi / 2), 0, 0});
  if (auto& geometry = rig.shadow->geometry; geometry && !geometry->materials.empty()) {
    geometry->materials.front()->blendMode = SceneBlendMode::alpha;
  }
  scene_->rootNode->addChild(rig.root);
  scene_->rootNode->addChild(rig.shadow);
  return rig;
}

void DivaderaScene::pose(Rig& rig, const DivaderaFighter& fighter, double t) {
  const DivaderaPose body = DivaderaPose::make(fighter, t, true);
  for (std::size_t i = 0; i < bones.size(); ++i)
    placeBetween(*rig.segments[i], body.*bones[i].from, body.*bones[i].to);
  const DivaderaPoint neck{(body.leftShoulder.x + body.rightShoulder.x) / 2,
                           (body.leftShoulder.y + body.rightShoulder.y) / 2};
  rig.head->position = QVector3D(float(neck.x + 0.1 * std::sin(body.headTilt)), float(neck.y + 0.38), 0);
}

void DivaderaScene::update(const DivaderaEngine& engine, bool running, bool reduceMotion, double finishedFor,
                           double aspect) {
  if (scenery_.stage != engine.stage) buildStage(*scene_, scenery_, engine.stage, glowImage_);

  bool sameRoster = actors_.size() == engine.fighters.size();
  for (std::size_t i = 0; sameRoster && i < actors_.size(); ++i) sameRoster = actors_[i].hero == engine.fighters[i].hero;
  if (!sameRoster) {
    for (auto& rig : actors_) {
      rig.root->removeFromParent();
      rig.shadow->removeFromParent();
    }
    actors_.clear();
    for (const auto& fighter : engine.fighters) actors_.push_back(makeRig(fighter.hero));
  }

  const double t = engine.elapsed + finishedFor;
  const double s18 = std::sin(18 * t), s9 = std::sin(9 * t);
  for (std::size_t i = 0; i < actors_.size(); ++i) {
    Rig& rig = actors_[i];
    const DivaderaFighter& f = engine.fighters[i];
    rig.root->hidden = f.respawn > 0 || f.stocks < 1;
    rig.shadow->hidden = rig.root->hidden;
    if (rig.root->hidden) continue;
    rig.root->position = QVector3D(float(f.x), float(f.y), 0);
    pose(rig, f, t);
    rig.shield->hidden = !f.shielding;
    const float bubble = float(f.shield / 100 * 0.35 + 0.65);
    rig.shield->scale = {bubble, bubble, bubble};
    const bool flicker = f.invincible > 0 && !reduceMotion;
    rig.ring->opacity = flicker ? 0.45 + 0.3 * s18 : 0.45;
    rig.root->opacity = flicker ? 0.6 + 0.4 * std::fabs(s9) : 1;
    std::optional<double> ground;
    for (const auto& p : platforms(engine.stage)) {
      if (std::fabs(f.x - p.x) < p.width / 2 && f.y >= p.y - 0.1) ground = std::max(ground.value_or(p.y), p.y);
    }
    rig.shadow->hidden = !ground;
    if (ground) {
      rig.shadow->position = QVector3D(float(f.x), float(*ground + 0.026), 0);
      rig.shadow->opacity = std::max(0.06, 0.42 - 0.04 * (f.y - *ground));
    }
  }

  for (auto& raised : scenery_.platforms) {
    const auto& p = raised.platform;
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
    item.position = QVector3D(float(record.x), float(record.y + 0.13 * std::sin(3 * t + double(record.id))), 0);
    item.setEulerAngles({0, float(1.4 * t), 0});
    if (item.geometry && !item.geometry->materials.empty())
      item.geometry->materials.front()->diffuse = arenaColor(itemColor(record.kind));
  }

  for (std::size_t k = 0; k < scenery_.decorations.size(); ++k) {
    auto& decoration = *scenery_.decorations[k];
    if (engine.stage == DivaderaStage::foundry) {
      decoration.setEulerAngles({0, 0, reduceMotion ? 0.0f : float(0.07 * t)});
    } else {
      decoration.opacity = reduceMotion ? 0.65 : 0.45 + 0.3 * std::sin(1.5 * t + double(k));
    }
  }
  for (std::size_t k = 0; k < scenery_.drifters.size(); ++k) {
    auto& drifter = scenery_.drifters[k];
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

  // Projectiles glow in their owner's colour; effects flare and fade.
  for (std::size_t k = 0; k < shots_.size(); ++k) {
    auto& shot = *shots_[k];
    shot.hidden = k >= engine.projectiles.size();
    if (shot.hidden) continue;
    const auto& p = engine.projectiles[k];
    shot.position = QVector3D(float(p.x), float(p.y), 0.2f);
    const auto owner = static_cast<std::size_t>(std::clamp(p.owner, 0, 3));
    if (shot.geometry && !shot.geometry->materials.empty())
      shot.geometry->materials.front()->multiply =
          arenaColor(owner < engine.fighters.size() ? heroGlow(engine.fighters[owner].hero) : 0xFFFFFF);
  }
  for (std::size_t k = 0; k < sparks_.size(); ++k) {
    auto& spark = *sparks_[k];
    spark.hidden = k >= engine.effects.size();
    if (spark.hidden) continue;
    const auto& e = engine.effects[k];
    const double left = e.duration > 0 ? std::clamp(e.life / e.duration, 0.0, 1.0) : 0;
    spark.position = QVector3D(float(e.x), float(e.y), 0.3f);
    const float size = float(0.6 + 1.4 * (1 - left) * std::clamp(e.power, 0.2, 2.0));
    spark.scale = {size, size, size};
    spark.opacity = left;
    const auto player = static_cast<std::size_t>(std::clamp(e.player, 0, 3));
    if (spark.geometry && !spark.geometry->materials.empty())
      spark.geometry->materials.front()->multiply =
          arenaColor(player < engine.fighters.size() ? heroGlow(engine.fighters[player].hero) : 0xFFFFFF);
  }

  framing_.follow(engine.fighters, running && !reduceMotion, aspect);
  placeCamera(*camera_, framing_, cameraShake(engine.effects, finishedFor, running, reduceMotion), t);
}

}  // namespace Orvanta::Arena
