// The fighters' figures as data: the skeleton and what each hero hangs on
// it, and the pose they take, which during a move is exactly the engine's
// body pose (what is seen to swing is what hits).
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "app/games/arena-engine/DivaderaMoves.h"
#include "app/games/arena-engine/DivaderaPose.h"
#include "app/games/arena-scene/DivaderaScene.h"
#include "app/games/arena-scene/DivaderaSceneParts.h"

using namespace Orvanta;
using namespace Orvanta::Arena;

namespace {

DivaderaEngine allHeroes() {
  return DivaderaEngine(DivaderaStage::shrine,
                        std::array{DivaderaHero::fox, DivaderaHero::moth, DivaderaHero::robot, DivaderaHero::golem});
}

bool attachedTo(const std::shared_ptr<SceneNode>& node, const std::shared_ptr<SceneNode>& parent) {
  return node->parent() == parent.get();
}

}  // namespace

TEST(DivaderaRig, SkeletonNamesColoursAndHeroParts) {
  DivaderaScene scene;
  auto engine = allHeroes();
  scene.update(engine, false, false, 0, 1.6);
  const auto& rigs = scene.actors();
  ASSERT_EQ(rigs.size(), 4u);
  EXPECT_EQ(playerColor(0), 0xFFB560u);
  EXPECT_EQ(playerColor(4), 0xFFB560u);
  EXPECT_EQ(playerColor(1), 0x84E4F2u);
  const auto& robot = rigs[2];
  EXPECT_EQ(robot.root->name, QStringLiteral("fighter2"));
  EXPECT_TRUE(attachedTo(robot.root, scene.scene()->rootNode));
  EXPECT_TRUE(attachedTo(robot.shadow, scene.scene()->rootNode));
  EXPECT_EQ(robot.body->name, QStringLiteral("stanceBody"));
  const DivaderaScene::Limb* limbs[] = {&robot.left, &robot.leftFoot};
  const char* names[][5] = {{"leftArmAnchor", "leftArmUpper", "leftArmLower", "leftArmJoint", "leftHand"},
                            {"leftLegAnchor", "leftLegUpper", "leftLegLower", "leftLegJoint", "leftFoot"}};
  for (int l = 0; l < 2; ++l) {
    const std::shared_ptr<SceneNode>* nodes[] = {&limbs[l]->anchor, &limbs[l]->upper, &limbs[l]->lower,
                                                 &limbs[l]->joint, &limbs[l]->tip};
    for (int k = 0; k < 5; ++k) EXPECT_EQ((*nodes[k])->name, QString::fromLatin1(names[l][k]));
    // A segment carries one unit along +y: its scale is its length.
    for (const auto* segment : {&limbs[l]->upper, &limbs[l]->lower}) {
      ASSERT_EQ((*segment)->children().size(), 1u);
      EXPECT_EQ((*segment)->children().front()->position, QVector3D(0, 0.5f, 0));
    }
  }
  // Wings only on the moth, jets only on the robot (under the body).
  for (std::size_t i = 0; i < rigs.size(); ++i) {
    const bool moth = rigs[i].hero == DivaderaHero::moth, isRobot = rigs[i].hero == DivaderaHero::robot;
    EXPECT_EQ(rigs[i].leftWing->parent() != nullptr, moth) << i;
    EXPECT_EQ(attachedTo(rigs[i].leftJet, rigs[i].body), isRobot) << i;
    EXPECT_EQ(!rigs[i].tail->children().empty(), rigs[i].hero == DivaderaHero::fox) << i;
  }
  // The moth's wing leaf takes its player's colour; the golem's pupils its trim.
  const auto& leaf = rigs[1].leftWing->children().front()->geometry;
  EXPECT_EQ(leaf->positions.size(), 8u);
  EXPECT_EQ(leaf->firstMaterial()->diffuse, arenaColor(0x84E4F2));
  const auto& golemPupil = rigs[3].head->children()[2]->geometry;
  EXPECT_EQ(golemPupil->firstMaterial()->diffuse, arenaColor(0x465D5B));
  // Each wake is five glow sprites, the first 0.7 wide at opacity 0.45.
  ASSERT_EQ(rigs[0].wake->children().size(), 5u);
  EXPECT_DOUBLE_EQ(rigs[0].wake->children().front()->opacity, 0.45);
}

