/*
 * Builds one stage's scenery as a tree of nodes under a single world node. buildStage drops the
 * old world, sets sky and fog, and hands a new world to a Builder, which adds platforms, then the
 * stage's set pieces, then the shared backdrop. On the way the Builder records in the scenery's
 * lists the nodes that must stay reachable; the order of its calls fixes the order of those lists.
 * joinFixedPieces runs afterwards and reads the same lists to know which nodes to leave alone.
 */
#include "app/games/arena-scene/DivaderaStageScenery.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>

#include "app/games/arena-scene/DivaderaSceneParts.h"
#include "app/games/arena-scene/DivaderaStageArt.h"
#include "app/platform/scene/SceneJoin.h"
#include "app/platform/scene/SceneShapes.h"

namespace Orvanta::Arena {

namespace {

// Filled by position in palette(), so a new or moved field must be moved in all three initialisers
// too. Note that starsOpacity, a double, sits between the colours.
struct Palette {
  std::uint32_t fog, surface, rock, accent, tuft, blossom, stars;
  double starsOpacity;
  std::uint32_t mist, nearRidge, farRidge, ridgeBase, glint;
};

Palette palette(DivaderaStage stage) {
  switch (stage) {
    case DivaderaStage::grove:
      return {0x152D48, 0x538D88, 0x20394F, 0x6CE3DF, 0xA0CDC1, 0xCCEAE0, 0xC6F6FF,
              0.85,     0x427F97, 0x28475F, 0x21394E, 0x397D88, 0xAAFFF0};
    case DivaderaStage::foundry:
      // The two zeros are tuft and blossom, which platform() does not use for the foundry.
      return {0x2A2442, 0x546275, 0x30364D, 0xFF9853, 0, 0, 0xF4D7C9, 0.4, 0x975C7B, 0x5B405E, 0x493952, 0x994F6A,
              0xFFAF71};
    // Leaves the switch for the return below, so the function has a result on every path.
    case DivaderaStage::shrine: break;
  }
  return {0x5F6488, 0xBDC4B3, 0x465570, 0xF9D28B, 0x9FAA8E, 0xF1BBBF, 0xF4D7C9,
          0.4,      0xEDB5BC, 0x827A95, 0x6B6B88, 0xD6989D, 0xF6C4CD};
}

// A piece with its own surface material, placed under `parent`.
std::shared_ptr<SceneNode> piece(SceneNode& parent, std::shared_ptr<SceneGeometry> geometry, std::uint32_t rgb,
                                 QVector3D at, double emission = 0) {
  // The elements are joined first so that the one material set next covers the whole shape. This
  // changes the geometry passed in, so each call needs a geometry of its own. The node returned is
  // already attached; callers go on to set its scale, opacity or angles.
  geometry->joinElements();
  geometry->setFirstMaterial(makeSurfaceMaterial(rgb, emission));
  auto node = SceneNode::make(std::move(geometry));
  node->position = at;
  parent.addChild(node);
  return node;
}

std::shared_ptr<SceneGeometry> box(double w, double h, double l, double chamfer) {
  return SceneShapes::box(w, h, l, chamfer, 2);
}

std::shared_ptr<SceneGeometry> torus(double ring, double pipe) { return SceneShapes::torus(ring, pipe, 32, 6); }

// Changes the node's own material, which piece() made for it alone; on a shared geometry it would
// affect every node using it.
void makeUnlit(SceneNode& node) { node.geometry->firstMaterial()->lightingModel = SceneLightingModel::constant; }

// Sets the x angle to 90° and keeps the other two, turning a ring that lies in the xz plane
// upright to face along z.
void stand(SceneNode& node) {
  QVector3D euler = node.eulerAngles();
  euler.setX(static_cast<float>(std::numbers::pi / 2));
  node.setEulerAngles(euler);
}

QVector3D at(double x, double y, double z) {
  return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
}

// Lives for one buildStage call: it holds references to the scenery, its world and the glow image,
// so all three must outlast it. scenery.world must be set before construction, because the
// constructor dereferences it.
class Builder {
 public:
  Builder(DivaderaStageScenery& scenery, DivaderaStage stage, const QImage& glowImage)
      : scenery_(scenery), world_(*scenery.world), stage_(stage), colours_(palette(stage)), glowImage_(glowImage) {}

  void platforms() {
    // Qualified because this method's own name hides the namespace's function. The index goes on
    // as the rock's seed, so platforms of equal size still get different rocks.
    const auto list = Arena::platforms(stage_);
    for (std::size_t i = 0; i < list.size(); ++i) platform(list[i], static_cast<int>(i));
  }

