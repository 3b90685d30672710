// Contact shapes and the impact tracker.
#include <gtest/gtest.h>

#include "app/games/rally-engine/RallyContact.h"

using namespace Orvanta::Rally;

namespace {
RallyContact::Box cube(Vec3 center) { return {center, {1, 1, 1}}; }
void expectNear(Vec3 a, Vec3 b) {
  EXPECT_NEAR(a.x, b.x, 1e-12);
  EXPECT_NEAR(a.y, b.y, 1e-12);
  EXPECT_NEAR(a.z, b.z, 1e-12);
}
}  // namespace

TEST(RallyContact, BoxAgainstBox) {
  const auto hit = RallyContact::between(cube({0, 0, 0}), cube({1.5, 0, 0}));
  ASSERT_TRUE(hit);
  EXPECT_DOUBLE_EQ(hit->depth, 0.5);
  expectNear(hit->normal, {1, 0, 0});
  expectNear(hit->point, {0.75, 0, 0});

  const auto swapped = RallyContact::between(cube({1.5, 0, 0}), cube({0, 0, 0}));
  ASSERT_TRUE(swapped);
  EXPECT_DOUBLE_EQ(swapped->depth, 0.5);
  expectNear(swapped->normal, {-1, 0, 0});
  expectNear(swapped->point, {0.75, 0, 0});

  EXPECT_FALSE(RallyContact::between(cube({0, 0, 0}), cube({2, 0, 0})));
  EXPECT_FALSE(RallyContact::between(cube({0, 0, 0}), cube({0, 2.5, 0})));

  // A box turned 45 degrees about y reaches sqrt(2) along x.
  RallyContact::Box turned{{2.3, 0, 0}, {1, 1, 1}, matrix(axisAngle({0, 1, 0}, pi / 4))};
  const auto corner = RallyContact::between(cube({0, 0, 0}), turned);
  ASSERT_TRUE(corner);
  EXPECT_NEAR(corner->depth, 1 + std::sqrt(2.0) - 2.3, 1e-12);
}

TEST(RallyContact, PartBoxesOfABuggy) {
  RallySetup setup;
  setup.modules = {{0, RallyModuleKind::standard, 0, 0}, {1, RallyModuleKind::wing, 0, -0.8}};
  RallyBody body;
  body.wheels.assign(4, setup.rideHeight);
  const auto boxes = RallyContact::partBoxes(body, setup);
  // Chassis, the wing above the chassis (the engine sits inside it), four wheels.
  ASSERT_EQ(boxes.size(), 6u);
  EXPECT_EQ(boxes[1].center.y, setup.bodyHeight / 2 + 0.05 + 0.28);
  EXPECT_EQ(boxes[2].center.y, -setup.rideHeight);
  setup.leaningUnit = true;
  EXPECT_EQ(RallyContact::partBoxes(body, setup).size(), 7u);
  const auto enclosing = RallyContact::enclosingBox(body, setup);
  EXPECT_GE(enclosing.half.x, 1.0);
}

TEST(RallyContact, RocksTurnAndStretchByTheObstacleId) {
  RallySetup setup;
  RallyBody body;
  body.wheels.assign(4, setup.rideHeight);
  body.position = {0.9, 1.0, 0.3};
  const auto zero = RallyContact::rock(body, setup, 0, 0, 0, 0);
  ASSERT_TRUE(zero);
  EXPECT_GT(zero->depth, 0);
  for (std::int64_t id : {17, -17}) {
    const auto same = RallyContact::rock(body, setup, id, 0, 0, 0);
    ASSERT_TRUE(same);
    EXPECT_EQ(same->depth, zero->depth);
    EXPECT_EQ(same->normal, zero->normal);
  }
  const auto other = RallyContact::rock(body, setup, 16, 0, 0, 0);
  ASSERT_TRUE(other);
  EXPECT_NE(other->depth, zero->depth);
  EXPECT_EQ(RallyContact::rock(body, setup, -1, 0, 0, 0)->depth, RallyContact::rock(body, setup, 1, 0, 0, 0)->depth);

  body.position = {30, 1, 0};
  EXPECT_FALSE(RallyContact::rock(body, setup, 0, 0, 0, 0));
  // Above the tallest cone (2.1 x 1.15 m), nothing touches.
  body.position = {0, 2.1 * 1.15 + 2.5, 0};
  EXPECT_FALSE(RallyContact::rock(body, setup, 16, 0, 0, 0));

  EXPECT_EQ(RallyContact::rockVertices()[6], (Vec3{0, 2.1, 0}));
  EXPECT_EQ(RallyContact::rockNormals()[6], (Vec3{0, -1, 0}));
  for (int k = 0; k < 6; ++k) EXPECT_GT(dot(RallyContact::rockNormals()[static_cast<std::size_t>(k)], RallyContact::rockVertices()[static_cast<std::size_t>(k)]), 0);
}

