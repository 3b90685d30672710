// The fighters' figures: the skeleton every hero shares, each hero's pieces
// on it, and the pose that moves them from the engine's body pose.
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <tuple>
#include <utility>

#include "app/games/arena-engine/DivaderaMoves.h"
#include "app/games/arena-engine/DivaderaPose.h"
#include "app/games/arena-scene/DivaderaScene.h"
#include "app/games/arena-scene/DivaderaSceneParts.h"
#include "app/games/arena-scene/DivaderaStageScenery.h"
#include "app/platform/scene/SceneShapes.h"

namespace Orvanta::Arena {
namespace {

constexpr double pi = std::numbers::pi;

// body also covers the feet and the knees; trim covers the legs, the elbows and the pupils of
// heroes with round eyes.
struct HeroColors {
  std::uint32_t body, trim;
};

HeroColors heroColors(DivaderaHero hero) {
  switch (hero) {
    case DivaderaHero::fox: return {0xF3B16D, 0x293B58};
    case DivaderaHero::moth: return {0xE1E3EF, 0x293B58};
    case DivaderaHero::robot: return {0xADBCD0, 0x293B58};
    case DivaderaHero::golem: return {0x8DAD93, 0x465D5B};
  }
  // Reached only by a value that is none of the enumerators.
  return {0xFFFFFF, 0x293B58};
}

// Low-polygon primitives of the figures.
std::shared_ptr<SceneGeometry> ball(double radius, int segments = 20) { return SceneShapes::sphere(radius, segments); }
std::shared_ptr<SceneGeometry> block(double w, double h, double l, double chamfer) {
  return SceneShapes::box(w, h, l, chamfer, 2);
}
std::shared_ptr<SceneGeometry> ring(double ringRadius, double pipe) { return SceneShapes::torus(ringRadius, pipe, 32, 6); }

// Placing a segment node from a to b at depth z: it carries one unit along
// its +y axis, turned toward b and stretched to the distance.
float placeSegment(SceneNode& node, DivaderaPoint a, DivaderaPoint b, double z) {
  // A segment points along +y at angle 0, hence the quarter turn taken off. From (0, 0) to (3, 4)
  // the angle is 0.927 - 1.571 = -0.644 and the y scale is 5.
  const float angle = float(std::atan2(b.y - a.y, b.x - a.x) - pi / 2);
  node.position = QVector3D(float(a.x), float(a.y), float(z));
  node.setEulerAngles({0, 0, angle});
  // The floor keeps the scale above zero when both ends meet. The scale acts on the whole node, so
  // details attached to a segment stretch with it.
  node.scale = QVector3D(1, float(std::max(std::hypot(b.x - a.x, b.y - a.y), 0.001)), 1);
  return angle;
}

void placeAt(SceneNode& node, DivaderaPoint p, double z) { node.position = QVector3D(float(p.x), float(p.y), float(z)); }

DivaderaPoint rotate(double angle, double u, double v) {
  return {u * std::cos(angle) - v * std::sin(angle), u * std::sin(angle) + v * std::cos(angle)};
}
DivaderaPoint plus(DivaderaPoint a, DivaderaPoint b) { return {a.x + b.x, a.y + b.y}; }

// The elbow or knee between two ends, bent sideways by `bend` (sign included).
DivaderaPoint bent(DivaderaPoint from, DivaderaPoint to, double bend) {
  const double dx = to.x - from.x, dy = to.y - from.y;
  const double length = std::max(std::hypot(dx, dy), 0.001);
  // Starts at the midpoint and steps sideways, at a right angle to the line. From (0, 0) to (0,
  // -1) with bend 0.2 the joint is at (-0.2, -0.5); a negative bend puts it on the other side.
  // Ends that coincide give that same point, since the length has a floor.
  return {(from.x + to.x) / 2 + bend * dy / length, (from.y + to.y) / 2 - bend * dx / length};
}

DivaderaPoint turnedAbout(DivaderaPoint p, DivaderaPoint centre, double angle) {
  return plus(centre, rotate(angle, p.x - centre.x, p.y - centre.y));
}

}  // namespace

// Colours repeat after four players. The second remainder brings negative indices into range: -1
// becomes 3.
std::uint32_t playerColor(int index) {
  constexpr std::array<std::uint32_t, 4> colours{0xFFB560, 0x84E4F2, 0xED91C0, 0xB1E38C};
  return colours[std::size_t(((index % 4) + 4) % 4)];
}

// A flat outline of eight points, filled as a fan of triangles around the first. The root is at
// the origin and the tip at (0, 1), the unit length along +y that placeSegment stretches from
// shoulder to wing tip.
std::shared_ptr<SceneGeometry> makeWingGeometry(std::uint32_t rgb) {
  auto geometry = std::make_shared<SceneGeometry>();
  geometry->positions = {{0, 0, 0},        {-0.18f, 0.2f, 0}, {-0.3f, 0.53f, 0}, {-0.21f, 0.86f, 0},
                         {0, 1, 0},        {0.28f, 0.82f, 0}, {0.37f, 0.5f, 0},  {0.2f, 0.23f, 0}};
  geometry->normals.assign(geometry->positions.size(), QVector3D(0, 0, 1));
  geometry->elements.push_back(SceneGeometryElement::make(
      ScenePrimitiveType::triangles, {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 5, 0, 5, 6, 0, 6, 7}));
  auto material = std::make_shared<SceneMaterial>();
  material->lightingModel = SceneLightingModel::blinn;
  material->diffuse = arenaColor(rgb);
  material->specular = QColor::fromRgbF(0.15f, 0.15f, 0.15f, 1);
  material->shininess = 0.2;
  // The flap turns the wing about its own length, and the sheet has no thickness, so both faces
  // have to be drawn.
  material->doubleSided = true;
  geometry->materials = {material};
  return geometry;
}

QImage makeShadowImage() {
  QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  // Twelve faint squares lie over each other around the centre (16, 16), from side 10 up to the
  // full 32. All of them overlap in the middle, for an opacity of about 0.37 there, and only the
  // largest reaches the rim, which gives a soft edge without a blur.
  for (int i = 1; i <= 12; ++i) {
    painter.setBrush(QColor::fromRgbF(0, 0, 0, float(0.025 + 0.002 * i)));
    const double corner = 12 - i, side = 8 + 2 * i;
    painter.drawRoundedRect(QRectF(corner, corner, side, side), 6, 6);
  }
  return image;
}

// Builds one fighter's whole node tree once; pose() afterwards only moves, scales, turns and hides
// what is here. The head hangs on the body and inherits its turn and squash. Limbs, tail, wings,
// ribbon and hammer hang on the root instead, because pose() places their ends in the root's
// space.
DivaderaScene::Rig DivaderaScene::makeRig(DivaderaHero hero, int index) {
  Rig rig;
  rig.hero = hero;
  // Every hero gets every node, also those it has no pieces for, so pose() can hide or set a tail,
  // ribbon or jet without testing for null. Nodes that stay unattached, such as a fox's wings, are
  // simply not drawn.
  for (auto* n : {&rig.root, &rig.body, &rig.head, &rig.tail, &rig.tailTip, &rig.shield, &rig.ring, &rig.shadow,
                  &rig.weapon, &rig.weaponHead, &rig.leftWing, &rig.rightWing, &rig.ribbon, &rig.ability,
                  &rig.leftJet, &rig.rightJet, &rig.wake})
    *n = node();
  for (auto* limb : {&rig.left, &rig.right, &rig.leftFoot, &rig.rightFoot})
    for (auto* n : {&limb->anchor, &limb->upper, &limb->lower, &limb->joint, &limb->tip}) *n = node();
  const auto [bodyColour, trim] = heroColors(hero);
  const std::uint32_t player = playerColor(index);
  // One piece: a new node of `shape` in surface `rgb` at `at` in `parent`.
  const auto piece = [this](SceneNode& parent, std::shared_ptr<SceneGeometry> shape, std::uint32_t rgb,
                            QVector3D at = {}, double emission = 0) {
    // The shape itself is changed and then owned by the new node, so each call passes a freshly
    // made one.
    shape->joinElements();
    shape->materials = {makeSurfaceMaterial(rgb, emission)};
    auto made = node(std::move(shape));
    made->position = at;
    parent.addChild(made);
    return made;
  };
  const auto turned = [](std::shared_ptr<SceneNode> n, float z) {
    n->setEulerAngles({0, 0, z});
    return n;
  };
  const auto scaled = [](std::shared_ptr<SceneNode> n, QVector3D s) {
    n->scale = s;
    return n;
  };
  const bool boxy = hero == DivaderaHero::robot || hero == DivaderaHero::golem;

  rig.body->name = QStringLiteral("stanceBody");
  rig.root->addChild(rig.body);
  rig.body->addChild(rig.head);
  rig.body->position = {0, 0.75f, 0};
  rig.head->position = {0, 0.7f, 0};
  // Boxy heroes get a chamfered block, the others a ball; both are stretched slightly upward and
  // flattened in depth.
  scaled(piece(*rig.body, boxy ? block(0.85, 0.85, 0.55, 0.18) : ball(0.48), bodyColour), {1.0f, 1.1f, 0.75f});

  // Head and face.
  if (hero == DivaderaHero::robot) {
    piece(*rig.head, block(0.92, 0.7, 0.65, 0.17), bodyColour);
    piece(*rig.head, block(0.7, 0.24, 0.12, 0.05), 0x293B58, {0, 0, 0.34f});
    piece(*rig.head, block(0.1, 0.1, 0.06, 0.05), 0xB1F3E9, {-0.19f, 0.01f, 0.42f});
    piece(*rig.head, block(0.1, 0.1, 0.06, 0.05), 0xB1F3E9, {0.19f, 0.01f, 0.42f});
    piece(*rig.head, SceneShapes::cone(0.04, 0.06, 0.25, 7), 0x293B58, {0, 0.5f, 0});
    piece(*rig.head, ball(0.1), player, {0, 0.67f, 0});
    piece(*rig.body, block(0.32, 0.18, 0.1, 0.05), player, {0, 0.04f, 0.35f});
  } else {
    piece(*rig.head, ball(0.49), bodyColour);
    for (const float side : {-1.0f, 1.0f}) {
      // White, pupil and glint sit one in front of the other: their front ends reach z = 0.51,
      // 0.55 and 0.558, so none is buried in the one before. The pupil and glint are shifted the
      // same way on both sides, so the eyes look in one direction.
      piece(*rig.head, ball(0.105), 0xFFF2D6, {side * 0.18f, 0.03f, 0.405f});
      piece(*rig.head, ball(0.058), trim, {side * 0.18f + 0.018f, 0.03f, 0.492f});
      piece(*rig.head, ball(0.018), 0xFFFFFF, {side * 0.18f + 0.029f, 0.052f, 0.54f});
    }
  }
  // Build pieces.
  if (hero == DivaderaHero::fox) {
    for (const float side : {-1.0f, 1.0f}) {
      // The sign of side mirrors the tilt, so both ears lean outward.
      turned(piece(*rig.head, SceneShapes::cone(0, 0.21, 0.55, 3), bodyColour, {side * 0.3f, 0.5f, 0}),
             -side * 0.165f);
      piece(*rig.head, SceneShapes::cone(0, 0.11, 0.34, 3), 0x9F686D, {side * 0.3f, 0.51f, 0.1f});
    }
    scaled(piece(*rig.head, ball(0.24), 0xFFF1CE, {0, -0.18f, 0.38f}), {1.0f, 0.6f, 0.8f});
    piece(*rig.head, ball(0.07), 0x293B58, {0, -0.14f, 0.56f});
    // One unit long and raised by half of it, so the cone runs from 0 to 1 along the tail node, as
    // placeSegment expects.
    piece(*rig.tail, SceneShapes::cone(0.13, 0.29, 1.0, 7), bodyColour, {0, 0.5f, 0});
    piece(*rig.tailTip, ball(0.22), 0xFFF0D2);
  } else if (hero == DivaderaHero::moth) {
    for (const float side : {-1.0f, 1.0f}) {
      auto& wing = side < 0 ? rig.leftWing : rig.rightWing;
      rig.root->addChild(wing);
      // The wing shape sits on a child node, so the named wing node carries only the transform
      // that pose() writes.
      wing->addChild(node(makeWingGeometry(player)));
      scaled(piece(*wing, ball(0.12), 0xFFF0C9, {0.06f, 0.71f, 0.04f}), {1, 1, 0.14f});
      piece(*rig.head, SceneShapes::cone(0.02, 0.035, 0.45, 7), 0x293B58, {side * 0.2f, 0.56f, 0});
      piece(*rig.head, ball(0.07), player, {side * 0.2f, 0.82f, 0});
    }
  } else if (hero == DivaderaHero::golem) {
    piece(*rig.head, SceneShapes::cone(0, 0.19, 0.5, 5), 0xDAE99D, {-0.25f, 0.47f, -0.1f});
    piece(*rig.head, SceneShapes::cone(0, 0.19, 0.75, 5), 0xDAE99D, {0, 0.47f, -0.1f});
    piece(*rig.head, SceneShapes::cone(0, 0.19, 0.5, 5), 0xDAE99D, {0.25f, 0.47f, -0.1f});
    piece(*rig.body, block(0.25, 0.35, 0.12, 0.05), 0xC9F4C4, {0, 0, 0.35f});
  }

  // Attached for all heroes, although only the fox has tail pieces; pose() hides both nodes for
  // the others.
  rig.root->addChild(rig.tail);
  rig.root->addChild(rig.tailTip);
  rig.tail->name = QStringLiteral("tailShaft");
  rig.tailTip->name = QStringLiteral("tailTip");
  rig.leftWing->name = QStringLiteral("leftWing");
  rig.rightWing->name = QStringLiteral("rightWing");
  piece(*rig.body, ring(0.3, 0.1), player, {0, 0.46f, 0}, 0.2);
  piece(*rig.body, block(0.22, 0.65, 0.055, 0.05), player, {0.25f, -0.25f, -0.25f});

  // Arms, then legs; the lower segment and the joint follow from the upper one.
  const auto limb = [&](Limb& l, const QString& base, const QString& tipName, double width, double depth,
                        std::uint32_t segment, std::uint32_t joint, bool arm) {
    // These names follow the base, as in leftArmUpper; the tip's is replaced by tipName at the
    // end, so a hand is found as leftHand and not as leftArmTip.
    const QString suffixes[] = {QStringLiteral("Anchor"), QStringLiteral("Upper"), QStringLiteral("Lower"),
                                QStringLiteral("Joint"), QStringLiteral("Tip")};
    std::shared_ptr<SceneNode>* nodes[] = {&l.anchor, &l.upper, &l.lower, &l.joint, &l.tip};
    for (int k = 0; k < 5; ++k) {
      (*nodes[k])->name = base + suffixes[k];
      rig.root->addChild(*nodes[k]);
    }
    // A bar of length 1 raised by 0.5 starts at the node's origin, so the scale stretches it away
    // from the shoulder or hip and not in both directions.
    piece(*l.upper, block(width, 1.0, depth, 0.07), segment, {0, 0.5f, 0});
    piece(*l.lower, block(0.87 * width, 1.0, 0.9 * depth, 0.06), segment, {0, 0.5f, 0});
    // The ball is wider than the bars, a diameter of 1.14 widths, and covers the gap that opens
    // when the limb bends.
    piece(*l.joint, ball(0.57 * width), joint);
    if (arm) {
      piece(*l.tip, ball(hero == DivaderaHero::golem ? 0.24 : 0.19), player, {0, 0, 0.06f});
    } else {
      piece(*l.tip, block(0.31, 0.21, 0.46, 0.09), bodyColour, {0, 0, 0.1f});
    }
    l.tip->name = tipName;
  };
  limb(rig.left, QStringLiteral("leftArm"), QStringLiteral("leftHand"), 0.22, 0.24, bodyColour, trim, true);
  limb(rig.right, QStringLiteral("rightArm"), QStringLiteral("rightHand"), 0.22, 0.24, bodyColour, trim, true);
  // Legs swap the two colours of the arms: trim for the segments, body colour for the knees.
  limb(rig.leftFoot, QStringLiteral("leftLeg"), QStringLiteral("leftFoot"), 0.23, 0.24, trim, bodyColour, false);
  limb(rig.rightFoot, QStringLiteral("rightLeg"), QStringLiteral("rightFoot"), 0.23, 0.24, trim, bodyColour, false);

  auto bubble = ball(1.22, 24);
  auto bubbleSurface = makeSurfaceMaterial(player, 0.25);
  bubbleSurface->transparency = 0.19;
  // The bubble surrounds the figure, so it must not fill the depth buffer, or parts drawn after it
  // would be cut away behind its front.
  bubbleSurface->writesToDepthBuffer = false;
  bubbleSurface->doubleSided = true;
  bubble->materials = {bubbleSurface};
  rig.shield->geometry = bubble;
  rig.shield->position = {0, 0.8f, 0};
  // pose() never touches the shield, the ring, the shadow or the wake, nor the root's own
  // position.
  rig.shield->hidden = true;
  rig.root->addChild(rig.shield);
  piece(*rig.ring, ring(0.64, 0.045), player, {}, 0.2);
  rig.ring->position = {0, 0.02f, 0};
  rig.root->addChild(rig.ring);
  auto ground = SceneShapes::plane(2.3, 1.6);
  auto shade = std::make_shared<SceneMaterial>();
  shade->lightingModel = SceneLightingModel::constant;
  shade->diffuseImage = shadowImage_;
  shade->writesToDepthBuffer = false;
  ground->materials = {shade};
  rig.shadow->geometry = ground;
  // Turned to lie on the ground, and attached to the scene instead of the fighter's root, so it
  // does not rise with a jump. It therefore has to be moved on its own, and taking the root out of
  // the scene leaves it behind.
  rig.shadow->setEulerAngles({float(-pi / 2), 0, 0});
  scene_->rootNode->addChild(rig.shadow);

  rig.weapon->name = QStringLiteral("hammerHandle");
  rig.weaponHead->name = QStringLiteral("hammerHead");
  piece(*rig.weapon, block(0.1, 1.0, 0.1, 0.05), 0x80657C, {0, 0.5f, 0});
  piece(*rig.weaponHead, block(0.7, 0.35, 0.35, 0.05), 0xFFE1A1);
  rig.root->addChild(rig.weapon);
  rig.root->addChild(rig.weaponHead);
  rig.ability->name = QStringLiteral("heldAbility");
  rig.root->addChild(rig.ability);
  rig.ribbon->name = QStringLiteral("silkRibbon");
  rig.root->addChild(rig.ribbon);
  piece(*rig.ribbon, block(0.16, 1.0, 0.055, 0.035), 0xC7D9F7, {0, 0.5f, 0});

  // The charged ability, and the robot's jets.
  switch (hero) {
    case DivaderaHero::fox:
      for (const QVector3D at : {QVector3D(-0.23f, 0, 0), QVector3D(0, 0.15f, 0), QVector3D(0.23f, 0, 0)})
        piece(*rig.ability, ball(0.13), 0xFFC16B, at);
      break;
    case DivaderaHero::moth: piece(*rig.ability, ball(0.28), 0xB7F3FC, {}, 0.7); break;
    case DivaderaHero::robot:
      piece(*rig.ability, ball(0.13), 0x8BFFE4, {}, 0.8);
      for (auto* jet : {&rig.leftJet, &rig.rightJet}) {
        // The cone is 0.9 long and lowered by half of that, so its top stays at the nozzle and a
        // change of the y scale in pose() lengthens the flame downward only.
        piece(**jet, SceneShapes::cone(0.14, 0.01, 0.9, 6), 0x75FFDF, {0, -0.45f, 0}, 0.8);
        (*jet)->position = {jet == &rig.leftJet ? -0.29f : 0.29f, -0.39f, -0.42f};
        rig.body->addChild(*jet);
      }
      break;
    case DivaderaHero::golem: piece(*rig.ability, makeOctahedron(0.53f), 0x849C86); break;
  }
  // Comes after the limbs and wings have their nodes and base pieces, since the details are added
  // to them.
  addHeroDetails(rig, player);

  const std::uint32_t wake = heroGlow(hero);
  // Five glows, each smaller and fainter than the one before, for a trail that thins out.
  for (const auto& [size, opacity] : std::initializer_list<std::pair<double, double>>{
                                    {0.7, 0.45}, {0.62, 0.39}, {0.54, 0.33}, {0.46, 0.27}, {0.38, 0.21}}) {
    rig.wake->addChild(makeGlowSprite(wake, size, opacity, glowImage_));
    // These sprites are not made through node(), so the count of built nodes is raised by hand.
    ++builtNodes_;
  }
  rig.wake->hidden = true;
  rig.root->addChild(rig.wake);
  rig.root->name = QStringLiteral("fighter") + QString::number(index);
  scene_->rootNode->addChild(rig.root);
  return rig;
}

// Adds the smaller pieces that tell the heroes apart. They are children of the nodes pose() moves,
// so they need no code there.
void DivaderaScene::addHeroDetails(Rig& rig, std::uint32_t) {
  const auto piece = [this](SceneNode& parent, std::shared_ptr<SceneGeometry> shape, std::uint32_t rgb,
                            QVector3D at = {}, double emission = 0, float turn = 0, QVector3D scale = {1, 1, 1}) {
    shape->joinElements();
    shape->materials = {makeSurfaceMaterial(rgb, emission)};
    auto made = node(std::move(shape));
    made->position = at;
    // Turns about z only; pieces that need another axis set it on the node returned.
    if (turn != 0) made->setEulerAngles({0, 0, turn});
    made->scale = scale;
    parent.addChild(made);
    return made;
  };
  const auto arm = [&](float side) -> Limb& { return side < 0 ? rig.left : rig.right; };
  switch (rig.hero) {
    case DivaderaHero::fox:
      piece(*rig.body, ball(0.34), 0xFFF0D5, {0, 0.02f, 0.36f}, 0, 0, {0.9f, 1.12f, 0.25f});
      for (const float side : {-1.0f, 1.0f}) {
        piece(*rig.head, SceneShapes::cone(0, 0.14, 0.35, 3), 0xFFF0D5, {side * 0.39f, -0.12f, 0.2f}, 0, side * -1.1f);
        piece(*rig.head, SceneShapes::cone(0, 0.14, 0.35, 3), 0xFFF0D5, {side * 0.43f, 0, 0.2f}, 0, side * -1.1f);
        piece(*rig.head, block(0.18, 0.045, 0.06, 0.015), 0x9A5848, {side * 0.18f, 0.19f, 0.44f}, 0, side * -0.16f);
        piece(*arm(side).tip, ring(0.16, 0.055), 0xD88257, {0, 0.13f, 0}, 0.2);
      }
      piece(*rig.tail, SceneShapes::cone(0.08, 0.23, 1.0, 7), 0xE99C5B, {0.24f, 0.5f, -0.12f});
      piece(*rig.tailTip, ball(0.19), 0xFFF0D5, {0.17f, -0.12f, -0.12f});
      piece(*rig.body, makeOctahedron(0.1f), 0x5AD8D8, {0, 0.4f, 0.37f}, 0.3);
      break;
    case DivaderaHero::moth:
      // pose() rewrites the head's scale each frame from its own copy of these numbers, so a
      // change here has to be made there too. The same goes for the golem.
      rig.head->scale = {0.88f, 0.95f, 0.9f};
      for (auto* wing : {&rig.leftWing, &rig.rightWing}) {
        piece(**wing, ball(0.24), 0x8B9BCD, {-0.08f, 0.25f, 0}, 0, 0, {1.0f, 0.8f, 0.12f});
        piece(**wing, ball(0.24), 0xC2EAF1, {0.08f, 0.64f, 0.03f}, 0, 0, {0.75f, 1.2f, 0.12f});
        // Stands the ring up so that its opening faces the camera.
        piece(**wing, ring(0.08, 0.02), 0x7974B7, {0.08f, 0.7f, 0.08f}, 0.2)->setEulerAngles({float(pi / 2), 0, 0});
        for (const auto& [turn, x] : std::initializer_list<std::pair<float, float>>{{0.16f, -0.065f}, {0.33f, 0.0f}, {0.5f, 0.065f}})
          piece(**wing, block(0.018, 0.54, 0.012, 0.005), 0xF8EDD6, {x, 0.46f, 0.065f}, 0, turn);
      }
      piece(*rig.head, makeOctahedron(0.14f), 0xA8FDFA, {0, 0.28f, 0.43f}, 0.6);
      piece(*rig.body, SceneShapes::cone(0.23, 0.42, 0.63, 9), 0xA9B8D9, {0, -0.2f, 0});
      break;
    case DivaderaHero::robot:
      for (const float side : {-1.0f, 1.0f}) {
        // Shoulder pieces go on the anchor, which pose() moves to the shoulder and turns with the
        // torso but never stretches, unlike the arm segments.
        piece(*arm(side).anchor, block(0.46, 0.3, 0.5, 0.1), 0xDCE6EB, {side * 0.06f, 0.05f, 0});
        piece(*arm(side).tip, block(0.39, 0.35, 0.38, 0.09), 0x5E788F, {0, 0, 0.05f});
        for (const float x : {-0.1f, 0.0f, 0.1f})
          piece(*arm(side).tip, block(0.06, 0.15, 0.08, 0.02), 0xDCE6EB, {x, -0.1f, 0.26f});
        piece(*rig.body, SceneShapes::cone(0.21, 0.15, 0.55, 7), 0x61798E, {side * 0.29f, -0.1f, -0.42f});
        piece(*rig.body, ball(0.1), 0x78FFE0, {side * 0.29f, -0.41f, -0.42f});
        piece(*rig.head, block(0.13, 0.3, 0.17, 0.05), 0x4E647C, {side * 0.5f, 0, 0});
      }
      piece(*rig.body, ring(0.17, 0.055), 0x5D728B, {0, 0.05f, 0.37f}, 0.2)->setEulerAngles({float(pi / 2), 0, 0});
      piece(*rig.body, ball(0.11), 0x9BFFE6, {0, 0.05f, 0.4f});
      for (const float y : {-0.2f, -0.26f, -0.32f})
        piece(*rig.body, block(0.25, 0.025, 0.025, 0.005), 0x64768B, {0, y, 0.35f});
      break;
    case DivaderaHero::golem:
      rig.head->scale = {1.06f, 0.92f, 1.0f};
      for (const float side : {-1.0f, 1.0f}) {
        piece(*arm(side).anchor, makeOctahedron(0.43f), 0x6E8980, {side * 0.1f, 0.02f, 0});
        piece(*arm(side).tip, block(0.46, 0.4, 0.43, 0.1), 0x92A68E, {0, 0, 0.07f});
        for (const auto& [dx, rgb] : std::initializer_list<std::pair<float, std::uint32_t>>{
                 {-0.12f, 0xB5CE8A}, {0.0f, 0x719B7A}, {0.12f, 0xB5CE8A}})
          piece(*arm(side).anchor, ball(0.15), rgb, {side * 0.08f + dx, 0.27f, 0.02f}, 0, 0, {1, 0.45f, 0.7f});
        piece(*rig.head, block(0.29, 0.12, 0.17, 0.04), 0x566F68, {side * 0.18f, 0.18f, 0.4f}, 0, side * -0.18f);
      }
      // Three slivers turned alternately by 0.6 and -0.6, each a little higher and further right,
      // so that they read as one zigzag line.
      for (const auto& [turn, x, y] : std::initializer_list<std::tuple<float, float, float>>{
               {0.6f, -0.09f, -0.03f}, {-0.6f, 0.0f, 0.1f}, {0.6f, 0.09f, 0.23f}})
        piece(*rig.body, block(0.025, 0.19, 0.02, 0.005), 0xD8F5A6, {x, y, 0.39f}, 0, turn);
      piece(*rig.body, block(0.85, 0.26, 0.59, 0.08), 0x536E65, {0, -0.31f, 0});
      break;
  }
}

// Takes the body pose for this fighter and time, adds the motion that is only for show, and writes
// the result to the nodes. It first edits the joint points in p, then places the nodes from them,
// so a new adjustment of a joint belongs before the placing.
void DivaderaScene::pose(Rig& rig, const DivaderaFighter& f, double t, int index, bool reduceMotion) {
  DivaderaPose p = DivaderaPose::make(f, t, true);
  const double facing = f.facing;
  const DivaderaPoint c = p.center;
  // The run cycle.
  const double s =
      f.grounded && !f.crouching && std::fabs(f.vx) > 0.5 && f.roll == 0 && f.attack <= 0 ? std::sin(2.7 * f.travel) : 0;
  double torso = p.lean, headAngle = p.headTilt;
  // During a move the joints stay exactly as DivaderaPose gave them; the stride, guard and hurt
  // pose apply only outside one.
  if (f.attack <= 0) {
    // At s = 1 the left foot is 0.25 forward and 0.16 up while the right is 0.25 back on the
    // ground; at s = -1 they swap. The phase follows the distance travelled, not time, so a full
    // stride always covers about 2.33 units and the feet keep pace with the speed.
    p.leftFoot.x += 0.25 * s;
    p.rightFoot.x -= 0.25 * s;
    p.leftKnee.x += 0.15 * s;
    p.rightKnee.x -= 0.15 * s;
    p.leftFoot.y += 0.16 * std::max(s, 0.0);
    p.rightFoot.y += 0.16 * std::max(-s, 0.0);
    if (f.shielding) {
      // The guard replaces the hands outright, mirrored by facing, and the elbows are worked out
      // afterwards because they depend on the new hands.
      p.leftHand = {c.x + 0.12 * facing, c.y + 0.44};
      p.rightHand = {c.x + 0.52 * facing, c.y + 0.67};
      p.leftElbow = bent(p.leftShoulder, p.leftHand, 0.15 * facing);
      p.rightElbow = bent(p.rightShoulder, p.rightHand, -0.15 * facing);
    } else {
      // Hands swing against the feet on the same side, as in a natural run.
      p.leftHand.x -= 0.18 * s;
      p.rightHand.x += 0.18 * s;
      p.leftElbow.x -= 0.09 * s;
      p.rightElbow.x += 0.09 * s;
    }
    if (!f.shielding && f.stun > 0 && f.roll == 0) {
      // The hurt pose: the torso tumbles with the flight, the hands flail.
      const double tau = std::clamp(-0.025 * f.vx, -0.55, 0.55), delta = tau - p.lean;
      // Shoulders and hips turn first, since the elbows and knees below are bent from their new
      // places.
      for (auto* joint : {&p.leftShoulder, &p.rightShoulder, &p.leftHip, &p.rightHip}) *joint = turnedAbout(*joint, c, delta);
      p.leftHand = plus(c, rotate(delta, -0.78 - 0.005 * f.vx, 0.34));
      p.rightHand = plus(c, rotate(delta, 0.78 - 0.005 * f.vx, 0.34));
      p.leftElbow = bent(p.leftShoulder, p.leftHand, 0.18);
      p.rightElbow = bent(p.rightShoulder, p.rightHand, -0.18);
      // On the ground the feet keep their place; only in the air do the legs trail with the body.
      if (!f.grounded) {
        p.leftFoot = plus(c, rotate(delta, 0.3, -0.44));
        p.rightFoot = plus(c, rotate(delta, -0.52, -0.3));
        p.leftKnee = bent(p.leftHip, p.leftFoot, -0.16);
        p.rightKnee = bent(p.rightHip, p.rightFoot, -0.16);
      }
      torso = tau;
      // The head turns back by about a third of the tumble, so it does not swing as far as the
      // torso.
      headAngle = -0.35 * tau;
    }
  }
  // Squash on landing, stretch while rising.
  const double q = 0.17 * std::sin(pi * std::min(f.landingPulse / 0.18, 1.0));
  // Rising at vy = 10 stretches by 0.09, with a limit of 0.12; falling shortens by 0.08 at most.
  // It is zero on the ground and during a move.
  const double e = !f.grounded && f.attack <= 0 ? std::clamp(0.009 * f.vy, -0.08, 0.12) : 0;
  const double b = f.crouching ? 0.68 : 1;
  placeAt(*rig.body, c, 0);
  // The added 0.3 turns the chest a little toward the side the fighter faces, so the figure is not
  // seen flat from the front.
  rig.body->setEulerAngles({0, float(p.twist + 0.3 * facing), float(torso)});
  // A landing pulse of 0.09 is the peak, q = 0.17: a standing body becomes 1.068 wide, 0.83 high
  // and 1.0425 deep. At 0, or at 0.18 and above, there is no squash.
  rig.body->scale = QVector3D(float(1 + 0.4 * q - 0.25 * e), float(b - q + e), float(1 + 0.25 * q));

  QVector3D headScale(1, 1, 1);
  if (rig.hero == DivaderaHero::moth) headScale = {0.88f, 0.95f, 0.9f};
  if (rig.hero == DivaderaHero::golem) headScale = {1.06f, 0.92f, 1.0f};
  // The head is a child of the body, which a crouch scales to 0.68 in height. Dividing by the same
  // number cancels that, so the head sinks without being flattened.
  if (f.crouching) headScale.setY(headScale.y() / 0.68f);
  rig.head->position.setY(f.crouching ? 0.18f : 0.7f);
  rig.head->scale = headScale;
  // Adding the index shifts the phase, so that idle fighters do not nod in step.
  const double bob = f.attack <= 0 && !reduceMotion ? -0.025 * std::sin(2 * t + index) : 0;
  const QVector3D headEuler = rig.head->eulerAngles();
  rig.head->setEulerAngles({headEuler.x(), headEuler.y(), float(headAngle + bob)});

  // Places one limb from its three points: a at the shoulder or hip, m at the elbow or knee, z at
  // the hand or foot.
  const auto placeLimb = [&](Limb& l, DivaderaPoint a, DivaderaPoint m, DivaderaPoint z, double depth) {
    placeAt(*l.anchor, a, depth);
    l.anchor->setEulerAngles({0, 0, float(torso)});
    placeSegment(*l.upper, a, m, depth);
    const float lowerAngle = placeSegment(*l.lower, m, z, depth);
    placeAt(*l.joint, m, depth);
    placeAt(*l.tip, z, depth);
    const QVector3D tipEuler = l.tip->eulerAngles();
    // The lower segment points from joint to tip, so half a turn more makes the tip's own up point
    // back along the limb. A leg hanging straight down has angle -pi, which leaves the foot
    // upright at 0.
    l.tip->setEulerAngles({tipEuler.x(), tipEuler.y(), lowerAngle + float(pi)});
  };
  // Different depths keep the limbs from cutting into each other: the right ones lie toward the
  // camera, the left ones behind the body.
  placeLimb(rig.left, p.leftShoulder, p.leftElbow, p.leftHand, -0.1);
  placeLimb(rig.right, p.rightShoulder, p.rightElbow, p.rightHand, 0.14);
  placeLimb(rig.leftFoot, p.leftHip, p.leftKnee, p.leftFoot, -0.06);
  placeLimb(rig.rightFoot, p.rightHip, p.rightKnee, p.rightFoot, 0.11);

  const bool fox = rig.hero == DivaderaHero::fox;
  rig.tail->hidden = rig.tailTip->hidden = !fox;
  if (fox) {
    const float angle = placeSegment(*rig.tail, p.tailBase, p.tailTip, -0.28);
    placeAt(*rig.tailTip, p.tailTip, -0.28);
    rig.tailTip->setEulerAngles({0, 0, angle});
  }

  if (rig.hero == DivaderaHero::moth) {
    const double g = facing < 0 ? -1 : 1;
    // Roots used when no hit volume supplies one; g is only a sign, so a facing of 0 counts as
    // right.
    DivaderaPoint leftRoot{c.x - 0.35 * g, c.y + 0.18}, rightRoot{c.x + 0.35 * g, c.y + 0.18};
    if (f.attack > 0) {
      // The wings span the hit volumes that end at their tips.
      for (const auto& volume : {p.volume1, p.volume2, p.volume3}) {
        if (!volume) continue;
        const DivaderaPoint end{volume->x2, volume->y2}, start{volume->x1, volume->y1};
        // An exact comparison of points: a volume belongs to a wing only if it ends at the very
        // same coordinates as the tip. Without a match the wing keeps its usual root.
        if (end == p.leftWingTip) leftRoot = start;
        if (end == p.rightWingTip) rightRoot = start;
      }
    }
    placeSegment(*rig.leftWing, leftRoot, p.leftWingTip, -0.32);
    placeSegment(*rig.rightWing, rightRoot, p.rightWingTip, -0.25);
    // Must follow placeSegment, which sets the x and y angles to zero. The flap keeps the z angle
    // just computed, turns the wings in opposite directions, and beats faster in the air (14) than
    // on the ground (6).
    if (f.attack <= 0 && !reduceMotion) {
      const double k = f.grounded ? 6 : 14;
      const float flap = float(0.36 * std::sin(k * t));
      rig.leftWing->setEulerAngles({0, flap, rig.leftWing->eulerAngles().z()});
      rig.rightWing->setEulerAngles({0, -flap, rig.rightWing->eulerAngles().z()});
    }
  }

  rig.ribbon->hidden = rig.hero != DivaderaHero::moth;
  if (!rig.ribbon->hidden) placeSegment(*rig.ribbon, p.ribbonBase, p.ribbonTip, 0.24);

  // Visible while the item is held, and also for the rest of a hammer move if the item is already
  // gone. An empty item compares unequal, so it needs no separate test.
  const bool hammer = f.item == DivaderaItemKind::hammer || (f.attack > 0 && f.move == DivaderaMove::hammer);
  rig.weapon->hidden = rig.weaponHead->hidden = !hammer;
  if (hammer) {
    const float angle = placeSegment(*rig.weapon, p.weaponBase, p.weaponHead, 0.32);
    placeAt(*rig.weaponHead, p.weaponHead, 0.32);
    rig.weaponHead->setEulerAngles({0, 0, angle});
  }

  const auto& moveSpec = DivaderaMoveSpec::lookup(f.move, f.attackAir, f.hero);
  // attack counts down, so a move of 0.5 with 0.4 left has reached moment 0.1. Without a move the
  // number means nothing, which is why both uses below test f.attack first.
  const double moment = moveSpec.duration - f.attack;
  // Shown only while the neutral special winds up; from the end of its startup the held ability is
  // gone.
  rig.ability->hidden = !(f.attack > 0 && f.move == DivaderaMove::neutralSpecial && moment < moveSpec.startup);
  if (!rig.ability->hidden) {
    const bool between = rig.hero == DivaderaHero::moth || rig.hero == DivaderaHero::golem;
    // The moth and the golem hold it midway between both hands, the fox and the robot in the right
    // hand.
    const DivaderaPoint at =
        between ? DivaderaPoint{(p.leftHand.x + p.rightHand.x) / 2, (p.leftHand.y + p.rightHand.y) / 2} : p.rightHand;
    placeAt(*rig.ability, at, 0.42);
    // Grows with the charge, from 0.4 of full size at 0 to full size at 1.
    const float size = float(0.4 + 0.6 * p.charge);
    rig.ability->scale = {size, size, size};
  }

  if (rig.hero == DivaderaHero::robot) {
    // The complement of the ability's test: the jets burn from the end of the startup until the up
    // special is over.
    const bool jets = f.attack > 0 && f.move == DivaderaMove::upSpecial && moment >= moveSpec.startup;
    for (auto* jet : {rig.leftJet.get(), rig.rightJet.get()}) {
      jet->hidden = !jets;
      // The flame's length flickers between 0.68 and 0.92; with reduced motion it holds still at
      // 0.85.
      if (jets) jet->scale.setY(reduceMotion ? 0.85f : float(0.8 + 0.12 * std::sin(42 * moment)));
    }
  }
}

}  // namespace Orvanta::Arena