// During every hero's every move the limbs sit on the engine's own points.
TEST(DivaderaRig, LimbsFollowTheEnginesPoseThroughEveryMove) {
  DivaderaScene scene;
  auto engine = allHeroes();
  scene.update(engine, true, true, 0, 1.6);
  const auto near = [](const QVector3D& node, DivaderaPoint point) {
    return std::fabs(node.x() - point.x) < 1e-5 && std::fabs(node.y() - point.y) < 1e-5;
  };
  for (std::size_t i = 0; i < engine.fighters.size(); ++i) {
    for (const DivaderaMove move : allDivaderaMoves) {
      for (const bool air : {false, true}) {
        auto& f = engine.fighters[i];
        const auto& spec = DivaderaMoveSpec::lookup(move, air, f.hero);
        for (const double fraction : {0.1, 0.5, 0.9}) {
          f.move = move;
          f.attackAir = air;
          f.grounded = !air;
          f.attack = std::max(spec.duration * (1 - fraction), 1e-3);
          scene.update(engine, true, true, 0, 1.6);
          const auto pose = DivaderaPose::make(f, engine.elapsed, true);
          const auto& rig = scene.actors()[i];
          const auto where = ::testing::Message() << "fighter " << i << " move " << int(move) << " air " << air
                                                  << " at " << fraction;
          EXPECT_TRUE(near(rig.left.anchor->position, pose.leftShoulder)) << where;
          EXPECT_TRUE(near(rig.left.joint->position, pose.leftElbow)) << where;
          EXPECT_TRUE(near(rig.left.tip->position, pose.leftHand)) << where;
          EXPECT_TRUE(near(rig.right.tip->position, pose.rightHand)) << where;
          EXPECT_TRUE(near(rig.leftFoot.joint->position, pose.leftKnee)) << where;
          EXPECT_TRUE(near(rig.rightFoot.tip->position, pose.rightFoot)) << where;
          EXPECT_TRUE(near(rig.body->position, pose.center)) << where;
          // A segment from its first point, as long as the way to the next.
          const double length = std::hypot(pose.leftHand.x - pose.leftElbow.x, pose.leftHand.y - pose.leftElbow.y);
          EXPECT_NEAR(rig.left.lower->scale.y(), std::max(length, 0.001), 1e-5) << where;
          EXPECT_TRUE(near(rig.left.lower->position, pose.leftElbow)) << where;
        }
      }
    }
    engine.fighters[i].attack = 0;
  }
}

TEST(DivaderaRig, PoseTable) {
  DivaderaScene scene;
  auto engine = allHeroes();
  auto& fox = engine.fighters[0];
  auto& robot = engine.fighters[2];
  const auto& foxRig = [&]() -> const DivaderaScene::Rig& { return scene.actors()[0]; };

  // Crouching: a squashed body, the head low and kept in shape.
  fox.grounded = true;
  fox.crouching = true;
  scene.update(engine, false, true, 0, 1.6);
  EXPECT_NEAR(foxRig().body->scale.y(), 0.68, 1e-6);
  EXPECT_NEAR(foxRig().head->position.y(), 0.18, 1e-6);
  EXPECT_NEAR(foxRig().head->scale.y(), 1 / 0.68, 1e-5);
  fox.crouching = false;

  // Landing: squashed by 0.17 at the pulse's peak.
  fox.landingPulse = 0.09;
  scene.update(engine, false, true, 0, 1.6);
  EXPECT_NEAR(foxRig().body->scale.y(), 0.83, 1e-5);
  fox.landingPulse = 0;

  // Running: the feet swing apart, opposite the hands.
  fox.vx = 8;
  fox.travel = std::asin(1.0) / 2.7;
  scene.update(engine, false, true, 0, 1.6);
  const auto still = DivaderaPose::make(fox, engine.elapsed, true);
  EXPECT_NEAR(foxRig().leftFoot.tip->position.x(), still.leftFoot.x + 0.25, 1e-5);
  EXPECT_NEAR(foxRig().leftFoot.tip->position.y(), still.leftFoot.y + 0.16, 1e-5);
  EXPECT_NEAR(foxRig().left.tip->position.x(), still.leftHand.x - 0.18, 1e-5);
  fox.vx = 0;

  // Hurt at speed: the torso leans the clamped -0.55.
  fox.stun = 0.5;
  fox.vx = 30;
  fox.grounded = false;
  scene.update(engine, false, true, 0, 1.6);
  EXPECT_NEAR(foxRig().body->eulerAngles().z(), -0.55, 1e-5);
  fox.stun = 0;
  fox.vx = 0;
  fox.grounded = true;

  // The hammer shows while held; the tail only for the fox, the ribbon only for the moth.
  fox.item = DivaderaItemKind::hammer;
  scene.update(engine, false, true, 0, 1.6);
  EXPECT_FALSE(foxRig().weapon->hidden);
  EXPECT_FALSE(foxRig().tail->hidden);
  EXPECT_TRUE(scene.actors()[2].tail->hidden);
  EXPECT_FALSE(scene.actors()[1].ribbon->hidden);
  EXPECT_TRUE(foxRig().ribbon->hidden);
  fox.item.reset();
  scene.update(engine, false, true, 0, 1.6);
  EXPECT_TRUE(foxRig().weapon->hidden);

  // The robot's jets only in its up special past the startup.
  const auto& up = DivaderaMoveSpec::lookup(DivaderaMove::upSpecial, true, DivaderaHero::robot);
  robot.move = DivaderaMove::upSpecial;
  robot.attackAir = true;
  robot.attack = up.duration - up.startup - 0.01;
  scene.update(engine, false, true, 0, 1.6);
  EXPECT_FALSE(scene.actors()[2].leftJet->hidden);
  EXPECT_NEAR(scene.actors()[2].leftJet->scale.y(), 0.85, 1e-6);
  robot.attack = up.duration - up.startup / 2;
  scene.update(engine, false, true, 0, 1.6);
  EXPECT_TRUE(scene.actors()[2].leftJet->hidden);
}
