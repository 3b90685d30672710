// The terrain strip: its window, its rebuild rule, its walls and the flat
// rows of wide views.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/games/rally-engine/RallyCanyonTerrain.h"
#include "app/games/rally-engine/RallyEngine.h"
#include "app/games/rally-scene/RallyArt.h"
#include "app/games/rally-scene/RallyTerrainStrip.h"
#include "app/platform/scene/SceneGeometry.h"
#include "app/platform/scene/SceneMaterial.h"
#include "app/platform/scene/SceneNode.h"

using namespace Orvanta;
using namespace Orvanta::Rally;

namespace {

std::shared_ptr<SceneNode> child(const SceneNode& node, const QString& name) {
  for (const auto& c : node.children())
    if (c->name == name) return c;
  return nullptr;
}

}  // namespace

TEST(RallyTerrainStrip, WindowAndRebuildRule) {
  RallyEngine engine(11, {RallySetup{}}, RallyStage::desert, 2000);
  RallyTerrainStrip strip(std::make_shared<SceneMaterial>());
  EXPECT_TRUE(strip.needsRebuild(100, 4, engine.seed)) << "a fresh strip is always built";
  strip.rebuild(engine, 100, 4, RallyArt::cliffImage(engine.stage));
  EXPECT_FALSE(strip.needsRebuild(100, 4, engine.seed));
  EXPECT_TRUE(strip.needsRebuild(101, 4, engine.seed));
  EXPECT_TRUE(strip.needsRebuild(100, 8, engine.seed));
  EXPECT_TRUE(strip.needsRebuild(100, 4, engine.seed + 1));
  strip.invalidate();
  EXPECT_TRUE(strip.needsRebuild(100, 4, engine.seed)) << "a stage switch rebuilds";

  strip.rebuild(engine, 100, 4, RallyArt::cliffImage(engine.stage));
  const SceneNode& node = *strip.node();
  EXPECT_EQ(node.name, "rallyTerrain");
  EXPECT_EQ(node.position.z(), 400.0f);
  const SceneGeometry& ground = *node.geometry;
  ASSERT_EQ(ground.positions.size(), 64u * 23u);
  EXPECT_EQ(ground.colors.size(), ground.positions.size());
  EXPECT_EQ(ground.elements.at(0).indexCount(), 63u * 22u * 6u);
  // z from 360 to 612, stored relative to the node; x across the corridor.
  EXPECT_FLOAT_EQ(ground.positions.front().z() + 400, 360);
  EXPECT_FLOAT_EQ(ground.positions.back().z() + 400, 612);
  EXPECT_FLOAT_EQ(ground.positions.front().x(), -31.68f);
  EXPECT_FLOAT_EQ(ground.positions[22].x(), 31.68f);
  // The ground is the race's ground.
  for (const std::size_t i : {1u, 500u, 1470u}) {
    const QVector3D p = ground.positions[i];
    EXPECT_NEAR(p.y(), engine.groundHeight(p.x(), p.z() + 400).value_or(1e9), 1e-2);
  }
  EXPECT_EQ(node.children().size(), 2u);
  strip.rebuild(engine, 120, 4, RallyArt::cliffImage(engine.stage));
  EXPECT_EQ(node.children().size(), 2u) << "the walls go with the ground";
}

TEST(RallyTerrainStrip, WallsPerStage) {
  for (const RallyStage stage : {RallyStage::desert, RallyStage::canyon, RallyStage::alpine}) {
    SCOPED_TRACE(std::string(rawValue(stage)));
    RallyEngine engine(4, {RallySetup{}}, stage, 2000);
    RallyTerrainStrip strip(std::make_shared<SceneMaterial>());
    strip.rebuild(engine, 30, 4, RallyArt::cliffImage(stage));
    const auto left = child(*strip.node(), "leftBoundary");
    const auto right = child(*strip.node(), "rightBoundary");
    ASSERT_TRUE(left && right);
    EXPECT_EQ(left->geometry->positions.size(), 128u);
    EXPECT_EQ(left->geometry->elements.at(0).indexCount(), 63u * 6u);
    EXPECT_FLOAT_EQ(right->geometry->positions[0].x(), -31.68f);
    EXPECT_EQ(right->geometry->normals[0], QVector3D(1, 0, 0));
    EXPECT_EQ(left->geometry->normals[0], QVector3D(-1, 0, 0));
    EXPECT_TRUE(left->geometry->firstMaterial()->repeatsDiffuseHorizontally);
    for (std::size_t j = 0; j < 64; ++j) {
      const float skirt = right->geometry->positions[2 * j].y() - right->geometry->positions[2 * j + 1].y();
      EXPECT_NEAR(skirt, 24, 1e-3);
      const float rise = left->geometry->positions[2 * j].y() - left->geometry->positions[2 * j + 1].y();
      if (stage == RallyStage::canyon) {
        EXPECT_GE(rise, 26 - 4.6 - 1e-3);
        EXPECT_LE(rise, 26 + 4.6 + 1e-3);
      } else {
        EXPECT_NEAR(rise, 24, 1e-3);
      }
    }
  }
}

TEST(RallyTerrainStrip, WideViewsHaveFlatRows) {
  RallyEngine engine(2, {RallySetup{}}, RallyStage::alpine, 2000);
  RallyTerrainStrip strip(std::make_shared<SceneMaterial>());
  strip.rebuild(engine, 3, 16, RallyArt::cliffImage(engine.stage));
  const SceneGeometry& ground = *strip.node()->geometry;
  for (int r = 0; r < 64; ++r) {
    const float z = ground.positions[std::size_t(23 * r)].z() + 48;
    for (int c = 0; c < 23; ++c)
      EXPECT_NEAR(ground.positions[std::size_t(23 * r + c)].y(), courseWaves(z) - 1.5, 1e-3) << r << " " << c;
  }
}
