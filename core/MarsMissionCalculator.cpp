#include "core/MarsMissionCalculator.h"

#include <cmath>
#include <optional>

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

// Steps from `after` until a sampled local minimum of f whose refined instant
// is not before `after`; the refinement is a ternary search over the two
// neighbouring steps.
template <typename Function>
std::optional<Date> nextMinimum(Date after, double stepSeconds, int lastStep, Function f) {
  double prev = f(addingSeconds(after, -stepSeconds));
  double cur = f(after);
  for (int i = 0; i <= lastStep; ++i) {
    const Date t = addingSeconds(after, i * stepSeconds);
    const double next = f(addingSeconds(t, stepSeconds));
    if (cur <= prev && cur <= next) {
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
      const Date candidate = lo + (hi - lo) / 2;
      if (candidate >= after) return candidate;
    }
    prev = cur;
    cur = next;
  }
  return std::nullopt;
}

HohmannTransferWindow transferWindow(Date after, double phaseAngleDegrees, double transferDays) {
  const Date departure =
      nextMinimum(after, windowStepSeconds, windowLastStep, [phaseAngleDegrees](Date t) {
        return phaseError(t, phaseAngleDegrees);
      }).value_or(after);
  return {departure, addingSeconds(departure, transferDays * 86400)};
}

}  // namespace

PlanetaryClosestApproach nextClosestApproach(Date after) {
  const Date date = nextMinimum(after, approachStepSeconds, approachLastStep, earthMarsDistanceAU).value_or(after);
  return {date, earthMarsDistanceAU(date) * astronomicalUnitKilometers};
}

MarsMissionGeometry geometry(Date after) {
  MarsMissionGeometry result;
  result.nextEarthToMarsWindow = transferWindow(after, outboundPhaseAngleDegrees, idealHohmannTransferDurationDays);
  result.nextMarsToEarthWindow = transferWindow(after, returnPhaseAngleDegrees, idealHohmannTransferDurationDays);
  result.closestApproach = nextClosestApproach(after);
  result.idealTransferDurationDays = idealHohmannTransferDurationDays;
  return result;
}

}  // namespace MarsMissionCalculator

}  // namespace KestrelwoodCore
