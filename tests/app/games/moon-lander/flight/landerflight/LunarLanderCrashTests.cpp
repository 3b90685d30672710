// The lander's mesh, the two kinds of crash, and the debris step: rest,
// the void, the tilt of a body that lost a leg, and the frame clamp.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "app/games/moon-lander/flight/LunarLanderCrash.h"

using namespace Orvanta;
using Fragment = LunarLanderFragment;

namespace {
constexpr auto crashFloor = [](double, double) { return 0.0; };
// `leg` is the pad that touched first; without a value no pad is known to have touched.
MoonLanderPhysics impact(double speed, std::optional<int> leg) {
  MoonLanderPhysics flight;
  flight.y = 3;
  flight.vy = -speed;
  flight.impactSpeed = speed;
  flight.firstContactLeg = leg;
  flight.outcome = MoonLanderPhysics::Outcome::crashed;
  return flight;
}
std::vector<int> partsOf(const LunarLanderCrash& crash) {
  std::vector<int> parts;
  for (const Fragment& f : crash.fragments) parts.push_back(f.part);
  return parts;
}
}  // namespace

TEST(LunarLanderCrash, TheMeshHas28PartsWithTheLegsInOrder) {
  const auto mesh = lunarLanderMesh();
  ASSERT_EQ(mesh.size(), 28u);
  // Each leg takes two consecutive parts, strut first, from index 19: leg 2 owns parts 23 and 24.
  // The broken-leg crash depends on this numbering.
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(mesh[19 + 2 * k].leg, k);
    EXPECT_FALSE(mesh[19 + 2 * k].filled) << "strut";
    EXPECT_EQ(mesh[20 + 2 * k].leg, k);
  }
  EXPECT_EQ(mesh[8].points.size(), 8u) << "the descent stage's top";
  EXPECT_NEAR(mesh[20].centroid().y, -3, 1e-12);
  EXPECT_NEAR(mesh[20].centroid().x, -3, 1e-12);
}

TEST(LunarLanderCrash, ImpactSpeedChoosesExplosionOrABrokenLeg) {
  // 7.5 m/s already explodes and 7.49 does not, so the threshold belongs to the explosion.
  const LunarLanderCrash hard(impact(7.5, 2), lunarLanderMesh(), false);
  EXPECT_TRUE(hard.exploded);
  // Every mesh part becomes a fragment and 16 more are added, 44 in all, still under the cap of
  // 48.
  EXPECT_EQ(hard.fragments.size(), 28u + 16u);

  const LunarLanderCrash soft(impact(7.49, 2), lunarLanderMesh(), false);
  EXPECT_FALSE(soft.exploded);
  EXPECT_EQ(soft.brokenLeg, 2);
  // Leg 2's strut and foot come first, then the rest of the lander as a single body, so the body
  // sits at index 2.
  EXPECT_EQ(partsOf(soft), (std::vector<int>{23, 24, Fragment::body, -2, -2, -2, -2, -2}));

  // With no first contact the break falls on leg 0. The next check shows the last argument
  // exploding a lander at only 1 m/s.
  EXPECT_EQ(LunarLanderCrash(impact(3, std::nullopt), lunarLanderMesh(), false).brokenLeg, 0);
  EXPECT_TRUE(LunarLanderCrash(impact(1, 0), lunarLanderMesh(), true).exploded);

  // 48 one-point parts fill the cap exactly.
  const std::vector<LunarLanderMeshPart> many(48, LunarLanderMeshPart{{{0, 0, 0}}, true, std::nullopt});
  EXPECT_EQ(LunarLanderCrash(impact(9, 0), many, false).fragments.size(), 48u) << "no room for sparks";
}

TEST(LunarLanderCrash, DebrisComesToRestAndStays) {
  LunarLanderCrash crash(impact(3, 1), lunarLanderMesh(), false);
  // Ten simulated seconds, long enough for all the debris to settle; a life of 0 marks a fragment
  // at rest.
  for (int i = 0; i < 600; ++i) crash.update(std::nullopt, 1.0 / 60, 600, 1.62, crashFloor);
  for (const Fragment& f : crash.fragments) EXPECT_EQ(f.life, 0) << f.part;
  const Fragment& body = crash.fragments[2];
  ASSERT_EQ(body.part, Fragment::body);
  EXPECT_EQ(body.velocity, LanderFloat3{});
  // Settled tipped toward the lost corner: its foot hangs lowest.
  const auto footHeight = [&](LanderVector foot) { return rotate(body.rotation, foot).y; };
  // Leg 1 broke off at this corner. Rotating each foot offset by the body's attitude gives its
  // height relative to the centre, so the position of the body does not matter.
  const double lost = footHeight({3, -3, -1.8});
  for (const LanderVector foot : {LanderVector{-3, -3, -1.8}, {-3, -3, 1.8}, {3, -3, 1.8}}) {
    EXPECT_LT(lost, footHeight(foot) - 1e-3);
  }
  const LunarLanderCrash settled = crash;
  crash.update(std::nullopt, 1.0 / 60, 600, 1.62, crashFloor);
  EXPECT_EQ(crash.fragments, settled.fragments);
  EXPECT_EQ(crash.age, settled.age) << "nothing active, no time passes";
}

TEST(LunarLanderCrash, FrameClampAndTheVoid) {
  LunarLanderCrash crash(impact(9, 0), lunarLanderMesh(), false);
  const auto noGround = [](double, double) { return -std::numeric_limits<double>::infinity(); };
  const float vy = crash.fragments[0].velocity.y;
  // A one-second frame counts as 0.25 s, so vertical speed falls by 1.62 · 0.25 = 0.405 m/s.
  // Velocities are floats, hence the wider tolerance.
  crash.update(std::nullopt, 1.0, 600, 1.62, noGround);
  EXPECT_DOUBLE_EQ(crash.age, 0.25);
  EXPECT_NEAR(crash.fragments[0].velocity.y, vy - 1.62 * 0.25, 1e-4);
  // A frame time that is not a number must add nothing, or the age would stay NaN from then on.
  crash.update(std::nullopt, std::nan(""), 600, 1.62, noGround);
  EXPECT_DOUBLE_EQ(crash.age, 0.25);
  // 100 simulated seconds of falling with no ground beneath; a life of −1 marks a fragment as
  // gone, unlike the 0 of one at rest.
  for (int i = 0; i < 400; ++i) crash.update(std::nullopt, 0.25, 50, 1.62, noGround);
  for (const Fragment& f : crash.fragments) {
    if (f.part != Fragment::spark) {
      EXPECT_EQ(f.life, -1) << f.part;
    }
  }
}
