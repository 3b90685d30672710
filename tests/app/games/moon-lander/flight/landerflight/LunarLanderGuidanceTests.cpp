// Landing sites on the collision grid, the autopilot's commands, and the
// autopilot flying the live step to a soft touchdown from a set of starts.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <utility>
#include <vector>

#include "app/games/moon-lander/flight/LanderFlight.h"
#include "app/games/moon-lander/flight/LunarLanderGuidance.h"
#include "tests/app/games/moon-lander/flight/landerflight/LanderTestGrids.h"

using namespace Orvanta;
using Outcome = MoonLanderPhysics::Outcome;

namespace {
// 40 cells across 80 m put the samples 2 m apart, which is the spacing of the sites expected
// below.
const LanderCollisionGrid flat = gridOf(40, [](double, double) { return 0.0; });

// Level, its pads `clearance` above flat ground.
MoonLanderPhysics hovering(double clearance, double x = 0) {
  // The pads hang 3 m below the centre that `y` measures, so clearance is not the same as height.
  MoonLanderPhysics flight;
  flight.x = x;
  flight.y = clearance + 3;
  flight.fuel = 60;
  return flight;
}
constexpr auto levelGround = [](double, double) { return 0.0; };
}  // namespace

TEST(LunarLandingSites, GridLookupTurnsAndBoundsTheSquare) {
  // A plane is reproduced between samples as well as on them, so exact values can be expected at
  // points such as (7, −3), inside a 10 m cell.
  const LanderCollisionGrid slope = gridOf(8, [](double x, double z) { return 0.5 * x + 0.25 * z; });
  EXPECT_DOUBLE_EQ(*slope.height(7, -3), 3.5 - 0.75);
  // The far corner still belongs to the grid: 20 + 10 = 30. One centimetre beyond the edge there
  // is no height.
  EXPECT_DOUBLE_EQ(*slope.height(40, 40), 30);
  EXPECT_FALSE(slope.height(40.01, 0));
  // For the ship the same grid is stretched tenfold in width and height: world x 400 reads grid x
  // 40, whose height 20 becomes 200. 401 maps to 40.1, outside.
  EXPECT_DOUBLE_EQ(*slope.collisionHeight(400, 0, LanderVehicle::ship), 10 * *slope.height(40, 0));
  EXPECT_FALSE(slope.collisionHeight(401, 0, LanderVehicle::ship));
  EXPECT_FALSE(LanderCollisionGrid{}.height(0, 0));
  // A quarter turn: world x runs along the grid's w.
  const LanderCollisionGrid turned = gridOf(8, [](double u, double) { return u; }, std::numbers::pi / 2);
  // The cosine of a quarter turn is not exactly zero in floating point, hence the tolerance.
  EXPECT_NEAR(*turned.height(0, 10), 10, 1e-9);
}

TEST(LunarLandingSites, FlatGroundOffersTheNearestPointsFirst) {
  MoonLanderPhysics flight;
  flight.x = 5.2;
  flight.z = -3.1;
  const auto sites = landingSiteCandidates(flight, flat);
  ASSERT_EQ(sites.size(), 8u);
  // From (5.2, −3.1) the nearest sample is (6, −4), 0.8 and 0.9 m away. On flat ground at height 0
  // the remaining fields are all zero.
  EXPECT_EQ(sites[0], (LunarLandingSite{6, -4, 0, 0, 0, 0}));
  // Without slope or roughness, only distance is left to order the sites, so it may not decrease
  // along the list.
  for (std::size_t i = 1; i < sites.size(); ++i) {
    EXPECT_LE(std::hypot(sites[i - 1].x - 5.2, sites[i - 1].z + 3.1), std::hypot(sites[i].x - 5.2, sites[i].z + 3.1));
  }
  // An empty grid has no heights to measure, so there is nothing to offer.
  EXPECT_TRUE(landingSiteCandidates(flight, LanderCollisionGrid{}).empty());
}

TEST(LunarLandingSites, EqualScoresKeepScanOrderAndTheNinthDrops) {
  // Around the origin: the centre, four points at 2 m and four at 2√2 m.
  const auto sites = landingSiteCandidates({}, flat);
  std::vector<std::pair<double, double>> centres;
  for (const auto& site : sites) centres.emplace_back(site.x, site.z);
  // Ties run by rising x, then rising z. Points at 2√2 m would number four, but with eight places
  // (2, 2), the last scanned, drops out. A change of scan order or an unstable sort would break
  // this list.
  EXPECT_EQ(centres, (std::vector<std::pair<double, double>>{
                         {0, 0}, {-2, 0}, {0, -2}, {0, 2}, {2, 0}, {-2, -2}, {-2, 2}, {2, -2}}));
}

