/*
 * Turns a body and a date into a position: the elements are evaluated at the date, Kepler's
 * equation gives the place on the ellipse, and rotations carry it into the ecliptic frame. Nothing
 * is cached, and the only shared data is a constant table whose rows must stay in the order of the
 * enumeration. The name lookup at the end works by comparing against the display names, so each
 * spelling is kept in one place.
 */
#include "core/PlanetaryEphemeris.h"

#include <algorithm>
#include <numbers>

#include "core/PlanetaryMath.h"

namespace KestrelwoodCore {

namespace PlanetaryEphemeris {

namespace {

constexpr double rad = std::numbers::pi / 180.0;

// Indexed by SolarSystemBody. Base then rate per century for each element.
constexpr std::array<OrbitalElements, 8> elementTable{{
    // mercury
    {{0.38709927, 0.00000037}, {0.20563593, 0.00001906}, {7.00497902, -0.00594749},
     {252.25032350, 149472.67411175}, {77.45779628, 0.16047689}, {48.33076593, -0.12534081}},
    // venus
    {{0.72333566, 0.00000390}, {0.00677672, -0.00004107}, {3.39467605, -0.00078890},
     {181.97909950, 58517.81538729}, {131.60246718, 0.00268329}, {76.67984255, -0.27769418}},
    // earth (Earth-Moon barycentre)
    {{1.00000261, 0.00000562}, {0.01671123, -0.00004392}, {-0.00001531, -0.01294668},
     {100.46457166, 35999.37244981}, {102.93768193, 0.32327364}, {0.0, 0.0}},
    // mars
    {{1.52371034, 0.00001847}, {0.09339410, 0.00007882}, {1.84969142, -0.00813131},
     {-4.55343205, 19140.30268499}, {-23.94362959, 0.44441088}, {49.55953891, -0.29257343}},
    // jupiter
    {{5.20288700, -0.00011607}, {0.04838624, -0.00013253}, {1.30439695, -0.00183714},
     {34.39644051, 3034.74612775}, {14.72847983, 0.21252668}, {100.47390909, 0.20469106}},
    // saturn
    {{9.53667594, -0.00125060}, {0.05386179, -0.00050991}, {2.48599187, 0.00193609},
     {49.95424423, 1222.49362201}, {92.59887831, -0.41897216}, {113.66242448, -0.28867794}},
    // uranus
    {{19.18916464, -0.00196176}, {0.04725744, -0.00004397}, {0.77263783, -0.00242939},
     {313.23810451, 428.48202785}, {170.95427630, 0.40805281}, {74.01692503, 0.04240589}},
    // neptune
    {{30.06992276, 0.00026291}, {0.00859048, 0.00005105}, {1.77004347, 0.00035372},
     {-55.12002969, 218.45945325}, {44.96476227, -0.32241464}, {131.78422574, -0.00508664}},
}};

// The tolerance can end the loop after steps 1 to 6; a seventh step is taken as final without a
// test, so the loop is bounded.
constexpr int newtonStepsWithTest = 6;
constexpr double keplerTolerance = 1e-12;

double wrapDegrees(double angle) { return wrapAngle(angle, 360.0); }

}  // namespace

// The reference points into constant static data and stays valid; the index is not checked, so
// body must be a declared enumerator.
const OrbitalElements& orbitalElements(SolarSystemBody body) {
  return elementTable[static_cast<std::size_t>(body)];
}

double eccentricAnomaly(double meanAnomaly, double eccentricity) {
  const double M = meanAnomaly;
  const double e = eccentricity;
  // Starting guess from the series in e up to its square; for a circle (e = 0) it is already M and
  // the first correction is zero.
  double E = M + e * std::sin(M) * (1 + e * std::cos(M));
  for (int step = 1; step <= newtonStepsWithTest + 1; ++step) {
    // Newton's step, function over derivative; for an ellipse (e < 1) the divisor is at least 1 -
    // e, so it cannot reach zero.
    const double delta = (E - e * std::sin(E) - M) / (1 - e * std::cos(E));
    E -= delta;
    // Tested after the correction is applied, so the last small improvement is kept.
    if (step <= newtonStepsWithTest && std::abs(delta) < keplerTolerance) break;
  }
  return E;
}

PlanetaryPosition position(SolarSystemBody body, Date at) {
  const OrbitalElements& elements = orbitalElements(body);
  // 36525 days make a Julian century, so 2100-01-01T12:00:00Z gives T = 1.
  const double T = daysSinceJ2000(at) / 36525;
  const double a = elements.semiMajorAxis.value(T);
  const double e = elements.eccentricity.value(T);
  const double I = elements.inclination.value(T) * rad;
  const double L = wrapDegrees(elements.meanLongitude.value(T));
  const double perihelion = wrapDegrees(elements.longitudeOfPerihelion.value(T));
  const double node = wrapDegrees(elements.longitudeOfAscendingNode.value(T));
  // The difference can be negative and is wrapped again: at T = 0 Earth has 100.465 - 102.938 =
  // -2.473, which becomes 357.527 degrees.
  const double M = wrapDegrees(L - perihelion) * rad;
  const double E = eccentricAnomaly(M, e);

  // Orbit-plane coordinates with the Sun at the origin and perihelion on the positive x axis: E =
  // 0 gives a(1 - e), about 1.3814 AU for Mars at T = 0.
  const double xOrbit = a * (std::cos(E) - e);
  // Eccentricity drifts linearly without limit, so the clamp keeps the root from turning into NaN
  // if a very remote date takes it past 1.
  const double yOrbit = a * std::sqrt(std::max(0.0, 1 - e * e)) * std::sin(E);

  // Longitude of perihelion includes the node's longitude; subtracting it leaves the angle within
  // the orbit plane. A negative result needs no wrap, as only its sine and cosine are used.
  const double argumentOfPerihelion = (perihelion - node) * rad;
  const double nodeRadians = node * rad;
  const double cosArgument = std::cos(argumentOfPerihelion), sinArgument = std::sin(argumentOfPerihelion);
  const double cosNode = std::cos(nodeRadians), sinNode = std::sin(nodeRadians);
  const double cosI = std::cos(I), sinI = std::sin(I);

  HeliocentricPosition p;
  // Three rotations multiplied out: by the argument of perihelion, by the inclination, then by the
  // node. With zero inclination they merge into one turn by the longitude of perihelion, and z is
  // 0.
  p.x = xOrbit * (cosArgument * cosNode - sinArgument * sinNode * cosI) +
        yOrbit * (-sinArgument * cosNode - cosArgument * sinNode * cosI);
  p.y = xOrbit * (cosArgument * sinNode + sinArgument * cosNode * cosI) +
        yOrbit * (-sinArgument * sinNode + cosArgument * cosNode * cosI);
  p.z = xOrbit * sinArgument * sinI + yOrbit * cosArgument * sinI;

  // atan2 yields -180 to 180 degrees, so -90 is wrapped to 270.
  return {body, p, wrapDegrees(std::atan2(p.y, p.x) / rad)};
}

std::array<PlanetaryPosition, 8> positions(Date at) {
  std::array<PlanetaryPosition, 8> result;
  for (std::size_t i = 0; i < allSolarSystemBodies.size(); ++i) result[i] = position(allSolarSystemBodies[i], at);
  return result;
}

}  // namespace PlanetaryEphemeris

std::string_view rawValue(SolarSystemBody body) {
  switch (body) {
    case SolarSystemBody::mercury: return "Mercury";
    case SolarSystemBody::venus: return "Venus";
    case SolarSystemBody::earth: return "Earth";
    case SolarSystemBody::mars: return "Mars";
    case SolarSystemBody::jupiter: return "Jupiter";
    case SolarSystemBody::saturn: return "Saturn";
    case SolarSystemBody::uranus: return "Uranus";
    case SolarSystemBody::neptune: return "Neptune";
  }
  // Reached only by a value outside the enumerators.
  return "Mercury";
}

std::optional<SolarSystemBody> solarSystemBodyFromRawValue(std::string_view raw) {
  for (auto body : allSolarSystemBodies) {
    if (rawValue(body) == raw) return body;
  }
  return std::nullopt;
}

}  // namespace KestrelwoodCore