  void setPieces() {
    switch (stage_) {
      case DivaderaStage::shrine: shrine(); break;
      case DivaderaStage::grove: grove(); break;
      case DivaderaStage::foundry: foundry(); break;
    }
  }

  void backdrop() {
    auto stars = SceneNode::make(makeStarFieldGeometry(colours_.stars));
    stars->opacity = colours_.starsOpacity;
    world_.addChild(stars);
    for (const QVector3D& p : {at(-46, -5, -43), at(-23, -1, -55), at(0, 3, -43), at(23, -5, -55), at(46, -1, -43)}) {
      // The square sprite of side 36 becomes a flat bank of about 61 by 11.
      glow(world_, colours_.mist, 36, 0.16, p)->scale = {1.7f, 0.3f, 1};
    }
    world_.addChild(SceneNode::make(makeRidgeGeometry(colours_.nearRidge, colours_.ridgeBase, 0)));
    world_.addChild(SceneNode::make(makeRidgeGeometry(colours_.farRidge, colours_.ridgeBase, 1)));
    for (int k = 0; k < 6; ++k) {
      // The seed k gives each island its own outline. They stand at x = -39 to 26 in steps of 13,
      // at three depths: -38, -47 and -56.
      auto island = SceneNode::make(makeRockGeometry(colours_.rock, k, 4.5, 2.8, 3.0));
      island->position = at(13 * (k - 3), 2 + (k % 4), -38 - 9 * (k % 3));
      world_.addChild(island);
      // Spans -0.48 to -0.32 and so covers the rock's top face at -0.45.
      piece(*island, box(4.6, 0.16, 2.7, 0.15), colours_.surface, at(0, -0.4, 0));
    }
    // One geometry for all glints.
    auto glint = makeOctahedron(0.08f);
    // Glints share this material with the geometry, so changing it for one changes all 18.
    glint->setFirstMaterial(makeSurfaceMaterial(colours_.glint, 0.5));
    for (int i = 0; i < 18; ++i) {
      auto node = SceneNode::make(glint);
      node->position = at(14 * std::sin(7.1 * i), (i % 7) - 1, -3 - (i % 4));
      world_.addChild(node);
      // The starting position is stored as the origin, so later movement can be computed from a
      // fixed point instead of adding up.
      scenery_.drifters.push_back({node, node->position});
    }
    for (const double x : {-23.0, 23.0}) piece(world_, box(0.035, 27, 0.035, 0), colours_.accent, at(x, 1, -0.5))->opacity = 0.14;
  }

 private:
  std::shared_ptr<SceneNode> glow(SceneNode& parent, std::uint32_t rgb, double size, double opacity, QVector3D p) {
    auto node = makeGlowSprite(rgb, size, opacity, glowImage_);
    node->position = p;
    parent.addChild(node);
    return node;
  }

  // Builds the body around the group's origin, which is the landing height: the slab spans -0.42
  // to -0.02, the accent trim hangs directly below it, and the rock's top at -0.45 is hidden
  // inside the trim. The group is moved to the platform's place at the end.
  void platform(const DivaderaPlatform& platform, int index) {
    const double w = platform.width;
    // A platform at y 0 is the floor and gets a deeper slab and taller rock. D is the depth of
    // slab and rock, T the trim's depth, H the rock's height.
    const bool floor = platform.y == 0;
    const double D = floor ? 4.4 : 2.6, T = floor ? 4.5 : 2.7, H = floor ? 4.5 : 1.8;
    auto group = SceneNode::make();
    piece(*group, box(w, 0.4, D, 0.16), colours_.surface, at(0, -0.22, 0));
    piece(*group, box(w - 0.3, 0.12, T, 0.05), colours_.accent, at(0, -0.48, 0));
    group->addChild(SceneNode::make(makeRockGeometry(colours_.rock, index, w, D, H)));
    piece(*group, box(w - 0.8, 0.035, 0.035, 0), colours_.accent, at(0, 0.02, 0.33 * D));
    for (const double side : {-1.0, 1.0}) {
      const double x = side * (w / 2 - 0.4);
      piece(*group, makeOctahedron(0.27f), colours_.accent, at(x, -0.65, 0.44 * D), 0.75);
      glow(*group, colours_.accent, 1.5, 0.28, at(x, -0.65, 0.44 * D + 0.1));
    }
    // Truncated, so marks stay on the slab: a width of 10 gives 7 marks, from x = -4.3 to 4.1.
    const int ticks = static_cast<int>(w / 1.4);
    for (int j = 0; j < ticks; ++j) piece(*group, box(0.045, 0.015, 0.5, 0), colours_.accent, at(1.4 * j - w / 2 + 0.7, 0.02, 0.2));
    for (const double side : {-1.0, 1.0}) {
      piece(*group, SceneShapes::cone(0, 0.2, 0.7, 5), colours_.accent, at(side * (w / 2 - 0.4), -0.9, 1.2));
    }
    if (stage_ != DivaderaStage::foundry) {
      // At least two, even on a narrow platform: a width of 3 would give one by division alone,
      // and gets tufts at x = -0.6 and 1.2. Every second tuft, from the first, carries a blossom.
      const int tufts = std::max(static_cast<int>(w / 2), 2);
      for (int j = 0; j < tufts; ++j) {
        const double x = 1.8 * j - w / 2 + 0.9;
        piece(*group, SceneShapes::cone(0, 0.13, 0.4, 5), colours_.tuft, at(x, 0.2, -0.9));
        if (j % 2 == 0) piece(*group, SceneShapes::sphere(0.09, 20), colours_.blossom, at(x + 0.18, 0.31, -0.9));
      }
    }
    group->position = at(platform.x, platform.y, 0);
    world_.addChild(group);
    // The floor is not listed, so joinFixedPieces treats its pieces as part of the world.
    if (platform.y > 0) {
      group->name = QStringLiteral("raisedPlatform");
      scenery_.platforms.push_back({group, platform});
    }
  }