TEST(RallyImpactContacts, SoundsOncePerTouch) {
  using Kind = RallyImpactContacts::Kind;
  const double dt = 1.0 / 120;
  RallyImpactContacts tracker;
  const RallyImpactContacts::Key key{Kind::ground, 0, 0};
  EXPECT_TRUE(tracker.registerContact(key, 2.5, 2.0, 1.0));
  EXPECT_FALSE(tracker.registerContact(key, 9.0, 2.0, 1.0 + dt));
  EXPECT_TRUE(tracker.registerContact(key, 2.5, 2.0, 1.0 + dt + 0.13));

  RallyImpactContacts slow;
  EXPECT_FALSE(slow.registerContact(key, 1.0, 2.0, 1.0));
  double now = 1.0;
  for (int i = 0; i < 30; ++i) EXPECT_FALSE(slow.registerContact(key, 9.0, 2.0, now += dt));
  EXPECT_TRUE(slow.registerContact(key, 9.0, 2.0, now + 0.125));

  // A second registration in the same instant still may sound.
  RallyImpactContacts same;
  EXPECT_FALSE(same.registerContact(key, 1.0, 2.0, 3.0));
  EXPECT_TRUE(same.registerContact(key, 5.0, 2.0, 3.0));
  EXPECT_FALSE(same.registerContact(key, 5.0, 2.0, 3.0));
}

TEST(RallyImpactContacts, KeepsAtMost128AndPrunesOncePerSecond) {
  using Kind = RallyImpactContacts::Kind;
  RallyImpactContacts tracker;
  for (int i = 0; i < 128; ++i) tracker.registerContact({Kind::obstacle, 0, i}, 3, 2, 0.5 + i * 1e-4);
  EXPECT_EQ(tracker.size(), 128u);
  tracker.registerContact({Kind::obstacle, 0, 5}, 3, 2, 0.6);
  EXPECT_EQ(tracker.size(), 128u);
  EXPECT_TRUE(tracker.contains({Kind::obstacle, 0, 0}));
  tracker.registerContact({Kind::vehicles, 0, 1}, 3, 2, 0.6);
  EXPECT_EQ(tracker.size(), 128u);
  EXPECT_FALSE(tracker.contains({Kind::obstacle, 0, 0}));
  EXPECT_TRUE(tracker.contains({Kind::obstacle, 0, 5}));

  RallyImpactContacts pruning;
  pruning.registerContact({Kind::wall, 0, 0}, 3, 2, 5.0);
  EXPECT_EQ(pruning.pruneAt(), 6.0);
  // Seen at 5.0 and asked at 5.2 before the next prune: kept, but a new touch.
  pruning.registerContact({Kind::wall, 1, 0}, 3, 2, 5.2);
  EXPECT_TRUE(pruning.contains({Kind::wall, 0, 0}));
  EXPECT_TRUE(pruning.registerContact({Kind::wall, 0, 0}, 3, 2, 5.2));
  pruning.registerContact({Kind::ground, 0, 0}, 3, 2, 6.5);
  EXPECT_FALSE(pruning.contains({Kind::wall, 1, 0}));
}
