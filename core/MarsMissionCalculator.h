#pragma once
// The next closest approach of Earth and Mars after an instant and the next
// ideal Hohmann transfer windows (circular, coplanar, two-body) in both
// directions, from the mean-element ephemeris. Pure: safe from any thread.
// A full geometry is a few thousand planet positions: compute it once per
// displayed date, not per frame.
#include "core/Date.h"

namespace KestrelwoodCore {

struct PlanetaryClosestApproach {
  Date date;
  double distanceKilometers = 0;

  friend bool operator==(const PlanetaryClosestApproach&, const PlanetaryClosestApproach&) = default;
};

struct HohmannTransferWindow {
  Date departureDate;  // the instant of exact phase, the window's centre
  Date arrivalDate;

  friend bool operator==(const HohmannTransferWindow&, const HohmannTransferWindow&) = default;
};

struct MarsMissionGeometry {
  PlanetaryClosestApproach closestApproach;
  double idealTransferDurationDays = 0;
  HohmannTransferWindow nextEarthToMarsWindow;
  HohmannTransferWindow nextMarsToEarthWindow;

  friend bool operator==(const MarsMissionGeometry&, const MarsMissionGeometry&) = default;
};

namespace MarsMissionCalculator {

inline constexpr double astronomicalUnitKilometers = 149597870.7;
// Half the period of the Earth-Mars transfer ellipse.
inline constexpr double idealHohmannTransferDurationDays = 258.8657589178094;

// Events are at or after `after`; when a search finds none (not expected with
// real elements) the date falls back to `after` itself. Minima are found on a
// daily grid (half-daily for the windows) aligned to `after`, then refined.
MarsMissionGeometry geometry(Date after);
// The same answers from a step-by-step walk of the whole grid: the reference
// the faster search is held to, about ten times slower.
MarsMissionGeometry scannedGeometry(Date after);
PlanetaryClosestApproach nextClosestApproach(Date after);

}  // namespace MarsMissionCalculator

}  // namespace KestrelwoodCore
