// The booster's and ship's models and engine layouts.
#include <gtest/gtest.h>

#include <cmath>

#include "app/games/moon-lander/flight/LanderVehicleModels.h"

using namespace Orvanta;

TEST(LanderVehicleModels, PartsInTheirOrderAndTheEngines) {
  const auto booster = meshParts(LanderVehicle::starship);
  ASSERT_EQ(booster.size(), 25u);
  // The three bells close the list, so parts 0 to 21 are the rest of the booster.
  for (std::size_t i = 22; i < 25; ++i) {
    EXPECT_TRUE(booster[i].filled);
    EXPECT_DOUBLE_EQ(booster[i].points[1].y, -37) << "an engine bell";
  }
  // The twelfth panel closes the ring.
  EXPECT_NEAR(booster[11].points[1].x, 4.5, 1e-12);
  // Panel 11 ends a full turn from where panel 0 began, so the coordinates carry trigonometric
  // rounding and need a tolerance.
  EXPECT_NEAR(booster[11].points[1].z, 0, 1e-12);

  const auto ship = meshParts(LanderVehicle::ship);
  ASSERT_EQ(ship.size(), 45u);
  for (std::size_t i = 41; i < 45; ++i) {
    EXPECT_FALSE(ship[i].filled);
    EXPECT_EQ(ship[i].points.size(), 2u);
  }
  EXPECT_EQ(ship[0].points.size(), 4u);
  EXPECT_EQ(meshParts(LanderVehicle::lunar).size(), 28u);

  EXPECT_EQ(boosterEnginePositions().size(), 13u);
  EXPECT_EQ(boosterEnginePositions()[0], (LanderVector{1.8, -35.5, 0}));
  EXPECT_EQ(boosterEnginePositions()[3], (LanderVector{3.4, -35.5, 0}));
  EXPECT_NEAR(shipEnginePositions()[3].x, 1.7, 1e-12);
  // 1.7 is 3.4 · cos 60°, which puts engine 3 on a circle of radius 3.4, 60° from the x axis.
  EXPECT_NEAR(shipEnginePositions()[3].z, 3.4 * std::sin(M_PI / 3), 1e-12);
}

TEST(LanderVehicleModels, AShipCrashExplodesIntoItsPartsAndFillsTheRestWithSparks) {
  MoonLanderPhysics flight;
  flight.impactSpeed = 2;
  // An impact at 2 m/s would only break a leg; the last argument forces the explosion.
  const LunarLanderCrash crash(flight, meshParts(LanderVehicle::ship), true);
  EXPECT_TRUE(crash.exploded);
  // 45 parts leave room for 3 sparks under the cap of 48, so index 45 is the first spark.
  EXPECT_EQ(crash.fragments.size(), 48u);
  EXPECT_EQ(crash.fragments[45].part, LunarLanderFragment::spark);
}
