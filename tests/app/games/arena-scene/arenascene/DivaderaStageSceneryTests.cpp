/*
 * Builds whole stages and inspects the resulting node tree and the scenery record that points into
 * it. Most tests go through Built, which runs buildStage on an empty scene; the record then gives
 * access to the world node, raised platforms, decorations and drifters. Small platform pieces
 * carry no usable handle, so they are found by colour and height and compared by x. The remaining
 * tests cover a rebuild on a scene already in use and the glow sprite on its own.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "app/games/arena-scene/DivaderaStageArt.h"
#include "app/games/arena-scene/DivaderaStageScenery.h"

namespace {

using namespace Orvanta;
using namespace Orvanta::Arena;

// Owns all that buildStage fills or reads. Members are initialised before the constructor body
// runs, so the glow image is ready when the stage is built.
struct Built {
  Scene scene;
  DivaderaStageScenery scenery;
  QImage glow = makeGlowImage();
  explicit Built(DivaderaStage stage) { buildStage(scene, scenery, stage, glow); }
};

// Identifies a piece by its look. The colour is plain RGB; placesOf adds the alpha.
struct Kind {
  QRgb color;
  float height;
};

// The x of a platform group's pieces of one colour and height.
std::vector<float> placesOf(const SceneNode& group, Kind kind) {
  std::vector<float> xs;
  for (const auto& child : group.children()) {
    // Children without geometry have no box to measure, and pieces with several materials have no
    // single colour to match.
    if (!child->geometry || child->geometry->materials.size() != 1) continue;
    const auto [low, high] = child->geometry->boundingBox();
    if (child->geometry->firstMaterial()->diffuse.rgb() == (0xFF000000 | kind.color) &&
        std::abs(high.y() - low.y() - kind.height) < 1e-4f) {
      // The x is relative to the group, and the order is that of the children, which expectPlaces
      // relies on.
      xs.push_back(child->position.x());
    }
  }
  return xs;
}

void expectPlaces(const std::vector<float>& actual, std::vector<float> expected) {
  // A failed ASSERT leaves only this helper, but it does stop the loop from reading past the
  // shorter list.
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], 1e-4f) << i;
}

const Kind tick{0xF9D28B, 0.015f};
const Kind tuft{0x9FAA8E, 0.4f};
const Kind blossom{0xF1BBBF, 0.18f};

TEST(DivaderaStageScenery, EachStageListsItsRaisedPlatformsDecorationsAndDrifters) {
  const struct {
    DivaderaStage stage;
    std::size_t platforms, raised, decorations, drifters;
    QRgb fog;
  } cases[] = {{DivaderaStage::shrine, 4, 3, 0, 20, 0x5F6488},
               {DivaderaStage::grove, 3, 2, 24, 18, 0x152D48},
               {DivaderaStage::foundry, 5, 3, 1, 18, 0x2A2442}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.stage));
    Built built(c.stage);
    const auto& scenery = built.scenery;
    EXPECT_EQ(scenery.stage, c.stage);
    // Guards the indexing by next below.
    ASSERT_EQ(scenery.platforms.size(), c.raised);
    const auto all = platforms(c.stage);
    ASSERT_EQ(all.size(), c.platforms);
    std::size_t next = 0;
    for (const auto& platform : all) {
      // Platforms at height 0 are floors and have no entry in scenery.platforms, so next advances
      // only for raised ones. The shrine has 4 platforms and 3 entries, the foundry 5 and 3.
      if (platform.y == 0) continue;
      const auto& raised = scenery.platforms[next++];
      EXPECT_EQ(raised.platform.x, platform.x);
      EXPECT_EQ(raised.platform.y, platform.y);
      EXPECT_EQ(raised.node->name, QStringLiteral("raisedPlatform"));
      EXPECT_EQ(raised.node->position, QVector3D(platform.x, platform.y, 0));
      EXPECT_EQ(raised.node->parent(), scenery.world.get());
    }
    // Floors are drawn but stay unnamed.
    for (std::size_t i = 0; i < all.size(); ++i) {
      // Relies on the platform groups being the world's first children, in the order platforms()
      // lists them. Adding another node before them in buildStage breaks this lookup.
      if (all[i].y == 0) {
        EXPECT_TRUE(scenery.world->children()[i]->name.isEmpty());
      }
    }
    EXPECT_EQ(scenery.decorations.size(), c.decorations);
    ASSERT_EQ(scenery.drifters.size(), c.drifters);
    for (const auto& drifter : scenery.drifters) EXPECT_EQ(drifter.node->position, drifter.origin);
    EXPECT_EQ(built.scene.fog.color.rgb(), 0xFF000000 | c.fog);
    EXPECT_EQ(built.scene.fog.startDistance, 48);
    EXPECT_EQ(built.scene.fog.endDistance, 125);
    EXPECT_EQ(built.scene.backgroundImage, makeSkyGradient(c.stage));
  }
}

TEST(DivaderaStageScenery, TicksTuftsAndBlossomsFollowThePlatformsWidth) {
  Built shrine(DivaderaStage::shrine);
  const SceneNode& floor = *shrine.scenery.world->children()[0];
  // Ticks are 1.4 apart, and a thirteenth would stand at 8.5.
  expectPlaces(placesOf(floor, tick), {-8.3f, -6.9f, -5.5f, -4.1f, -2.7f, -1.3f, 0.1f, 1.5f, 2.9f, 4.3f, 5.7f, 7.1f});
  expectPlaces(placesOf(floor, tuft), {-8.1f, -6.3f, -4.5f, -2.7f, -0.9f, 0.9f, 2.7f, 4.5f, 6.3f});
  // A blossom goes with every second tuft, 0.18 to its right: -8.1 + 0.18 = -7.92, then -4.5 +
  // 0.18 = -4.32.
  expectPlaces(placesOf(floor, blossom), {-7.92f, -4.32f, -0.72f, 2.88f, 6.48f});

  const SceneNode& narrow = *shrine.scenery.platforms[0].node;
  expectPlaces(placesOf(narrow, tick), {-1.3f, 0.1f});
  expectPlaces(placesOf(narrow, tuft), {-1.1f, 0.7f});
  expectPlaces(placesOf(narrow, blossom), {-0.92f});

  // The foundry's width-3 ledges have ticks and no growth.
  Built foundry(DivaderaStage::foundry);
  const SceneNode& ledge = *foundry.scenery.platforms[1].node;
  ASSERT_EQ(foundry.scenery.platforms[1].platform.width, 3);
  // Width 3 reaches from -1.5 to 1.5. The first tick is 0.7 in from the left, at -0.8, the second
  // 1.4 further at 0.6, and a third at 2.0 would be off the ledge.
  expectPlaces(placesOf(ledge, {0xFF9853, 0.015f}), {-0.8f, 0.6f});
  // Growth stands behind the edge, at z = -0.9.
  EXPECT_TRUE(std::ranges::none_of(ledge.children(), [](const auto& c) { return c->position.z() == -0.9f; }));
  // The counter-check: a platform with growth does have children at exactly this z, so the none_of
  // above cannot pass merely because the depth changed.
  EXPECT_FALSE(std::ranges::none_of(narrow.children(), [](const auto& c) { return c->position.z() == -0.9f; }));
}

TEST(DivaderaStageScenery, ShrineBannersDriftFirstAndGlintsShareOneGeometry) {
  Built built(DivaderaStage::shrine);
  const auto& drifters = built.scenery.drifters;
  EXPECT_EQ(drifters[0].origin, QVector3D(-4.7f, 3.4f, -3.3f));
  EXPECT_EQ(drifters[1].origin, QVector3D(4.7f, 3.4f, -3.3f));
  // Indices 0 and 1 are the banners, so sharing is checked from the first glint, index 2. The
  // comparison is of the geometry handles, not of equal shapes.
  for (std::size_t i = 3; i < drifters.size(); ++i) EXPECT_EQ(drifters[i].node->geometry, drifters[2].node->geometry);
  EXPECT_NE(drifters[0].node->geometry, drifters[1].node->geometry);
}

TEST(DivaderaStageScenery, ARebuildReplacesTheWorldAndKeepsWhatElseHangsFromTheRoot) {
  Built built(DivaderaStage::shrine);
  auto figure = SceneNode::make();
  built.scene.rootNode->addChild(figure);
  // Holding the old world keeps it alive after the rebuild, so that its parent can still be
  // examined.
  const auto shrineWorld = built.scenery.world;
  buildStage(built.scene, built.scenery, DivaderaStage::grove, built.glow);
  const auto& children = built.scene.rootNode->children();
  EXPECT_EQ(std::ranges::count_if(children, [](const auto& c) { return c->name == QStringLiteral("divaderaStage"); }), 1);
  EXPECT_EQ(shrineWorld->parent(), nullptr);
  EXPECT_NE(std::ranges::find(children, figure), children.end());
  ASSERT_EQ(built.scenery.platforms.size(), 2u);
  EXPECT_EQ(built.scenery.platforms[1].platform.y, 4.5);
  // The lists are replaced, not appended to: the shrine's 20 drifters would otherwise make this
  // 38.
  EXPECT_EQ(built.scenery.drifters.size(), 18u);
  EXPECT_EQ(built.scenery.decorations.size(), 24u);
}

TEST(DivaderaStageScenery, GlowSpritesAreMaskedUnlitPlanes) {
  const QImage mask = makeGlowImage();
  const auto sprite = makeGlowSprite(0xFFD9A0, 23, 0.55, mask);
  // The opacity sits on the node, apart from the material checked below.
  EXPECT_DOUBLE_EQ(sprite->opacity, 0.55);
  const auto [low, high] = sprite->geometry->boundingBox();
  EXPECT_NEAR(high.x() - low.x(), 23, 1e-4);
  EXPECT_NEAR(high.y() - low.y(), 23, 1e-4);
  const auto& material = *sprite->geometry->firstMaterial();
  EXPECT_EQ(material.transparentImage, mask);
  EXPECT_EQ(material.lightingModel, SceneLightingModel::constant);
  EXPECT_TRUE(material.doubleSided);
  EXPECT_FALSE(material.writesToDepthBuffer);
  EXPECT_TRUE(material.needsBlending());
}

}  // namespace
