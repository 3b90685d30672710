// The guests' snapshot buffer: clock offset, delay, blend and extrapolation.
#include <gtest/gtest.h>

#include "app/games/rally-engine/RallySnapshots.h"

using namespace Orvanta::Rally;

namespace {
RallyBody at(double z, double speed = 0) {
  RallyBody body;
  body.position = {0, 0, z};
  body.velocity = {0, 0, speed};
  return body;
}
}  // namespace

TEST(RallySnapshots, OffsetFollowsTheFastestRecentDelay) {
  RallySnapshots buffer;
  EXPECT_FALSE(buffer.bodies(10));
  buffer.record({at(0)}, 1.0, 11.5);
  EXPECT_EQ(buffer.offset, 10.5);
  buffer.record({at(1)}, 1.0, 50);  // same race time: nothing at all
  EXPECT_EQ(buffer.delays.size(), 1u);
  buffer.record({at(1)}, 0.5, 50);  // older: nothing either
  EXPECT_EQ(buffer.samples.size(), 1u);

  buffer.record({at(1)}, 2.0, 12.4);  // delay 10.4
  // The offset moves 6% of the way to the smallest remembered delay, here from 10.5 to 10.494, so
  // one fast packet does not make the picture jump.
  EXPECT_DOUBLE_EQ(*buffer.offset, 10.5 + (10.4 - 10.5) * 0.06);
  const double before = *buffer.offset;
  buffer.record({at(2)}, 3.0, 15.0);  // 2 s late: the minimum stays 10.4
  EXPECT_DOUBLE_EQ(*buffer.offset, before + (10.4 - before) * 0.06);

  // These six make nine records in total. Eight are kept, so the first sample and its delay of
  // 10.5 drop out together.
  for (int i = 0; i < 6; ++i) buffer.record({at(3 + i)}, 4.0 + i, 14.5 + i);
  EXPECT_EQ(buffer.samples.size(), 8u);
  EXPECT_EQ(buffer.delays.size(), 8u);
  EXPECT_EQ(buffer.samples.front().time, 2.0);
  EXPECT_EQ(buffer.delays.front(), 10.4);
}

TEST(RallySnapshots, DrawsBehindTheHostAndCoastsBriefly) {
  RallySnapshots buffer;
  buffer.record({at(0, 10)}, 1.0, 1.0);  // offset 0
  buffer.record({at(1, 10)}, 2.0, 2.0);
  buffer.record({at(2, 10), at(5)}, 3.0, 3.0);
  buffer.record({at(3, 10), at(6)}, 4.0, 4.0);

  EXPECT_EQ(buffer.bodies(0.5)->front().position.z, 0);  // before the oldest
  // Drawing runs 0.12 s behind the estimated host clock: 1.62 means 1.5, halfway between the
  // samples at 1 and 2.
  EXPECT_DOUBLE_EQ(buffer.bodies(1.62)->front().position.z, 0.5);
  EXPECT_DOUBLE_EQ(buffer.bodies(2.12)->front().position.z, 1);  // exactly on a sample: fraction 1
  // The pair 3.0 to 4.0 (two racers each) brackets 3.5.
  EXPECT_DOUBLE_EQ((*buffer.bodies(3.62))[1].position.z, 5.5);

  // From 2.0 to 3.0 the counts differ; with no later pair the newest is extrapolated.
  RallySnapshots joining;
  joining.record({at(0, 10)}, 1.0, 1.0);
  joining.record({at(1, 10), at(0)}, 2.0, 2.0);
  const auto joined = joining.bodies(1.62);
  ASSERT_EQ(joined->size(), 2u);
  // No position can be blended for a racer missing from one side. The newest sample is used as it
  // is, not moved back in time.
  EXPECT_EQ((*joined)[0].position.z, 1);

  auto coasting = buffer;
  coasting.samples.back().bodies[1].fallen = true;
  coasting.samples.back().bodies[1].velocity = {0, 0, 7};
  const auto ahead = coasting.bodies(4.62);
  // The time asked for is 0.5 s past the newest sample, but coasting stops after 0.1 s: 3 + 10 *
  // 0.1 = 4. The fallen racer stays put despite its velocity.
  EXPECT_DOUBLE_EQ((*ahead)[0].position.z, 3 + 10 * 0.1);
  EXPECT_DOUBLE_EQ((*ahead)[0].travel, 10 * 0.1);
  EXPECT_EQ((*ahead)[1].position.z, 6);
}

TEST(RallySnapshots, InterpolationOfOneRacer) {
  RallyBody a = at(0), b = at(10);
  a.rotation = axisAngle({0, 1, 0}, 0.4);
  b.rotation = a.rotation;
  // Blending these two without first aligning their signs would cancel to zero at the midpoint.
  b.rotation = {-b.rotation.x, -b.rotation.y, -b.rotation.z, -b.rotation.w};  // the same orientation
  a.wheels = {0.5, 0.5, 0.5, 0.5};
  b.wheels = {1, 1, 1, 1, 1, 1};
  a.aeroFlap = 0.2;
  b.leaningOffset = RallyPlanar{0.4, 0};
  b.headlights = true;
  const RallyBody mid = RallySnapshots::interpolate(a, b, 0.5);
  EXPECT_EQ(mid.position.z, 5);
  EXPECT_NEAR(std::fabs(dot(mid.rotation, a.rotation)), 1, 1e-12);
  // The wheel count follows the first body when the two differ.
  EXPECT_EQ(mid.wheels, std::vector<double>(4, 0.75));
  // Optional values follow the later body: a flap it lacks disappears, and a lean the earlier one
  // lacks is taken whole.
  EXPECT_FALSE(mid.aeroFlap);
  EXPECT_EQ(mid.leaningOffset, b.leaningOffset);
  EXPECT_TRUE(mid.headlights);
}
