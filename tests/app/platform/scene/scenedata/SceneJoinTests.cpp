// Joining pieces that never move apart: fewer draws, the same triangles in
// the same places with the same looks, and nothing joined that moves, fades,
// hides or blends on its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <vector>

#include "app/platform/scene/SceneDrawList.h"
#include "app/platform/scene/SceneJoin.h"
#include "app/platform/scene/SceneShapes.h"

namespace {

using namespace Orvanta;

std::shared_ptr<SceneMaterial> surface(QColor colour) {
  auto material = std::make_shared<SceneMaterial>();
  material->diffuse = colour;
  return material;
}

std::shared_ptr<SceneNode> piece(SceneNode& parent, std::shared_ptr<SceneGeometry> shape, QColor colour,
                                 QVector3D at) {
  shape->joinElements();
  shape->setFirstMaterial(surface(colour));
  auto node = SceneNode::make(std::move(shape));
  node->position = at;
  parent.addChild(node);
  return node;
}

// Every drawn triangle's corners in world space, by the colour it is drawn
// in and whether it is blended, sorted.
using Triangles = std::map<std::pair<QRgb, bool>, std::vector<std::array<float, 9>>>;

Triangles drawn(const Scene& scene, const SceneNode& eye, std::size_t& draws) {
  const SceneDrawList list = makeSceneDrawList(scene, eye, 1);
  draws = list.items.size();
  Triangles found;
  for (const SceneDrawItem& item : list.items) {
    const SceneGeometryElement& element = item.geometry->elements[item.element];
    auto& into = found[{item.material->diffuse.rgba(), item.blended}];
    for (std::size_t i = 0; i + 2 < element.indexCount(); i += 3) {
      std::array<float, 9> corners{};
      for (int c = 0; c < 3; ++c) {
        const QVector3D p = item.world.map(item.geometry->positions[element.index(i + std::size_t(c))]);
        // Rounded for the sort: the join multiplies in another order.
        for (int axis = 0; axis < 3; ++axis) corners[std::size_t(3 * c + axis)] = std::round(p[axis] * 1e3F) / 1e3F;
      }
      into.push_back(corners);
    }
  }
  for (auto& [look, triangles] : found) std::ranges::sort(triangles);
  return found;
}

TEST(SceneJoin, AlikePiecesBecomeOneDrawALookWithTheSameTrianglesAndTheRestStays) {
  Scene scene;
  auto eye = SceneNode::make();
  eye->camera = std::make_shared<SceneCamera>();
  eye->position = {0, 0, 20};
  scene.rootNode->addChild(eye);
  auto world = SceneNode::make();
  world->position = {1, 2, 0};
  scene.rootNode->addChild(world);
  // Two red pieces, one under a turned and stretched group, and two blue.
  piece(*world, SceneShapes::box(1, 1, 1, 0.1), Qt::red, {-3, 0, 0});
  auto group = SceneNode::make();
  group->position = {2, 1, -1};
  group->setEulerAngles({0.3F, 0.5F, 0});
  group->scale = {1.5F, 0.5F, 1};
  world->addChild(group);
  piece(*group, SceneShapes::sphere(0.5, 12), Qt::red, {0, 1, 0});
  piece(*group, SceneShapes::cone(0.2, 0.4, 1, 8), Qt::blue, {1, 0, 0});
  piece(*world, SceneShapes::box(2, 1, 1, 0), Qt::blue, {0, -3, 0});
  // Alone in its look: kept.
  const auto green = piece(*world, SceneShapes::box(1, 1, 1, 0), Qt::green, {0, 3, 0});
  const auto greenShape = green->geometry;
  // What moves on its own, fades, hides, is blended or mirrored: kept.
  const auto moving = piece(*world, SceneShapes::box(1, 1, 1, 0), Qt::red, {4, 0, 0});
  const auto underMoving = piece(*moving, SceneShapes::box(1, 1, 1, 0), Qt::red, {0, 1, 0});
  const auto faded = piece(*world, SceneShapes::box(1, 1, 1, 0), Qt::red, {-4, 2, 0});
  faded->opacity = 0.5;
  const auto hidden = piece(*world, SceneShapes::box(1, 1, 1, 0), Qt::red, {-4, -2, 0});
  hidden->hidden = true;
  const auto seeThrough = piece(*world, SceneShapes::box(1, 1, 1, 0), QColor(255, 0, 0, 128), {3, 3, 0});
  const auto seeThroughAgain = piece(*world, SceneShapes::box(1, 1, 1, 0), QColor(255, 0, 0, 128), {3, -3, 0});
  const auto mirrored = piece(*world, SceneShapes::box(1, 1, 1, 0), Qt::red, {-2, -3, 0});
  mirrored->scale = {-1, 1, 1};

  std::size_t before = 0, after = 0;
  const Triangles expected = drawn(scene, *eye, before);
  joinAlikePieces(*world, {moving.get()});
  const Triangles joined = drawn(scene, *eye, after);
  ASSERT_EQ(joined.size(), expected.size());
  for (const auto& [look, triangles] : expected) {
    ASSERT_TRUE(joined.contains(look));
    const auto& now = joined.at(look);
    ASSERT_EQ(now.size(), triangles.size());
    for (std::size_t t = 0; t < now.size(); ++t)
      for (std::size_t k = 0; k < 9; ++k) EXPECT_NEAR(now[t][k], triangles[t][k], 2e-3F) << t;
  }
  // Red: two joined into one, the moving one, the one under it, the faded and the mirrored;
  // blue: one; green; the two see-through ones.
  EXPECT_EQ(before, 11U);
  EXPECT_EQ(after, 9U);
  EXPECT_EQ(green->geometry, greenShape);
  for (const auto& kept : {moving, underMoving, faded, hidden, seeThrough, seeThroughAgain, mirrored})
    EXPECT_NE(kept->geometry, nullptr);
  // The joined ones hang from the parent, one geometry of its own vertices a look.
  const auto& children = world->children();
  const auto made = std::ranges::count_if(children, [&](const auto& child) {
    return child->geometry && child->geometry->elements.size() == 1 && child->children().empty() &&
           child->position == QVector3D() && child != green && child != faded && child != hidden &&
           child != seeThrough && child != seeThroughAgain && child != mirrored && child != moving;
  });
  EXPECT_EQ(made, 2);
}

}  // namespace
