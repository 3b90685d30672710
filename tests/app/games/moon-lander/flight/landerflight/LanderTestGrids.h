/*
 * Samples a height function row by row into a turned collision grid for the landing tests, over a
 * square from −40 to 40 on both axes.
 */
#pragma once
// A collision grid sampled from a height function of terrain units.
#include <cmath>
#include <functional>

#include "app/games/moon-lander/flight/LanderCollisionGrid.h"

inline Orvanta::LanderCollisionGrid gridOf(int detail, const std::function<double(double, double)>& height,
                                           double turn = 0) {
  Orvanta::LanderCollisionGrid grid{detail, {}, std::cos(turn), std::sin(turn)};
  for (int row = 0; row <= detail; ++row) {
    for (int column = 0; column <= detail; ++column) {
      // Columns step the first coordinate, so `detail` 8 gives points 10 apart.
      grid.heights.push_back(height(-40 + 80.0 * column / detail, -40 + 80.0 * row / detail));
    }
  }
  return grid;
}
