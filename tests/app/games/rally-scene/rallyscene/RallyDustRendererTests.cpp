// Wheel dust and spray: which wheels raise it, the pool's spawning,
// ageing and wrap, and the puffs' fade.
#include <gtest/gtest.h>

#include <cmath>

#include "app/games/rally-engine/RallyEngine.h"
#include "app/games/rally-scene/RallyArt.h"
#include "app/games/rally-scene/RallyDustRenderer.h"
#include "app/platform/scene/SceneGeometry.h"
#include "app/platform/scene/SceneNode.h"

using namespace Orvanta;
using namespace Orvanta::Rally;

namespace {

// A car whose first wheel stands on the ground at (x, z), moving at `speed` along z.
RallyBody carOnGround(const RallyEngine& engine, double x, double z, double speed, double lift = 0) {
  RallyBody body;
  const Vec3 mount = engine.setups[0].wheelMounts()[0];
  const double wheelX = x + mount.x, wheelZ = z + mount.z;
  const double ground = *engine.groundHeight(wheelX, wheelZ);
  body.position = {x, ground + engine.setups[0].wheelRadius + body.wheels[0] - mount.y + lift, z};
  body.velocity = {0, 0, speed};
  return body;
}

bool hasContactAt(const std::vector<RallyDustContact>& contacts, const RallyEngine& engine, const RallyBody& body) {
  const Vec3 mount = engine.setups[0].wheelMounts()[0];
  for (const auto& c : contacts)
    if (std::abs(c.position.x - (body.position.x + mount.x)) < 1e-9 &&
        std::abs(c.position.z - (body.position.z + mount.z)) < 1e-9)
      return true;
  return false;
}

}  // namespace

TEST(RallyDustRenderer, OnlyWheelsOnTheGroundAndMovingRaiseDust) {
  RallyEngine engine(6, {RallySetup{}}, RallyStage::desert, 2000);
  const RallyBody rolling = carOnGround(engine, 0, 300, 10);
  const auto contacts = RallyDustRenderer::contacts(engine, {rolling});
  ASSERT_TRUE(hasContactAt(contacts, engine, rolling));
  for (const auto& c : contacts) {
    EXPECT_FALSE(c.water);
    EXPECT_GE(c.strength, 10.0 / 65 + 0.18 - 1e-9);
    EXPECT_LE(c.strength, 1.0);
  }
  EXPECT_FALSE(hasContactAt(RallyDustRenderer::contacts(engine, {carOnGround(engine, 0, 300, 2.4)}), engine, rolling));
  const RallyBody airborne = carOnGround(engine, 0, 300, 10, 0.3);
  EXPECT_FALSE(hasContactAt(RallyDustRenderer::contacts(engine, {airborne}), engine, rolling));
  RallyBody fallen = rolling;
  fallen.fallen = true;
  EXPECT_TRUE(RallyDustRenderer::contacts(engine, {fallen}).empty());
}

TEST(RallyDustRenderer, PoolSpawnsAgesAndFades) {
  RallyEngine engine(6, {RallySetup{}}, RallyStage::alpine, 2000);
  const RallyBody car = carOnGround(engine, 0, 300, 15);
  const auto contacts = RallyDustRenderer::contacts(engine, {car});
  ASSERT_FALSE(contacts.empty());
  auto camera = SceneNode::make();
  camera->position = {0, float(car.position.y) + 5, 290};

  RallyDustRenderer dust;
  engine.elapsed = 1;
  dust.update(engine, {car}, *camera, true);
  EXPECT_EQ(dust.cursor(), 0) << "the first frame has no time step";
  EXPECT_TRUE(dust.node()->hidden);

  engine.elapsed = 1.05;
  dust.update(engine, {car}, *camera, true);
  ASSERT_EQ(dust.cursor(), int(contacts.size()));
  ASSERT_FALSE(dust.node()->hidden);
  const SceneGeometry& born = *dust.node()->geometry;
  ASSERT_EQ(born.positions.size(), 4 * contacts.size());
  // Invisible at birth; snow-coloured on the alpine stage.
  EXPECT_EQ(born.colors[0].w(), 0.0f);
  EXPECT_EQ(born.colors[0].toVector3D(), RallyArt::rgb(QColor(220, 236, 244)));

  // A paused race keeps everything; a long gap ages by 0.1 s only.
  const auto kept = dust.node()->geometry;
  dust.update(engine, {car}, *camera, true);
  EXPECT_EQ(dust.node()->geometry, kept);
  engine.elapsed = 3.05;
  dust.update(engine, {car}, *camera, false);
  ASSERT_TRUE(dust.puffs()[0]);
  EXPECT_NEAR(dust.puffs()[0]->age, 0.1, 1e-12);
  EXPECT_GT(dust.node()->geometry->colors[0].w(), 0.0f);
  // Past its 0.24 s life the puff is gone and, with no spawning, the node hides.
  engine.elapsed = 3.15;
  dust.update(engine, {car}, *camera, false);
  engine.elapsed = 3.25;
  dust.update(engine, {car}, *camera, false);
  EXPECT_FALSE(dust.puffs()[0]);
  EXPECT_TRUE(dust.node()->hidden);

  // Far from the camera nothing spawns.
  camera->position = {0, 0, 600};
  engine.elapsed = 3.4;
  dust.update(engine, {car}, *camera, true);
  EXPECT_EQ(dust.cursor(), int(contacts.size()));

  // The pool wraps: spawn after spawn overwrites the oldest slots.
  camera->position = {0, float(car.position.y) + 5, 290};
  for (int i = 0; i < 200; ++i) {
    engine.elapsed += 0.09;
    dust.update(engine, {car}, *camera, true);
  }
  EXPECT_EQ(dust.cursor(), int(contacts.size()) * 201 % 100000);
  dust.reset();
  EXPECT_EQ(dust.cursor(), 0);
  EXPECT_TRUE(dust.node()->hidden);
}
