// The ship's landing sites, its guidance's phases and commands, the hull
// strike, and the guidance flying the ship step onto its legs.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

#include "app/games/moon-lander/flight/LanderCollisionGrid.h"
#include "app/games/moon-lander/flight/LanderFlight.h"
#include "app/games/moon-lander/flight/StarshipShipGuidance.h"
#include "tests/app/games/moon-lander/flight/landerflight/LanderTestGrids.h"

using namespace Orvanta;
using Outcome = MoonLanderPhysics::Outcome;

namespace {
MoonLanderPhysics shipAt(double x, double y, double z) {
  MoonLanderPhysics flight;
  flight.x = x;
  flight.y = y;
  flight.z = z;
  flight.fuel = 200;
  return flight;
}
constexpr auto shipFlat = [](double, double) { return 0.0; };
std::vector<std::pair<double, double>> centres(const std::vector<LunarLandingSite>& sites) {
  std::vector<std::pair<double, double>> out;
  for (const auto& site : sites) out.emplace_back(site.x, site.z);
  return out;
}
}  // namespace

TEST(StarshipShipSites, FlatGroundGivesTheShipsBestEight) {
  const auto sites = shipLandingSites(shipAt(16, 0, -8), shipFlat);
  // Sites lie 8 m apart around the ship. Equal distances keep rising x, then rising z, so of the
  // four corners (24, 0) comes ninth and is dropped.
  EXPECT_EQ(centres(sites), (std::vector<std::pair<double, double>>{
                                {16, -8}, {8, -8}, {16, -16}, {16, 0}, {24, -8}, {8, -16}, {8, 0}, {24, -16}}));
  // Without terrain under the patch there is no site, not one at height 0.
  EXPECT_TRUE(shipLandingSites(shipAt(0, 0, 0), [](double, double) { return std::optional<double>{}; }).empty());
}