TEST(LunarLandingSites, SteepRoughAndEdgeSitesAreNotOffered) {
  struct Case {
    const char* name;
    std::function<double(double, double)> ground;
    bool offered;
  };
  // The slopes bracket the limit, between 0.17 and 0.19 radians. The rough ground is a zigzag 2 m
  // high repeating every 4 m, with no overall tilt, so roughness has to reject it; adding 400
  // keeps the remainder positive over the whole grid.
  const Case cases[] = {
      {"gentle", [](double x, double) { return std::tan(0.17) * x; }, true},
      {"steep", [](double x, double) { return std::tan(0.19) * x; }, false},
      {"rough", [](double x, double z) { return std::abs(std::fmod(x + 400, 4.0) - 2) + 0 * z; }, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(!landingSiteCandidates({}, gridOf(80, c.ground)).empty(), c.offered) << c.name;
  }
  // 3 m to the edge in x is too little for the footprint, while 3.5 m in x and 2.5 m in z suffice,
  // so the footprint is longer in x than in z.
  EXPECT_FALSE(measureLandingSite(flat, 37, 0)) << "footprint corner past the edge";
  EXPECT_TRUE(measureLandingSite(flat, 36.5, 37.5));
  // The fit on a tilted plane must return the plane's own slopes and leave no residue as
  // roughness.
  const auto tilted = measureLandingSite(gridOf(80, [](double x, double z) { return 0.1 * x - 0.2 * z; }), 3, 3);
  ASSERT_TRUE(tilted);
  EXPECT_NEAR(tilted->slopeX, 0.1, 1e-12);
  EXPECT_NEAR(tilted->slopeZ, -0.2, 1e-12);
  EXPECT_NEAR(tilted->roughness, 0, 1e-12);
}

TEST(LunarLanderGuidance, VerticalCommandsByProfile) {
  struct Case {
    const char* name;
    bool efficient;
    double clearance, offTarget, vy, gravity, thrust, duty;
  };
  // Duty is gravity plus a gain times the speed error, divided by thrust. For the first row that
  // is (1.62 + 1.4 · 2) / 100 = 0.0442. The efficient profile adds its braking rate and uses a
  // gain of 3: (9.8 + 0.1 − 3) / 9.8, about 0.70.
  const Case cases[] = {
      // Off target below 12 m: climb at 2 m/s, then 0.5 m/s at 11 m.
      {"climb", false, 5, 10, 0, 1.62, 100, (1.62 + 1.4 * 2) / 100},
      {"climb slowly", false, 11, 10, 0, 1.62, 100, (1.62 + 1.4 * 0.5) / 100},
      // High up: descend at most 4 m/s.
      {"descend", false, 20, 10, -4, 1.62, 50, 1.62 / 50},
      // Thrust equal to gravity still brakes at 0.1 m/s²: √(2 · 0.1 · 20) = 2.
      {"weak engine", true, 20, 0, -1, 9.8, 9.8, (9.8 + 0.1 + 3 * (-2 + 1)) / 9.8},
  };
  for (const Case& c : cases) {
    LunarLanderGuidance guidance{{c.offTarget, 0, 0, 0, 0, 0}, c.efficient};
    MoonLanderPhysics flight = hovering(c.clearance);
    flight.vy = c.vy;
    steer(guidance, flight, c.gravity, c.thrust, levelGround);
    // Duty accumulates between calls and starts at 0. Each demand here stays below 1, so no pulse
    // is taken out and the sum is still the single demand.
    EXPECT_NEAR(guidance.duty, c.duty, 1e-12) << c.name;
    // The engine counts as active between pulses too, even while the throttle is off.
    EXPECT_TRUE(guidance.engineActive) << c.name;
  }
}

TEST(LunarLanderGuidance, PulsesTheEngineForAFractionAndCutsItAtTouchdown) {
  // Descending at the 4 m/s cap needs exactly gravity: a quarter of this thrust.
  LunarLanderGuidance guidance{{20, 0, 0, 0, 0, 0}, false};
  MoonLanderPhysics flight = hovering(20);
  flight.vy = -4;
  std::string pulses;
  for (int i = 0; i < 8; ++i) {
    steer(guidance, flight, 1.62, 4 * 1.62, levelGround);
    pulses += flight.throttle ? '1' : '0';
  }
  // Each call adds 0.25; the fourth reaches 1, fires one pulse and takes 1 back out, so the
  // pattern repeats every four calls.
  EXPECT_EQ(pulses, "00010001");

  // Duty is loaded to 0.99 so that an ordinary demand would fire at once; only the cut-off near
  // the ground explains a closed throttle.
  LunarLanderGuidance landing{{0, 0, 0, 0, 0, 0}, false, 0.99};
  MoonLanderPhysics low = hovering(0.1);
  low.vy = -0.5;
  low.vx = 0.3;
  steer(landing, low, 1.62, 4.4, levelGround);
  EXPECT_FALSE(low.throttle);
  EXPECT_FALSE(landing.engineActive);
}

TEST(LunarLanderGuidance, SteersTowardTheTargetAndChangesNothingElse) {
  LunarLanderGuidance guidance{{10, -10, 0, 0, 0, 0}, false};
  MoonLanderPhysics flight = hovering(20);
  MoonLanderPhysics expected = flight;
  steer(guidance, flight, 1.62, 4.4, levelGround);
  EXPECT_EQ(flight.steering, -1) << "rolls right toward +x";
  EXPECT_EQ(flight.pitchControl, -1) << "pitches toward −z";
  // Copying the three controls over and comparing the whole state proves that `steer` moves
  // nothing itself: no position, speed or fuel changes.
  expected.throttle = flight.throttle;
  expected.steering = flight.steering;
  expected.pitchControl = flight.pitchControl;
  EXPECT_EQ(flight, expected);
}

TEST(LunarLanderGuidance, FliesTheLiveStepToASoftTouchdownFromEveryStart) {
  // Rolling ground with flat spots; the autopilot flies to the best site.
  const LanderCollisionGrid grid =
      gridOf(64, [](double x, double z) { return 2.5 * std::sin(x / 9) * std::cos(z / 11) + 0.02 * x; });
  const auto ground = [&](double x, double z) { return grid.height(x, z); };
  struct Start {
    double x, y, z, vx, vz;
    bool efficient;
    LanderEnvironment environment;
  };
  const Start starts[] = {
      {0, 30, 0, 0, 0, false, LanderEnvironment::moon},      {-12, 35, 9, 1.5, 0, false, LanderEnvironment::moon},
      {18, 25, -15, 0, -1, false, LanderEnvironment::moon},  {5, 40, 20, -1, 1, true, LanderEnvironment::moon},
      {-20, 30, -20, 0.5, 0.5, true, LanderEnvironment::moon}, {8, 30, 4, 0, 0, false, LanderEnvironment::mars},
  };
  for (const Start& start : starts) {
    MoonLanderPhysics flight;
    flight.x = start.x;
    flight.y = start.y;
    flight.z = start.z;
    flight.vx = start.vx;
    flight.vz = start.vz;
    flight.fuel = 90;
    const auto sites = landingSiteCandidates(flight, grid);
    // The first site is used below, so an empty list has to stop the test here.
    ASSERT_FALSE(sites.empty());
    LunarLanderGuidance guidance{sites[0], start.efficient};
    const LanderStepConstants constants = lunarStepConstants(start.environment);
    // The cap of 21,600 steps makes a flight that neither lands nor crashes fail instead of
    // running forever.
    for (int i = 0; i < 120 * 180 && flight.outcome == Outcome::flying; ++i) {
      // Steering comes first because the step flies on the controls it sets; both read the same
      // ground.
      steer(guidance, flight, constants.gravity, constants.thrust, ground);
      step(flight, constants, drag(flight, LanderVehicle::lunar, start.environment), ground);
    }
    EXPECT_EQ(flight.outcome, Outcome::landed) << start.x << "," << start.z << ": " << flight.reason.toStdString();
    // A landing elsewhere would also count as landed, so the distance to the chosen site is
    // checked separately.
    EXPECT_LT(std::hypot(flight.x - sites[0].x, flight.z - sites[0].z), 2) << start.x << "," << start.z;
  }
}

TEST(LunarLanderFlight, AFallWithoutTheEngineCrashes) {
  MoonLanderPhysics flight = hovering(30);
  flight.vx = 0.5;
  while (flight.outcome == Outcome::flying) step(flight, lunarStepConstants(LanderEnvironment::moon), {}, levelGround);
  EXPECT_EQ(flight.outcome, Outcome::crashed);
  EXPECT_EQ(flight.reason, "Touchdown speed exceeded");
  // Falling 30 m at 1.62 m/s² gives √97.2, about 9.86 m/s, and 9.87 with the sideways 0.5, which
  // stays because no drag is passed. The tolerance absorbs the fixed time step.
  EXPECT_NEAR(flight.impactSpeed, std::hypot(0.5, std::sqrt(2 * 1.62 * 30)), 0.05);
}
