// Where the plume meets the ground, how fast it raises dust, the ring of
// 32 particles, and a particle's bounce and friction on the ground.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>

#include "app/games/moon-lander/flight/LunarLanderDust.h"

using namespace Orvanta;

namespace {
constexpr auto dustFloor = [](double, double) { return 0.0; };
// Goes through `landerFrame`, so the plume is tested on a frame derived from flight state;
// throttle and fuel are both set for the engine to burn.
LunarLanderFrame burning(double y, double roll = 0) {
  MoonLanderPhysics flight;
  flight.y = y;
  flight.angle = roll;
  flight.throttle = true;
  flight.fuel = 10;
  return landerFrame(flight, 0);
}
}  // namespace

TEST(LunarLanderDust, ThePlumeMeetsTheGroundOnlyWhenBurningDownwardAndWithinReach) {
  struct Case {
    const char* name;
    LunarLanderFrame frame;
    bool hits;
  };
  LunarLanderFrame off = burning(10);
  off.engine = false;
  // The nozzle sits 2 m below the lander's centre, so a height of 102 puts it 100 m up, out of
  // reach, while 92 puts it at 90 m, within reach.
  const Case cases[] = {
      {"burning 8 m up", burning(10), true},
      {"engine off", off, false},
      {"lying on its side", burning(10, std::numbers::pi / 2 - 0.05), false},
      {"nozzle 100 m up", burning(102), false},
      {"nozzle 90 m up", burning(92), true},
  };
  for (const Case& c : cases) {
    LunarLanderDust dust;
    // Starting with half a particle owed shows that losing the impact discards the remainder
    // instead of saving it for the next burn.
    dust.emission = 0.5;
    dust.update(c.frame, 1.0 / 60, 1.62, dustFloor);
    EXPECT_EQ(dust.impact.has_value(), c.hits) << c.name;
    if (!c.hits) {
      EXPECT_EQ(dust.emission, 0) << c.name;
    }
  }
  const auto impact = LunarLanderDust::plumeImpact(burning(10), dustFloor);
  ASSERT_TRUE(impact);
  // The distance along the plume is accepted within 2/256, about 0.008 m, while the vertical
  // clearance must be exact.
  EXPECT_NEAR(impact->distance, 8, 2.0 / 256);
  EXPECT_DOUBLE_EQ(impact->clearance, 8);
  EXPECT_EQ(impact->normal, (LanderVector{0, 1, 0}));
  EXPECT_FALSE(LunarLanderDust::plumeImpact(burning(10), [](double, double) { return std::optional<double>{}; }));
}

TEST(LunarLanderDust, NearTheGroundItRaisesThirtyASecondIntoARingOf32) {
  LunarLanderDust dust;
  const LunarLanderFrame low = burning(2.0001);
  for (int i = 0; i < 60; ++i) dust.update(low, 1.0 / 60, 1.62, dustFloor);
  // Intensity is slightly below 1 at a nozzle height of 0.0001 m, so one second accrues just under
  // 30 and the thirtieth particle is still pending.
  EXPECT_EQ(dust.sequence, 29) << "just under 30 a second";
  EXPECT_NEAR(dust.particles.front().intensity, 1, 1e-4);
  // 67 frames at nearly half a particle each make about 33.5, so 33 have been raised and the ring
  // has wrapped once.
  for (int i = 0; i < 7; ++i) dust.update(low, 1.0 / 60, 1.62, dustFloor);
  EXPECT_EQ(dust.particles.size(), 32u);
  EXPECT_EQ(dust.next, 1) << "the 33rd replaced particle 0";
  // The replacement carries sequence number 32, and 32 % 3 = 2 gives a lifetime of 0.85 s.
  EXPECT_FLOAT_EQ(dust.particles[0].lifetime, 0.65f + 0.1f * (32 % 3));

  // The sequence number counts separately from the ring slot and returns to 0 after 99999. The
  // loop runs until one more particle is raised.
  dust.sequence = 99999;
  const int before = dust.next;
  while (dust.next == before) dust.update(low, 1.0 / 60, 1.62, dustFloor);
  EXPECT_EQ(dust.sequence, 0);
}

TEST(LunarLanderDust, AParticleOnTheGroundSlowsEverySubstepAndDies) {
  LunarLanderDust dust;
  dust.particles.push_back({{0, 0.05f, 0}, {1, 0, 0}, 0, 0.85f, 1});
  MoonLanderPhysics idle;
  // An idle engine adds no particles, so changes come from the particle's own motion alone.
  idle.y = 50;
  const LunarLanderFrame quiet = landerFrame(idle, 0);
  dust.update(quiet, 1.0 / 120, 1.62, dustFloor);
  // One 1/120 s substep on the ground keeps 78% of the sideways speed; a second leaves 0.78² =
  // 0.6084.
  EXPECT_NEAR(dust.particles[0].velocity[0], 0.78, 1e-6);
  EXPECT_FLOAT_EQ(dust.particles[0].position[1], 0.05f);
  dust.update(quiet, 1.0 / 120, 1.62, dustFloor);
  EXPECT_NEAR(dust.particles[0].velocity[0], 0.78 * 0.78, 1e-6);
  // One more second outlasts the 0.85 s lifetime.
  for (int i = 0; i < 10; ++i) dust.update(quiet, 0.1, 1.62, dustFloor);
  EXPECT_FALSE(dust.particles[0].alive());

  // NaN and negative frame times must leave the particles exactly as they were.
  LunarLanderDust ignored = dust;
  ignored.update(quiet, std::nan(""), 1.62, dustFloor);
  ignored.update(quiet, -1, 1.62, dustFloor);
  EXPECT_EQ(ignored.particles, dust.particles);

  // Off the terrain a particle dies at once.
  LunarLanderDust lost;
  lost.particles.push_back({{0, 1, 0}, {0, 0, 0}, 0, 0.85f, 1});
  lost.update(quiet, 1.0 / 60, 1.62, [](double, double) { return std::optional<double>{}; });
  EXPECT_FALSE(lost.particles[0].alive());
}
