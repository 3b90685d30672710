#include "core/MarsMissionCalculator.h"

#include <cmath>
#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

#include "core/PlanetaryEphemeris.h"
#include "core/PlanetaryMath.h"

namespace KestrelwoodCore {

namespace MarsMissionCalculator {

namespace {

// Degrees of Mars's heliocentric longitude ahead of Earth's at departure.
constexpr double outboundPhaseAngleDegrees = 44.34587148037588;
constexpr double returnPhaseAngleDegrees = 75.14070463020835;

constexpr double approachStepSeconds = 86400.0;
constexpr int approachLastStep = 820;
constexpr double windowStepSeconds = 43200.0;
constexpr int windowLastStep = 1640;
constexpr int refinementRounds = 24;

double earthMarsDistanceAU(Date t) {
  const HeliocentricPosition earth = PlanetaryEphemeris::position(SolarSystemBody::earth, t).position;
  const HeliocentricPosition mars = PlanetaryEphemeris::position(SolarSystemBody::mars, t).position;
  const double dx = mars.x - earth.x;
  const double dy = mars.y - earth.y;
  const double dz = mars.z - earth.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Angular distance (0...180°) between the actual and the wanted phase.
double phaseError(Date t, double phaseAngleDegrees) {
  const double mars = PlanetaryEphemeris::position(SolarSystemBody::mars, t).eclipticLongitudeDegrees;
  const double earth = PlanetaryEphemeris::position(SolarSystemBody::earth, t).eclipticLongitudeDegrees;
  return std::abs(wrapAngle(mars - earth - phaseAngleDegrees + 180, 360.0) - 180);
}

// The grid every search walks: point i is reached from point i - 1 by one
// step, exactly as the scan steps, so both evaluate f at the same instants.
Date gridPoint(Date after, double stepSeconds, int i) {
  if (i <= 0) return addingSeconds(after, i * stepSeconds);
  return addingSeconds(addingSeconds(after, (i - 1) * stepSeconds), stepSeconds);
}

// Ternary search over the two steps either side of grid point i.
template <typename Function>
Date refinedMinimum(Date after, double stepSeconds, int i, Function& f) {
  const Date t = addingSeconds(after, i * stepSeconds);
  Date lo = addingSeconds(t, -stepSeconds);
  Date hi = addingSeconds(t, stepSeconds);
  for (int round = 0; round < refinementRounds; ++round) {
    const Date m1 = lo + (hi - lo) / 3;
    const Date m2 = hi - (hi - lo) / 3;
    if (f(m1) <= f(m2)) {
      hi = m2;
    } else {
      lo = m1;
    }
  }
  return lo + (hi - lo) / 2;
}

// Steps from `after` until a sampled local minimum of f whose refined instant
// is not before `after`.
template <typename Function>
std::optional<Date> scannedMinimum(Date after, double stepSeconds, int lastStep, Function f) {
  double prev = f(addingSeconds(after, -stepSeconds));
  double cur = f(after);
  for (int i = 0; i <= lastStep; ++i) {
    const Date t = addingSeconds(after, i * stepSeconds);
    const double next = f(addingSeconds(t, stepSeconds));
    if (cur <= prev && cur <= next) {
      const Date candidate = refinedMinimum(after, stepSeconds, i, f);
      if (candidate >= after) return candidate;
    }
    prev = cur;
    cur = next;
  }
  return std::nullopt;
}

// The scan's answer from far fewer samples: every 16th grid point until the
// samples stop falling, then the scan's own test on the grid inside that
// bracket. The functions searched turn once in weeks, so a bracket holds
// every grid minimum the scan would meet first.
template <typename Function>
std::optional<Date> bracketedMinimum(Date after, double stepSeconds, int lastStep, Function f) {
  constexpr int stride = 16;
  const int lastPoint = lastStep + 1;
  // Grid values from index -1 to lastPoint, each computed once.
  std::vector<double> values(static_cast<std::size_t>(lastPoint) + 2, std::numeric_limits<double>::quiet_NaN());
  auto value = [&](int i) {
    double& v = values[static_cast<std::size_t>(i + 1)];
    if (std::isnan(v)) v = f(gridPoint(after, stepSeconds, i));
    return v;
  };
  int walked = -1;  // grid points up to here have had the scan's test
  auto walk = [&](int from, int to) -> std::optional<Date> {
    for (int i = std::max(from, walked + 1); i <= to; ++i) {
      walked = i;
      const double cur = value(i);
      if (cur <= value(i - 1) && cur <= value(i + 1)) {
        const Date candidate = refinedMinimum(after, stepSeconds, i, f);
        if (candidate >= after) return candidate;
      }
    }
    return std::nullopt;
  };
  double before = value(-1);
  for (int k = 0; k * stride <= lastStep; ++k) {
    const int here = k * stride;
    const int ahead = std::min(here + stride, lastPoint);
    if (value(ahead) < value(here) || value(here) > before) {
      before = value(here);
      continue;
    }
    // The samples stopped falling at `here`: a grid minimum lies within a
    // stride either side.
    if (auto found = walk(std::max(here - stride, 0), std::min(ahead, lastStep))) return found;
    before = value(here);
  }
  return std::nullopt;
}

enum class Search { bracketed, scanned };

template <typename Function>
std::optional<Date> nextMinimum(Search search, Date after, double stepSeconds, int lastStep, Function f) {
  return search == Search::bracketed ? bracketedMinimum(after, stepSeconds, lastStep, f)
                                     : scannedMinimum(after, stepSeconds, lastStep, f);
}

HohmannTransferWindow transferWindow(Search search, Date after, double phaseAngleDegrees) {
  const Date departure = nextMinimum(search, after, windowStepSeconds, windowLastStep, [phaseAngleDegrees](Date t) {
                           return phaseError(t, phaseAngleDegrees);
                         }).value_or(after);
  return {departure, addingSeconds(departure, idealHohmannTransferDurationDays * 86400)};
}

PlanetaryClosestApproach closestApproach(Search search, Date after) {
  const Date date =
      nextMinimum(search, after, approachStepSeconds, approachLastStep, earthMarsDistanceAU).value_or(after);
  return {date, earthMarsDistanceAU(date) * astronomicalUnitKilometers};
}

MarsMissionGeometry geometry(Search search, Date after) {
  MarsMissionGeometry result;
  result.nextEarthToMarsWindow = transferWindow(search, after, outboundPhaseAngleDegrees);
  result.nextMarsToEarthWindow = transferWindow(search, after, returnPhaseAngleDegrees);
  result.closestApproach = closestApproach(search, after);
  result.idealTransferDurationDays = idealHohmannTransferDurationDays;
  return result;
}

}  // namespace

PlanetaryClosestApproach nextClosestApproach(Date after) { return closestApproach(Search::bracketed, after); }

MarsMissionGeometry geometry(Date after) { return geometry(Search::bracketed, after); }

MarsMissionGeometry scannedGeometry(Date after) { return geometry(Search::scanned, after); }

}  // namespace MarsMissionCalculator

}  // namespace KestrelwoodCore
