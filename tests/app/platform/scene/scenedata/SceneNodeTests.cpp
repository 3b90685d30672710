// The scene layer as data: the Euler convention, transforms, opacity and
// hiding down the tree, clones and flattened clones.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "app/platform/scene/Scene.h"
#include "app/platform/scene/SceneDrawList.h"
#include "app/platform/scene/SceneShapes.h"

namespace {

using namespace Orvanta;

// An absolute bound per component. Quarter turns given as floats leave residues near 4e-8 where
// exact arithmetic gives 0, so the vectors cannot be compared for equality.
constexpr float nodeTolerance = 1e-5F;

// EXPECT_NEAR does not end the test, so one call can report several bad axes. Failures carry this
// helper's line rather than the caller's, so `what` has to tell the calls apart.
void expectNear(const QVector3D& actual, const QVector3D& expected, const char* what) {
  for (int axis = 0; axis < 3; ++axis) {
    EXPECT_NEAR(actual[axis], expected[axis], nodeTolerance) << what << " axis " << axis;
  }
}

// Each call makes a new material, so two of the same colour still differ as pointers. The clone
// tests below compare materials by pointer.
std::shared_ptr<SceneMaterial> coloured(Qt::GlobalColor color) {
  auto material = std::make_shared<SceneMaterial>();
  material->diffuse = color;
  return material;
}

TEST(SceneEulerAngles, ADirectionalLightTurnedByMinusHalfPiAboutXShinesDown) {
  Scene scene;
  auto lamp = SceneNode::make();
  lamp->light = std::make_shared<SceneLight>();
  // A light shines along its node's −z. Turning (0, 0, −1) by −π/2 about x gives y =
  // −(−1)·sin(−π/2) = −1, which is straight down.
  lamp->setEulerAngles({static_cast<float>(-std::numbers::pi / 2), 0, 0});
  scene.rootNode->addChild(lamp);
  const SceneDrawList list = makeSceneDrawList(scene, *scene.rootNode, 1.0);
  ASSERT_EQ(list.lights.size(), 1U);
  expectNear(list.lights[0].direction, {0, -1, 0}, "direction");
}

TEST(SceneEulerAngles, RollIsAppliedFirstThenYawThenPitch) {
  constexpr auto quarter = static_cast<float>(std::numbers::pi / 2);
  struct Case {
    QVector3D euler, vector, turned;
  };
  // Each case turns about two axes and leaves the third angle at 0, so together they fix the order
  // of each pair. Swapped, the results would be (0, 0, −1), (0, −1, 0) and (1, 0, 0) instead.
  const Case cases[] = {
      // Roll takes +x to +y, which yaw then leaves alone.
      {{0, quarter, quarter}, {1, 0, 0}, {0, 1, 0}},
      // Yaw takes +z to +x, which pitch then leaves alone.
      {{quarter, quarter, 0}, {0, 0, 1}, {1, 0, 0}},
      // Roll leaves +z alone; pitch by a quarter turn takes it to −y.
      {{quarter, 0, quarter}, {0, 0, 1}, {0, -1, 0}},
  };
  for (const Case& c : cases) {
    auto node = SceneNode::make();
    node->setEulerAngles(c.euler);
    expectNear(node->transform().mapVector(c.vector), c.turned, "turned vector");
    // With yaw at a quarter turn only the sum of pitch and roll matters, so the first two cases
    // are the same rotation. No reading of the rotation alone could return both triples: the node
    // has to keep the angles it was given.
    expectNear(node->eulerAngles(), c.euler, "angles as set");
  }
}

TEST(SceneEulerAngles, AnglesReadFromAnOrientationGiveTheSameRotation) {
  for (const QVector3D euler : {QVector3D(0.3F, -1.1F, 2.0F), QVector3D(-0.6F, -0.6F, 0.0F), QVector3D(1.2F, 0.4F, -2.9F)}) {
    auto set = SceneNode::make();
    set->setEulerAngles(euler);
    auto read = SceneNode::make();
    read->setOrientation(set->orientation());
    auto again = SceneNode::make();
    // The angles themselves are not compared, as different triples can describe one rotation. They
    // go back into a third node, and matching images of the three unit axes prove the rotations
    // equal.
    again->setEulerAngles(read->eulerAngles());
    for (const QVector3D v : {QVector3D(1, 0, 0), QVector3D(0, 1, 0), QVector3D(0, 0, 1)}) {
      expectNear(again->transform().mapVector(v), set->transform().mapVector(v), "axis");
    }
  }
}

TEST(SceneNodeTransforms, WorldTransformsComposeTranslationRotationAndNonUniformScale) {
  auto parent = SceneNode::make();
  parent->position = {1, 0, 0};
  parent->scale = {2, 1, 1};
  auto child = SceneNode::make();
  child->position = {1, 0, 0};
  child->setEulerAngles({0, static_cast<float>(std::numbers::pi / 2), 0});
  parent->addChild(child);
  // The parent's x scale doubles the child's offset.
  expectNear(child->worldPosition(), {3, 0, 0}, "position");
  // The child's yaw turns its −z toward −x.
  expectNear(child->worldTransform().mapVector({0, 0, -1}).normalized(), {-1, 0, 0}, "forward");

  auto copy = SceneNode::make();
  // Splitting a matrix into position, rotation and scale works here because the quarter turn keeps
  // the child's axes along the parent's. At another angle the uneven scale would add a shear that
  // those three cannot hold.
  copy->setTransform(child->worldTransform());
  expectNear(copy->position, {3, 0, 0}, "taken-apart position");
  expectNear(copy->scale, {1, 1, 2}, "taken-apart scale (the parent's x lies along the child's z)");

  // Looking at the origin from a turned rig.
  auto rig = SceneNode::make();
  rig->position = {1, 0, 0};
  rig->setEulerAngles({0, 0.8F, 0});
  auto eye = SceneNode::make();
  eye->position = {0, 0, 8};
  rig->addChild(eye);
  // The target is in world space, so the rig must already be the parent here. Aimed before being
  // attached, the eye would end up facing the rig's own position (1, 0, 0) instead of the origin.
  eye->look({0, 0, 0});
  expectNear(eye->worldTransform().mapVector({0, 0, -1}).normalized(), (-eye->worldPosition()).normalized(),
             "looks at the origin");
  // Up stays exactly +y only because eye and target are both at height 0; a raised eye would tilt
  // it.
  expectNear(eye->worldTransform().mapVector({0, 1, 0}).normalized(), {0, 1, 0}, "keeps +y up");
}

TEST(SceneNodeOpacity, OpacityMultipliesDownTheTreeAndHidingRemovesASubtree) {
  Scene scene;
  auto group = SceneNode::make();
  group->opacity = 0.5;
  auto middle = SceneNode::make();
  middle->opacity = 0.5;
  auto leaf = SceneNode::make(SceneShapes::plane(1, 1));
  leaf->opacity = 0.8;
  scene.rootNode->addChild(group);
  group->addChild(middle);
  middle->addChild(leaf);
  // 0.5 · 0.5 · 0.8 = 0.2, the leaf's own opacity included.
  EXPECT_DOUBLE_EQ(leaf->presentationOpacity(), 0.2);

  SceneDrawList list = makeSceneDrawList(scene, *scene.rootNode, 1.0);
  // One item, since the two groups carry no geometry of their own.
  ASSERT_EQ(list.items.size(), 1U);
  EXPECT_DOUBLE_EQ(list.items[0].opacity, 0.2);
  EXPECT_TRUE(list.items[0].blended) << "a see-through node draws in the blended pass";

  middle->hidden = true;
  EXPECT_TRUE(leaf->isHiddenInTree());
  EXPECT_TRUE(makeSceneDrawList(scene, *scene.rootNode, 1.0).items.empty());
  // Shown again before the opacity changes, so that the next empty list can only come from the
  // zero.
  middle->hidden = false;
  group->opacity = 0.0;
  EXPECT_TRUE(makeSceneDrawList(scene, *scene.rootNode, 1.0).items.empty()) << "nothing to draw at opacity 0";
}

TEST(SceneNodeTree, ChildrenMoveBetweenParentsAndAreFoundByName) {
  auto a = SceneNode::make();
  auto b = SceneNode::make();
  auto child = SceneNode::make();
  child->name = "flap";
  auto grandchild = SceneNode::make();
  grandchild->name = "deep";
  a->addChild(child);
  child->addChild(grandchild);
  EXPECT_EQ(a->childNode("deep", SceneSearch::childrenOnly), nullptr);
  EXPECT_EQ(a->childNode("deep", SceneSearch::recursively), grandchild);
  // No removal comes first: adding a node to a new parent also takes it out of the old one's
  // children.
  b->addChild(child);
  EXPECT_TRUE(a->children().empty());
  EXPECT_EQ(child->parent(), b.get());
  child->removeFromParent();
  EXPECT_TRUE(b->children().empty());
  EXPECT_EQ(child->parent(), nullptr);
}

TEST(SceneNodeClone, AClonesSubtreeSharesGeometryMaterialsAndLightsButNotTransforms) {
  auto material = coloured(Qt::gray);
  auto geometry = SceneShapes::box(1, 1, 1);
  geometry->setFirstMaterial(material);
  auto original = SceneNode::make();
  original->name = "model";
  auto part = SceneNode::make(geometry);
  part->position = {0, 1, 0};
  part->light = std::make_shared<SceneLight>();
  original->addChild(part);

  auto copy = original->clone();
  EXPECT_EQ(copy->name, "model");
  ASSERT_EQ(copy->children().size(), 1U);
  const auto& copiedPart = copy->children()[0];
  // The node is a new object, while the geometry and light below are the same pointers as the
  // original's.
  EXPECT_NE(copiedPart, part);
  EXPECT_EQ(copiedPart->geometry, geometry) << "the mesh is not copied";
  EXPECT_EQ(copiedPart->light, part->light);
  expectNear(copiedPart->position, {0, 1, 0}, "position");

  // A fill-mode change on the shared material shows in every copy.
  material->fillMode = SceneFillMode::lines;
  EXPECT_EQ(copiedPart->geometry->firstMaterial()->fillMode, SceneFillMode::lines);
  copiedPart->position = {5, 5, 5};
  expectNear(part->position, {0, 1, 0}, "the original stays");
}

TEST(SceneNodeClone, AFlattenedCloneIsOneGeometryWhoseElementsKeepTheirMaterials) {
  auto group = SceneNode::make();
  group->name = "rallyMount3";
  group->position = {0, 2, 0};
  auto red = coloured(Qt::red);
  auto blue = coloured(Qt::blue);
  auto green = coloured(Qt::green);
  auto boxGeometry = SceneShapes::box(1, 1, 1);
  boxGeometry->setFirstMaterial(red);
  auto block = SceneNode::make(boxGeometry);
  // A cylinder's three elements over two materials: side blue, top green, bottom blue.
  auto can = SceneShapes::cylinder(0.5, 1, 8);
  // The third element wraps round to the first material.
  can->materials = {blue, green};
  auto canister = SceneNode::make(can);
  canister->position = {2, 0, 0};
  auto hiddenPart = SceneNode::make(SceneShapes::sphere(1, 12));
  hiddenPart->hidden = true;
  group->addChild(block);
  group->addChild(canister);
  group->addChild(hiddenPart);

  const auto flat = group->flattenedClone();
  EXPECT_EQ(flat->name, "rallyMount3");
  expectNear(flat->position, {0, 2, 0}, "keeps its own transform");
  EXPECT_TRUE(flat->children().empty());
  ASSERT_TRUE(flat->geometry);
  const SceneGeometry& merged = *flat->geometry;
  EXPECT_EQ(merged.positions.size(), boxGeometry->positions.size() + can->positions.size())
      << "the hidden part is left out";
  // The box's six elements share red and come first, as the block was added first; the canister's
  // three follow.
  const std::vector<std::shared_ptr<SceneMaterial>> expected = {red, red, red, red, red, red, blue, green, blue};
  ASSERT_EQ(merged.elements.size(), expected.size());
  for (std::size_t k = 0; k < expected.size(); ++k) {
    EXPECT_EQ(merged.materialForElement(k), expected[k]) << "element " << k;
  }
  // The canister's vertices moved by its position into the group's space.
  const auto [low, high] = merged.boundingBox();
  // The group's own y of 2 must not be in the vertices, because the clone keeps it as its position
  // and it would count twice. The hidden sphere of radius 1 would have pushed this corner to −1.
  expectNear(low, {-0.5F, -0.5F, -0.5F}, "low corner");
  expectNear(high, {2.5F, 0.5F, 0.5F}, "high corner");
  EXPECT_EQ(merged.normals.size(), merged.positions.size());
}

TEST(SceneBillboard, ABillboardTakesTheCamerasAxesWhateverItsParentsTurn) {
  Scene scene;
  auto turned = SceneNode::make();
  turned->setEulerAngles({0.7F, 1.9F, -0.4F});
  auto badge = SceneNode::make(SceneShapes::plane(1, 1));
  badge->billboard = true;
  badge->scale = {2, 2, 2};
  badge->position = {0, 3, 0};
  turned->addChild(badge);
  scene.rootNode->addChild(turned);
  auto eye = SceneNode::make();
  eye->camera = std::make_shared<SceneCamera>();
  eye->position = {4, 1, 9};
  scene.rootNode->addChild(eye);
  eye->look({0, 0, 0});

  // The eye is passed as the point of view because the billboard's axes depend on it.
  const SceneDrawList list = makeSceneDrawList(scene, *eye, 1.0);
  ASSERT_EQ(list.items.size(), 1U);
  const QMatrix4x4 world = list.items[0].world;
  const QMatrix4x4 camera = eye->worldTransform();
  for (int c = 0; c < 3; ++c) {
    // Columns 0 to 2 are the item's axes in world space: the unscaled camera's unit axes,
    // lengthened by the badge's scale of 2.
    expectNear(world.column(c).toVector3D(), camera.column(c).toVector3D() * 2, "axis");
  }
  // Only the axes ignore the parent. The offset (0, 3, 0) is still carried round by its turn.
  expectNear(world.column(3).toVector3D(), badge->worldPosition(), "position");
}

}  // namespace