  void shrine() {
    for (const double s : {-1.0, 1.0}) {
      piece(world_, box(0.45, 5.0, 0.55, 0.05), 0xAF8291, at(6 * s, 2.3, -2.7));
      piece(world_, box(1.1, 0.35, 1.0, 0.05), 0xE1BC98, at(6 * s, 4.6, -2.7));
      piece(world_, box(0.8, 0.7, 0.7, 0.05), 0xF7D9A0, at(6 * s, 3.5, -2.7));
    }
    // Reaches x = ±6.9, past the pillars at ±6; the thin beam after it rests on its top at about
    // 5.32.
    piece(world_, box(13.8, 0.45, 1.1, 0.15), 0x6B596F, at(0, 5.1, -3.2));
    piece(world_, box(12.8, 0.13, 1.2, 0.05), 0xF1C293, at(0, 5.38, -3.2));
    stand(*piece(world_, torus(3.8, 0.065), 0xFFE5B6, at(0, 5, -7), 0.2));
    makeUnlit(*piece(world_, SceneShapes::sphere(5, 20), 0xFFE2BA, at(-16, 15, -54)));
    // One unit behind the sphere, so the halo shows around it.
    glow(world_, 0xFFD9A0, 23, 0.55, at(-16, 15, -55));
    for (const double s : {-1.0, 1.0}) {
      piece(world_, box(0.5, 0.8, 0.5, 0.14), 0xFFD9A0, at(6 * s, 3.6, -2.5), 0.65);
      glow(world_, 0xFFB977, 3, 0.3, at(6 * s, 3.6, -2.2));
      auto banner = piece(world_, box(0.48, 2.1, 0.055, 0.015), 0xC9707C, at(4.7 * s, 3.4, -3.3));
      // Runs before backdrop() adds its glints, which is what puts the banners first in the list.
      scenery_.drifters.push_back({banner, banner->position});
    }
  }

  void grove() {
    for (const double s : {-1.0, 1.0}) {
      auto tree = SceneNode::make();
      // The trunk and the five crowns are placed relative to this node, so they move with it.
      tree->position = at(8 * s, 0, -4);
      world_.addChild(tree);
      piece(*tree, SceneShapes::cone(0.25, 0.65, 7, 7), 0x41516A, at(0, 3, -1));
      for (int k = 0; k < 5; ++k) {
        piece(*tree, SceneShapes::sphere(2.1, 20), k % 2 == 0 ? 0x527F8E : 0x719EA5,
              at(1.6 * std::sin(2.0 * k), 5 + 0.6 * k, -1))
            ->scale = {1.4f, 0.55f, 1};
      }
    }
    makeUnlit(*piece(world_, SceneShapes::sphere(4, 20), 0xDCEFE9, at(13, 17, -48)));
    glow(world_, 0x85C8E4, 20, 0.48, at(13, 17, -49));
    for (const double s : {-1.0, 1.0}) {
      auto arch = piece(world_, torus(3.2, 0.18), 0x456E77, at(9 * s, 1, -3), 0.2);
      arch->scale = {0.5f, 1.6f, 1};
      stand(*arch);
      const double radii[] = {0.35, 0.51, 0.35, 0.51};
      for (int k = 0; k < 4; ++k) {
        piece(world_, makeOctahedron(static_cast<float>(radii[k])), 0x74D6CC, at((7 + 0.45 * k) * s, -1.5 + 0.25 * k, 1),
              0.4);
      }
    }
    for (int i = 0; i < 24; ++i) {
      // Kept in the list so that each can still be changed by itself after the fixed pieces are
      // joined.
      scenery_.decorations.push_back(
          glow(world_, 0x9CFFF0, 0.18 + 0.06 * (i % 3), 0.7, at(13 * std::sin(7.0 * i), (i % 8) + 1, -4 - (i % 4))));
    }
  }

