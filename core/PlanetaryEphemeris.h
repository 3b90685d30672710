#pragma once
// Heliocentric positions of the eight major planets from mean orbital elements
// that vary linearly with time (valid 1800-2050; any date is accepted).
// Pure functions over constant data: safe to call from any thread.
// Positions are astronomical units in the J2000 ecliptic frame (x towards the
// equinox, z towards the ecliptic north pole); angles are degrees.
#include <array>
#include <cmath>
#include <optional>
#include <string_view>

#include "core/Date.h"

namespace KestrelwoodCore {

enum class SolarSystemBody { mercury, venus, earth, mars, jupiter, saturn, uranus, neptune };

inline constexpr std::array<SolarSystemBody, 8> allSolarSystemBodies{
    SolarSystemBody::mercury, SolarSystemBody::venus,  SolarSystemBody::earth,  SolarSystemBody::mars,
    SolarSystemBody::jupiter, SolarSystemBody::saturn, SolarSystemBody::uranus, SolarSystemBody::neptune};

// Raw values are the display names ("Mercury"...); parsing is exact.
std::string_view rawValue(SolarSystemBody body);
std::optional<SolarSystemBody> solarSystemBodyFromRawValue(std::string_view raw);

struct HeliocentricPosition {
  double x = 0;
  double y = 0;
  double z = 0;

  double distanceAU() const { return std::sqrt(x * x + y * y + z * z); }

  friend bool operator==(const HeliocentricPosition&, const HeliocentricPosition&) = default;
};

struct PlanetaryPosition {
  SolarSystemBody body = SolarSystemBody::mercury;
  HeliocentricPosition position;
  double eclipticLongitudeDegrees = 0;  // 0 <= x < 360

  SolarSystemBody id() const { return body; }

  friend bool operator==(const PlanetaryPosition&, const PlanetaryPosition&) = default;
};

namespace PlanetaryEphemeris {

struct LinearElement {
  double base = 0;  // at J2000.0
  double rate = 0;  // per Julian century

  constexpr double value(double centuries) const { return base + rate * centuries; }
};

struct OrbitalElements {
  LinearElement semiMajorAxis;             // AU
  LinearElement eccentricity;              // dimensionless
  LinearElement inclination;               // degrees
  LinearElement meanLongitude;             // degrees
  LinearElement longitudeOfPerihelion;     // degrees
  LinearElement longitudeOfAscendingNode;  // degrees
};

// The published table of mean elements; Earth stands for the Earth-Moon barycentre.
const OrbitalElements& orbitalElements(SolarSystemBody body);

PlanetaryPosition position(SolarSystemBody body, Date at);
// Every body, in enumeration order.
std::array<PlanetaryPosition, 8> positions(Date at);

// Solves E - e sin E = M by Newton steps (at most seven); radians.
double eccentricAnomaly(double meanAnomaly, double eccentricity);

}  // namespace PlanetaryEphemeris

}  // namespace KestrelwoodCore
