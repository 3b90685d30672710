// Spending frame time in fixed steps: the clamp, the remainder, stopping
// at an outcome, the void under the terrain, and each vehicle's autopilot.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/games/moon-lander/flight/LanderAttempt.h"
#include "app/games/moon-lander/flight/LanderFlight.h"

using namespace Orvanta;
using Outcome = MoonLanderPhysics::Outcome;

namespace {
// Level ground at height zero under the whole flight. The lunar pads hang 3 below the centre, so
// an upright lander touches once its y falls to 3.
constexpr auto attemptFloor = [](double, double) { return 0.0; };
// Starts at rest and upright above the origin with the default lunar vehicle. Tests then overwrite
// just the fields they care about.
LanderAttempt aloftAttempt(double y) {
  LanderAttempt attempt;
  attempt.flight.y = y;
  attempt.flight.fuel = 60;
  return attempt;
}
}  // namespace

TEST(LanderAttempt, FrameTimeBecomesAtMost30FixedSteps) {
  struct Case {
    double seconds;
    int steps;
  };
  // Steps are 1/120 s, so a 1/60 s frame holds two and 0.004 s holds none. A full second yields
  // the same 30 as 0.25 s, which keeps one long stall from running a burst of physics. Negative
  // and NaN times must add nothing, since a NaN kept in the remainder would spoil every later
  // frame.
  for (const Case c : {Case{1.0, 30}, Case{0.25, 30}, Case{1.0 / 60, 2}, Case{0.004, 0}, Case{-1, 0},
                       Case{std::numeric_limits<double>::quiet_NaN(), 0}}) {
    // A fresh attempt per case keeps one case's leftover time out of the next.
    LanderAttempt attempt = aloftAttempt(200);
    EXPECT_EQ(attempt.advance(c.seconds, attemptFloor), c.steps) << c.seconds;
    EXPECT_EQ(attempt.steps, c.steps);
  }
  // Time under a step waits for the next frame.
  LanderAttempt attempt = aloftAttempt(200);
  attempt.advance(0.006, attemptFloor);
  // 0.006 + 0.006 = 0.012 s, enough for one step of about 0.0083 s.
  EXPECT_EQ(attempt.advance(0.006, attemptFloor), 1);
}

TEST(LanderAttempt, StopsAtTheOutcomeAndKeepsTheRest) {
  // The pads are 0.01 up and fall 5/120 = 0.042 in one step, so the first step crashes.
  LanderAttempt attempt = aloftAttempt(3.01);
  attempt.flight.vy = -5;
  EXPECT_EQ(attempt.advance(0.25, attemptFloor), 1);
  EXPECT_EQ(attempt.flight.reason, "Touchdown speed exceeded");
  EXPECT_NEAR(attempt.accumulator, 0.25 - landerStepSeconds, 1e-12);
  // Time is still in hand here, but a finished flight spends none of it.
  EXPECT_EQ(attempt.advance(0.25, attemptFloor), 0);
}

TEST(LanderAttempt, FallingPastTheTerrainIsMissed) {
  // No pad can reach ground at minus infinity, so the depth check alone can end these flights.
  const auto none = [](double, double) { return -std::numeric_limits<double>::infinity(); };
  LanderAttempt lunar = aloftAttempt(-599);
  // Two steps at 200 down cover about 3.3, taking the lander from -599 to roughly -602.3.
  lunar.flight.vy = -200;
  lunar.advance(1.0 / 60, none);
  EXPECT_EQ(lunar.flight.outcome, Outcome::missed);
  EXPECT_EQ(lunar.flight.reason, "Missed the terrain");

  // Ten times deeper for the ship; farther out, deeper still.
  LanderAttempt ship = aloftAttempt(-601);
  ship.vehicle = LanderVehicle::ship;
  ship.advance(1.0 / 60, none);
  EXPECT_EQ(ship.flight.outcome, Outcome::flying);
  LanderAttempt far = aloftAttempt(-700);
  far.flight.x = 30;
  far.advance(1.0 / 60, none);
  EXPECT_EQ(far.flight.outcome, Outcome::flying);
}

TEST(LanderAttempt, EachVehiclesAutopilotFliesItsSteps) {
  LanderAttempt lunar = aloftAttempt(20);
  lunar.guidance = LunarLanderGuidance{{0, 0, 0, 0, 0, 0}, false};
  // The test sets no throttle or steering, so advance must run the guidance itself. The bound is
  // 120 s of 60 Hz frames and ends the loop if the lander never comes down.
  for (int i = 0; i < 60 * 120 && lunar.flight.outcome == Outcome::flying; ++i) lunar.advance(1.0 / 60, attemptFloor);
  EXPECT_EQ(lunar.flight.outcome, Outcome::landed);

  LanderAttempt booster = aloftAttempt(1500);
  booster.vehicle = LanderVehicle::starship;
  booster.flight.z = 60;
  booster.flight.vy = -60;
  booster.flight.fuel = 400;
  // The third value is the tower's ground, kept at 0 to agree with attemptFloor.
  booster.catchTower = StarshipCatch{0, 0, 0, {}, 18, false, 0};
  booster.boosterGuidance = StarshipGuidance{300, 1.5};
  for (int i = 0; i < 400 * 60 && booster.flight.outcome == Outcome::flying; ++i) booster.advance(1.0 / 60, attemptFloor);
  // The reason is compared, not just the outcome, because it names the catch itself.
  EXPECT_EQ(booster.flight.reason, "Caught by chopsticks");

  LanderAttempt ship = aloftAttempt(400);
  ship.vehicle = LanderVehicle::ship;
  ship.flight.fuel = 200;
  ship.shipGuidance = shipGuidance({0, 0, 0, 0, 0, 0}, {8, 0}, LanderEnvironment::moon);
  for (int i = 0; i < 300 * 60 && ship.flight.outcome == Outcome::flying; ++i) ship.advance(1.0 / 60, attemptFloor);
  EXPECT_EQ(ship.flight.outcome, Outcome::landed) << ship.flight.reason.toStdString();
}