  void foundry() {
    for (const double s : {-1.0, 1.0}) {
      piece(world_, box(2, 9, 2, 0.15), 0x514B63, at(10 * s, 1, -6));
      // The tower's front face is at z = -5 and these plates span -4.95 to -4.85, just clear of
      // it.
      for (int k = 0; k < 4; ++k) piece(world_, box(0.7, 0.45, 0.1, 0.05), 0xFFB36F, at(10 * s, -1 + 1.6 * k, -4.9));
    }
    auto ring = piece(world_, torus(4.2, 0.22), 0xAA7D77, at(0, 6, -7), 0.2);
    stand(*ring);
    scenery_.decorations.push_back(ring);
    for (int k = 0; k < 12; ++k) {
      const double theta = k * std::numbers::pi / 6;
      // Twelve teeth, 30° apart, in the ring's own xz plane. As children of the ring they stand
      // upright with it and follow its later changes; the y angle theta turns each tooth to point
      // outward.
      auto tooth = piece(*ring, box(0.7, 1.3, 0.6, 0.05), 0xAD8B84, at(4.3 * std::sin(theta), 0, 4.3 * std::cos(theta)));
      tooth->setEulerAngles({0, static_cast<float>(theta), 0});
    }
    for (int k = -2; k <= 2; ++k) {
      piece(world_, SceneShapes::cone(0.25, 0.12, 5.5, 12), 0xFF9C63, at(4.7 * k, -7, -5), 0.9);
      glow(world_, 0xED764E, 12, 0.18, at(4.7 * k, -6, -6));
    }
  }

  DivaderaStageScenery& scenery_;
  SceneNode& world_;
  DivaderaStage stage_;
  Palette colours_;
  const QImage& glowImage_;
};

}  // namespace

void joinFixedPieces(DivaderaStageScenery& scenery) {
  if (!scenery.world) return;
  // Compared by address alone; the scenery's lists keep the nodes alive meanwhile.
  std::set<const SceneNode*> own;
  for (const auto& raised : scenery.platforms) own.insert(raised.node.get());
  for (const auto& decoration : scenery.decorations) own.insert(decoration.get());
  for (const auto& drifter : scenery.drifters) own.insert(drifter.node.get());
  joinAlikePieces(*scenery.world, own);
  // A second pass inside each raised group, which the world's pass was told to leave alone. Pieces
  // are thus joined within one platform and not across two.
  for (const auto& raised : scenery.platforms) joinAlikePieces(*raised.node, own);
}

// Each sprite gets its own material and plane. Opacity is set on the node, so it can be faded
// without touching the material.
std::shared_ptr<SceneNode> makeGlowSprite(std::uint32_t rgb, double size, double opacity, const QImage& glowImage) {
  auto material = std::make_shared<SceneMaterial>();
  material->diffuse = arenaColor(rgb);
  material->transparentImage = glowImage;
  material->lightingModel = SceneLightingModel::constant;
  material->doubleSided = true;
  material->writesToDepthBuffer = false;
  material->blendMode = SceneBlendMode::alpha;
  auto plane = SceneShapes::plane(size, size);
  plane->setFirstMaterial(std::move(material));
  auto node = SceneNode::make(std::move(plane));
  node->opacity = opacity;
  return node;
}

void buildStage(Scene& scene, DivaderaStageScenery& scenery, DivaderaStage stage, const QImage& glowImage) {
  scenery.stage = stage;
  // Must come before the pointer is replaced: the root node would otherwise go on holding and
  // drawing the old world.
  if (scenery.world) scenery.world->removeFromParent();
  scenery.world = SceneNode::make();
  scenery.world->name = QStringLiteral("divaderaStage");
  scene.rootNode->addChild(scenery.world);
  // The lists own nodes too, so stale entries would keep the old stage's pieces alive and mix them
  // with the new ones.
  scenery.decorations.clear();
  scenery.platforms.clear();
  scenery.drifters.clear();

  const Palette colours = palette(stage);
  scene.backgroundImage = makeSkyGradient(stage);
  scene.fog.color = arenaColor(colours.fog);
  scene.fog.startDistance = 48;
  scene.fog.endDistance = 125;

  Builder builder(scenery, stage, glowImage);
  builder.platforms();
  builder.setPieces();
  builder.backdrop();
}

}  // namespace Orvanta::Arena