TEST(StarshipShipSites, PatchesPastTheEdgeSteepOrRoughAreSkipped) {
  const LanderCollisionGrid flat = gridOf(40, [](double, double) { return 0.0; });
  // Seen at the ship's scale, the flat grid reaches 400 m from the centre instead of 40.
  const auto onFlat = [&](double x, double z) { return flat.collisionHeight(x, z, LanderVehicle::ship); };
  const auto nearEdge = centres(shipLandingSites(shipAt(390, 0, 0), onFlat));
  EXPECT_EQ(nearEdge.front(), (std::pair<double, double>{390, 0}));
  // A patch extends 7 m from its centre: 390 + 7 fits within 400, while the next column at 398
  // would reach 405.
  for (const auto& [x, z] : nearEdge) EXPECT_LE(x + 7, 400) << x;

  struct Case {
    const char* name;
    double (*ground)(double, double);
    bool offered;
  };
  // The slopes sit just either side of 0.1 radians. The rough pattern alternates over the whole
  // plane, so no candidate can avoid it by moving aside, while the 0.14 m step lies only along x =
  // 0.
  const Case cases[] = {
      {"gentle", [](double x, double) { return std::tan(0.099) * x; }, true},
      {"steep", [](double x, double) { return std::tan(0.1001) * x; }, false},
      {"smooth enough", [](double x, double) { return x > 0 ? 0.14 : 0.0; }, true},
      {"rough", [](double x, double z) { return std::fmod(std::abs(x) + std::abs(z), 2.0) < 1 ? 0.16 : 0.0; }, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(!shipLandingSites(shipAt(3, 0, 0), c.ground).empty(), c.offered) << c.name;
  }
}

TEST(StarshipShipGuidance, PhasesAndCommands) {
  const LunarLandingSite site{0, 0, 0, 0, 0, 0};
  // The profile pairs a braking rate with a flip height. From 3000 m, far above the 800, only the
  // environment can explain a ship that is already flipping.
  StarshipShipGuidance moon = shipGuidance(site, {6, 800}, LanderEnvironment::moon);
  MoonLanderPhysics high = shipAt(0, 3000, 0);
  update(moon, high, shipFlat);
  EXPECT_TRUE(moon.flipping) << "no flip off Earth";

  // Above the flip height on Earth: belly-first, engine off.
  StarshipShipGuidance earth = shipGuidance(site, {6, 800}, LanderEnvironment::earth);
  MoonLanderPhysics falling = shipAt(0, 3000, 0);
  update(earth, falling, shipFlat);
  EXPECT_FALSE(earth.flipping);
  EXPECT_EQ(earth.duty, 0);
  EXPECT_FALSE(falling.throttle);
  // The ship starts upright, so reaching the belly-first attitude takes a full pitch command.
  EXPECT_EQ(falling.pitchControl, 1) << "toward lying horizontal";
  EXPECT_EQ(falling.steering, 0);

  struct Case {
    const char* name;
    double braking, y, x, vy, duty;
  };
  // Expected duties divide by 32, the thrust acceleration, and the speed error has a gain of 4. A
  // fresh guidance starts at zero duty, so a demand below 1 remains readable after one update.
  const double g = 1.62;
  // The legs reach 26 m below the centre, so y 526 means 500 m of clearance. Braking at 2 m/s²
  // from there allows √2000, about 44.7 m/s, which the ship already has; no error remains and the
  // duty is (1.62 + 2) / 32, about 0.113. In the last row the ship is 15 m below the lead, yet the
  // climb stays at 2 m/s: (1.62 + 8) / 32, about 0.30.
  const Case cases[] = {
      // A profile past 55 m/s holds −55 and loses its feed-forward.
      {"fast profile held", 100, 3000, 0, -55, g / 32},
      {"braking feed-forward", 2, 526, 0, -std::sqrt(2 * 2 * 500.0), (g + 2) / 32},
      // 50 m off the site: lead 20 m; 1 m below it, a 0.5 m/s climb.
      {"climb to the lead", 2, 26 + 19, 50, 0, (g + 4 * 0.5) / 32},
      {"climb at most 2 m/s", 2, 26 + 5, 50, 0, (g + 4 * 2) / 32},
  };
  for (const Case& c : cases) {
    StarshipShipGuidance guidance = shipGuidance(site, {c.braking, 0}, LanderEnvironment::moon);
    MoonLanderPhysics flight = shipAt(c.x, c.y, 0);
    flight.vy = c.vy;
    update(guidance, flight, shipFlat);
    EXPECT_NEAR(guidance.duty, c.duty, 1e-9) << c.name;
  }

  StarshipShipGuidance landing = shipGuidance(site, {2, 0}, LanderEnvironment::moon);
  // Nearly a whole pulse is stored, so the throttle would open on any normal demand; 0.1 m above
  // the ground the engine has to stay shut regardless.
  landing.duty = 0.99;
  MoonLanderPhysics low = shipAt(0, 26.1, 0);
  low.vy = -0.5;
  low.vx = 0.1;
  update(landing, low, shipFlat);
  EXPECT_TRUE(landing.finalDescent);
  EXPECT_FALSE(low.throttle);
  EXPECT_FALSE(landing.engineActive);
}

TEST(StarshipShipFlight, HullStrikesOnlyBelowTheGround) {
  // One step without terrain gives the height the ship will have after the step, from which the
  // spike is measured. Missing terrain does not count as a strike.
  MoonLanderPhysics free = shipAt(0, 200, 0);
  stepShip(free, LanderEnvironment::moon, [](double, double) { return std::optional<double>{}; });
  // A spike under the hull, clear of the legs.
  for (const double above : {0.0, 0.01}) {
    // The hull ends 24 m below the centre, 2 m above the feet. A spike that just touches it is
    // allowed; one centimetre higher is a strike.
    const double spike = free.y - 24 + above;
    MoonLanderPhysics flight = shipAt(0, 200, 0);
    stepShip(flight, LanderEnvironment::moon, [&](double x, double z) {
      // Only a 2 m square around the axis has ground, so the legs find none and cannot end the
      // flight first.
      return std::abs(x) < 1 && std::abs(z) < 1 ? std::optional<double>{spike} : std::nullopt;
    });
    EXPECT_EQ(flight.outcome == Outcome::crashed, above > 0) << above;
    if (above > 0) {
      EXPECT_EQ(flight.reason, "Ship struck terrain");
    }
  }
}

TEST(StarshipShipFlight, GuidanceLandsTheShipFromEveryStart) {
  const LanderCollisionGrid grid =
      gridOf(64, [](double x, double z) { return 1.5 * std::sin(x / 12) * std::cos(z / 15) + 0.01 * z; });
  // The ship's scale turns the 1.5 waves into 15 m ones across 800 m. Slopes stay as they were
  // because width and height grow together.
  const auto terrain = [&](double x, double z) { return grid.collisionHeight(x, z, LanderVehicle::ship); };
  struct Start {
    double x, y, z, vx, vz;
    LanderEnvironment environment;
    StarshipShipGuidance::Profile profile;
  };
  const Start starts[] = {
      {0, 400, 0, 0, 0, LanderEnvironment::moon, {8, 0}},
      {-120, 600, 90, 3, 0, LanderEnvironment::moon, {8, 0}},
      {150, 500, -150, 0, -2, LanderEnvironment::mars, {8, 0}},
      {40, 2500, 30, 0, 0, LanderEnvironment::earth, {10, 900}},
  };
  for (const Start& start : starts) {
    MoonLanderPhysics flight = shipAt(start.x, start.y, start.z);
    flight.vx = start.vx;
    flight.vz = start.vz;
    // On Earth the guidance holds the ship belly-first down to the flip height, 900 in this
    // profile, so the flight begins in that attitude.
    if (start.environment == LanderEnvironment::earth) flight.pitch = std::numbers::pi / 2;
    const auto sites = shipLandingSites(flight, terrain);
    // The guidance is built from the first site, so the test must stop here if there is none.
    ASSERT_FALSE(sites.empty());
    StarshipShipGuidance guidance = shipGuidance(sites[0], start.profile, start.environment);
    // 36,000 steps at most, so a ship left hovering fails the outcome check instead of hanging the
    // test.
    for (int i = 0; i < 120 * 300 && flight.outcome == Outcome::flying; ++i) {
      // The update must precede the step, which flies on its commands; both use the same scaled
      // terrain, so guidance and contact agree on where the ground is.
      update(guidance, flight, terrain);
      stepShip(flight, start.environment, terrain);
    }
    EXPECT_EQ(flight.outcome, Outcome::landed)
        << rawValue(start.environment) << " " << start.x << ": " << flight.reason.toStdString() << " at y "
        << flight.y << " vy " << flight.vy;
  }
}
