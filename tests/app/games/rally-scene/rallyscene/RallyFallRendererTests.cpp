// Fall bursts: the edge point, the burst's life and its nodes, and the
// edge flash that shows only for a spot off screen.
#include <gtest/gtest.h>

#include <cmath>

#include "app/games/rally-engine/RallyCanyonTerrain.h"
#include "app/games/rally-engine/RallyEngine.h"
#include "app/games/rally-scene/RallyFallRenderer.h"
#include "app/platform/scene/Scene.h"
#include "app/platform/scene/SceneCamera.h"
#include "app/platform/scene/SceneGeometry.h"
#include "app/platform/scene/SceneMaterial.h"
#include "app/platform/scene/SceneNode.h"
#include "app/platform/scene/SceneShapes.h"

using namespace Orvanta;
using namespace Orvanta::Rally;

namespace {

// The velocity is the same for every fall, so tests differ only in place and start time.
RallyFall fallAt(double x, double z, double time) {
  RallyFall fall;
  fall.time = time;
  fall.position = {x, 0, z};
  fall.velocity = {2, 1, 10};
  return fall;
}

// A small world whose root has exactly two children, the camera and the buggy; the node counts in
// the tests start from that 2. The blue paint is on a child of the buggy node, so a burst has to
// search below the node to find it.
struct FallScene {
  Scene scene;
  std::shared_ptr<SceneNode> camera = SceneNode::make();
  std::shared_ptr<SceneNode> buggy = SceneNode::make();
  FallScene() {
    camera->camera = std::make_shared<SceneCamera>();
    camera->camera->fieldOfView = 58;
    scene.rootNode->addChild(camera);
    auto body = SceneShapes::box(1, 1, 2);
    auto paint = std::make_shared<SceneMaterial>();
    paint->diffuse = Qt::blue;
    body->setFirstMaterial(paint);
    buggy->addChild(SceneNode::make(body));
    scene.rootNode->addChild(buggy);
  }
};

}  // namespace

// The side is chosen by the sign of the fall's x. Zero counts as positive, and so must -0.0, which
// a test of the sign bit alone would send to the other edge.
TEST(RallyFallRenderer, EdgePointAndShards) {
  RallyEngine engine(1, {RallySetup{}}, RallyStage::canyon, 2000);
  EXPECT_EQ(fallEdgePoint(fallAt(-3, 200, 0), engine).x, -36.68);
  EXPECT_EQ(fallEdgePoint(fallAt(0, 200, 0), engine).x, 36.68);
  EXPECT_EQ(fallEdgePoint(fallAt(-0.0, 200, 0), engine).x, 36.68);
  // The height is read at x 31.58, which is 5.1 inside the edge, and then raised by 4.
  EXPECT_DOUBLE_EQ(fallEdgePoint(fallAt(5, 200, 0), engine).y, *engine.groundHeight(31.58, 200) + 4);
  // Far beyond the terrain: the course's base alone.
  EXPECT_DOUBLE_EQ(fallEdgePoint(fallAt(5, 2e6, 0), engine).y, courseWaves(2e6) + 4);
  const Vec3 edge{36.68, 10, 200};
  EXPECT_EQ(fallShardPosition(fallAt(5, 200, 0), 3, 0.5, edge), edge) << "shards wait for the glide";
  // The glide takes 0.65 s, so at 1.65 s the shard has flown for exactly one second. That makes
  // the drop 4.9 and lets the speeds be read straight off as distances.
  const Vec3 flown = fallShardPosition(fallAt(5, 200, 0), 0, 1.65, edge);
  EXPECT_NEAR(flown.x, 36.68 + 5 + 0.24, 1e-9);
  EXPECT_NEAR(flown.y, 10 + 4 + 0.12 - 4.9, 1e-9);
}

// Follows one racer through a fall, a second fall and the return, on one renderer. Times are
// absolute, and each burst is aged from its own record's `time`.
TEST(RallyFallRenderer, BurstsLiveForTheirFallAndLeaveNothing) {
  RallyEngine engine(1, {RallySetup{}}, RallyStage::desert, 2000);
  FallScene world;
  RallyFallRenderer falls;
  RallyBody body;
  body.fallen = true;
  // Fallen without a record: hidden, no burst.
  falls.update(engine, {body}, {world.buggy}, world.scene, *world.camera, 0, 1, 1.6);
  EXPECT_TRUE(world.buggy->hidden);
  EXPECT_TRUE(falls.bursts().empty());

  body.fall = fallAt(10, 300, 1);
  falls.update(engine, {body}, {world.buggy}, world.scene, *world.camera, 0, 1.2, 1.6);
  ASSERT_EQ(falls.bursts().size(), 1u);
  // A copy, so that the old nodes can still be compared once the burst has been replaced.
  const auto first = falls.bursts().at(0);
  // The two nodes of the world, then 18 added by the burst. The edge flash is not among them,
  // since it hangs on the camera.
  EXPECT_EQ(world.scene.rootNode->children().size(), 2u + 1u + 1u + 16u);
  EXPECT_EQ(world.camera->children().size(), 1u);
  EXPECT_FALSE(world.buggy->hidden) << "still gliding";
  // At 0.2 s into the glide the buggy is already fading but still visible.
  EXPECT_LT(world.buggy->opacity, 1);
  EXPECT_TRUE(first.shards[0]->hidden);
  EXPECT_EQ(first.wire->geometry->firstMaterial()->fillMode, SceneFillMode::lines);
  EXPECT_EQ(first.shards[0]->geometry->firstMaterial()->diffuse, QColor(Qt::blue)) << "the buggy's paint";

  // The same fall keeps its nodes; another fall replaces them.
  falls.update(engine, {body}, {world.buggy}, world.scene, *world.camera, 0, 1.3, 1.6);
  EXPECT_EQ(falls.bursts().at(0).wire, first.wire);
  body.fall = fallAt(-10, 320, 1.2);
  // The new fall began at 1.2, so at 1.9 it is 0.7 s old, just past the 0.65 s glide: the buggy
  // hides and the shards appear.
  falls.update(engine, {body}, {world.buggy}, world.scene, *world.camera, 0, 1.9, 1.6);
  EXPECT_NE(falls.bursts().at(0).wire, first.wire);
  // The same total as before: the first burst's nodes were removed, not left beside the new ones.
  EXPECT_EQ(world.scene.rootNode->children().size(), 2u + 1u + 1u + 16u);
  EXPECT_TRUE(world.buggy->hidden) << "past the glide";
  EXPECT_FALSE(falls.bursts().at(0).shards[0]->hidden);

  // 2.1 s on, nothing is left.
  falls.update(engine, {body}, {world.buggy}, world.scene, *world.camera, 0, 3.4, 1.6);
  EXPECT_TRUE(falls.bursts().empty());
  // At 3.4 the second fall is 2.2 s old, and the root is back to its own two children.
  EXPECT_EQ(world.scene.rootNode->children().size(), 2u);
  EXPECT_TRUE(world.camera->children().empty());

  // Back on the course: shown again at full opacity.
  body.fallen = false;
  // The fall record is still set, so it is `fallen` alone that decides whether the buggy shows.
  falls.update(engine, {body}, {world.buggy}, world.scene, *world.camera, 0, 3.5, 1.6);
  EXPECT_FALSE(world.buggy->hidden);
  EXPECT_EQ(world.buggy->opacity, 1);
}

// Both cases use the same fall and the same moment; only the camera's direction differs. The
// fallen racer has index 1, so its burst is found under 1 while the local racer stays on the
// course.
TEST(RallyFallRenderer, TheEdgeFlashShowsOnlyForASpotOffScreen) {
  RallyEngine engine(1, {RallySetup{}, RallySetup{}}, RallyStage::desert, 2000);
  FallScene world;
  auto other = SceneNode::make();
  world.scene.rootNode->addChild(other);
  RallyBody local;
  local.position = {0, 0, 300};
  RallyBody fallen;
  fallen.fallen = true;
  fallen.fall = fallAt(10, 300, 1);
  const Vec3 edge = fallEdgePoint(*fallen.fall, engine);
  struct Case {
    const char* name;
    QVector3D look;
    double opacity;
  };
  // At 1.7 the flash is 0.05 s into a 0.4 s fade from 0.7, which leaves 0.6125. With the spot in
  // view it is 0 at the same moment.
  for (const Case& c : {Case{"looking at the spot", QVector3D(float(edge.x), float(edge.y), float(edge.z)), 0},
                        Case{"looking away", QVector3D(-100, 0, 300), 0.7 * (1 - 0.05 / 0.4)}}) {
    SCOPED_TRACE(c.name);
    RallyFallRenderer falls;
    // At the height of the edge point, so looking at the spot is a level view.
    world.camera->position = {0, float(edge.y), 300};
    world.camera->look(c.look);
    // Just after the glide, as the flash fades.
    falls.update(engine, {local, fallen}, {other, world.buggy}, world.scene, *world.camera, 0, 1.7, 1.6);
    EXPECT_NEAR(falls.bursts().at(1).edge->opacity, c.opacity, 1e-9);
    // The world is shared by both cases, so the flash has to leave the camera before the next
    // renderer adds its own.
    falls.reset();
    EXPECT_TRUE(world.camera->children().empty());
  }
}
