/*
 * Computes the Moon's phase, position, and next rise or set from short trigonometric series. Each
 * calculation starts from days since J2000, gets ecliptic and equatorial coordinates in radians,
 * and derives either the phase from the Sun-Moon geometry or the altitude and azimuth for an
 * observer. The horizon search evaluates that altitude step by step, while the next new and full
 * moon are estimated from the phase fraction alone. Angles stay in radians, mostly unwrapped,
 * until the public functions convert them. Nothing is cached or shared between calls.
 */
#include "core/LunarCalculator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/PlanetaryMath.h"

namespace KestrelwoodCore {

namespace {

constexpr double pi = std::numbers::pi;
constexpr double rad = pi / 180.0;
// The obliquity (23.4397°) is only ever used through these two.
constexpr double cosObliquity = 0.9174792233260962;
constexpr double sinObliquity = 0.39778370349342274;
constexpr double sunDistanceKilometers = 149598000.0;
constexpr double synodicMonthDays = 29.530588853;
// The month above times 86400. Both are used by nextPrincipalPhaseDate, so they must change
// together.
constexpr double synodicMonthSeconds = 2551442.8768992;
// Below this distance to a principal phase the next one is a month away, so
// that "next" never means "now".
constexpr double principalPhaseMargin = 0.0001;
// -0.133°: the Moon's upper limb on the horizon, roughly.
constexpr double horizonThresholdRadians = -0.0023212879051524586;
// The step sets the resolution of the search: a crossing is noticed only when the sign differs
// between two samples ten minutes apart.
constexpr double horizonStepSeconds = 600.0;
constexpr int horizonSteps = 432;  // 72 hours

double wrapRadians(double angle) { return wrapAngle(angle, 2 * pi); }

// Brings a fraction of a turn back to the unit range. trunc keeps the sign, so negatives need the
// added turn: 2.25 gives 0.25, and -0.25 gives 0.75.
double wrapUnit(double value) {
  double wrapped = value - std::trunc(value);
  if (wrapped < 0) wrapped += 1;
  return wrapped;
}

struct SunCoordinates {
  double rightAscension;
  double declination;
};

// Angles are in radians. The ecliptic longitude grows with the date and is not wrapped here; wrap
// it before showing it.
struct MoonCoordinates {
  double rightAscension;
  double declination;
  double distanceKilometers;
  double eclipticLongitude;
  double eclipticLatitude;
};

struct HorizontalPosition {
  double altitude;  // apparent, radians
  double azimuth;   // from south, positive towards west, radians
};

SunCoordinates sunCoordinates(double d) {
  const double M = rad * (357.5291 + 0.98560028 * d);
  const double C = rad * (1.9148 * std::sin(M) + 0.02 * std::sin(2 * M) + 0.0003 * std::sin(3 * M));
  const double L = M + C + rad * 102.9372 + pi;
  // The Sun is taken to lie exactly on the ecliptic, so its latitude is zero and the latitude
  // terms seen in moonCoordinates drop out.
  return {std::atan2(std::sin(L) * cosObliquity, std::cos(L)), std::asin(std::sin(L) * sinObliquity)};
}

// Each of longitude, latitude and distance has a single periodic term. The distance therefore
// stays between 364096 and 405906 km, and the latitude within 5.128° of the ecliptic.
MoonCoordinates moonCoordinates(double d) {
  const double L0 = rad * (218.316 + 13.176396 * d);
  const double M = rad * (134.963 + 13.064993 * d);
  const double F = rad * (93.272 + 13.22935 * d);
  const double lambda = L0 + rad * 6.289 * std::sin(M);
  const double beta = rad * 5.128 * std::sin(F);
  const double distance = 385001 - 20905 * std::cos(M);
  const double alpha =
      std::atan2(std::sin(lambda) * cosObliquity - std::tan(beta) * sinObliquity, std::cos(lambda));
  const double delta =
      std::asin(std::sin(beta) * cosObliquity + std::cos(beta) * sinObliquity * std::sin(lambda));
  return {alpha, delta, distance, lambda, beta};
}

// The phase angle is the angle at the Moon between Sun and Earth: pi at new moon, 0 at full moon.
// Illumination follows from its cosine, but is the same before and after full moon, so the
// fraction needs the sign of a second angle as well.
LunarPhaseState phaseStateForDays(double d) {
  const SunCoordinates sun = sunCoordinates(d);
  const MoonCoordinates moon = moonCoordinates(d);
  const double hourDifference = sun.rightAscension - moon.rightAscension;
  const double cosElongation =
      std::sin(sun.declination) * std::sin(moon.declination) +
      std::cos(sun.declination) * std::cos(moon.declination) * std::cos(hourDifference);
  // Rounding can push the cosine just past 1 or -1, where acos would return NaN; hence the clamp.
  const double elongation = std::acos(std::clamp(cosElongation, -1.0, 1.0));
  const double phaseAngle = std::atan2(sunDistanceKilometers * std::sin(elongation),
                                       moon.distanceKilometers - sunDistanceKilometers * std::cos(elongation));
  const double illumination = (1 + std::cos(phaseAngle)) / 2;
  const double angle =
      std::atan2(std::cos(sun.declination) * std::sin(hourDifference),
                 std::sin(sun.declination) * std::cos(moon.declination) -
                     std::cos(sun.declination) * std::sin(moon.declination) * std::cos(hourDifference));
  // A negative angle means the Moon is east of the Sun and waxing. With a phase angle of pi/2 that
  // gives 0.5 - 0.25 = 0.25, the first quarter; a positive angle gives 0.75. At new moon the
  // result is 0 or 1, which wrapUnit joins.
  const double p = 0.5 + (angle >= 0 ? phaseAngle / 2 : -phaseAngle / 2) / pi;
  return {wrapUnit(p), illumination};
}

// Latitude and longitude are in degrees, with east positive because the longitude is added to the
// sidereal angle.
HorizontalPosition horizontalPosition(double d, double latitude, double longitude, const MoonCoordinates& moon) {
  const double theta = rad * (longitude + 280.16 + 360.9856235 * d);
  const double H = theta - moon.rightAscension;
  const double phi = rad * latitude;
  const double h = std::asin(std::sin(phi) * std::sin(moon.declination) +
                             std::cos(phi) * std::cos(moon.declination) * std::cos(H));
  // Refraction is computed for an altitude of at least zero, since the formula breaks down below
  // the horizon. Every negative altitude thus gets the same lift as the horizon itself, about
  // 0.0084 radians or 0.48°.
  const double h0 = h > 0 ? h : 0;
  const double altitude = h + 0.0002967 / std::tan(h0 + 0.00312536 / (h0 + 0.08901179));
  const double azimuth =
      std::atan2(std::sin(H), std::cos(H) * std::sin(phi) - std::tan(moon.declination) * std::cos(phi));
  return {altitude, azimuth};
}

double apparentAltitudeRadians(double d, double latitude, double longitude) {
  return horizontalPosition(d, latitude, longitude, moonCoordinates(d)).altitude;
}

// Samples the altitude forward from the instant and reports the first change of sign. Gives no
// value if the Moon stays up or down for the whole span, as it can near the poles, or if the
// altitudes are NaN.
std::optional<LunarHorizonEvent> nextHorizonEvent(Date instant, double latitude, double longitude) {
  // The threshold is negative, so g is zero at an apparent altitude of +0.133°, positive above it
  // and negative below.
  auto g = [&](Date t) {
    return apparentAltitudeRadians(daysSinceJ2000(t), latitude, longitude) + horizonThresholdRadians;
  };
  double prev = g(instant);
  Date prevTime = instant;
  for (int k = 1; k <= horizonSteps; ++k) {
    // Counted from the start instead of from the previous sample, so rounding errors do not add
    // up.
    const Date t = addingSeconds(instant, horizonStepSeconds * k);
    const double cur = g(t);
    std::optional<LunarHorizonEventKind> kind;
    double fraction = 0;
    // The crossing is placed on a straight line between the samples: -0.01 followed by 0.03 gives
    // 0.01 / 0.04 = 0.25, so 150 seconds into the step.
    if (prev < 0 && cur > 0) {
      kind = LunarHorizonEventKind::rise;
      const double sum = std::abs(prev) + cur;
      fraction = sum > 0 ? std::abs(prev) / sum : 0.5;
    } else if (prev == 0 && cur != 0 && !std::isnan(cur)) {
      kind = cur > 0 ? LunarHorizonEventKind::rise : LunarHorizonEventKind::set;
    } else if (prev > 0 && cur < 0) {
      kind = LunarHorizonEventKind::set;
      const double sum = prev + std::abs(cur);
      fraction = sum > 0 ? prev / sum : 0.5;
    }
    if (kind) return LunarHorizonEvent{*kind, addingSeconds(prevTime, fraction * horizonStepSeconds)};
    prev = cur;
    prevTime = t;
  }
  return std::nullopt;
}

}  // namespace

// These texts are also what lunarPhaseFromRawValue searches, so a changed spelling no longer
// matches text saved earlier.
std::string_view rawValue(LunarPhase phase) {
  switch (phase) {
    case LunarPhase::newMoon: return "New Moon";
    case LunarPhase::waxingCrescent: return "Waxing Crescent";
    case LunarPhase::firstQuarter: return "First Quarter";
    case LunarPhase::waxingGibbous: return "Waxing Gibbous";
    case LunarPhase::fullMoon: return "Full Moon";
    case LunarPhase::waningGibbous: return "Waning Gibbous";
    case LunarPhase::lastQuarter: return "Last Quarter";
    case LunarPhase::waningCrescent: return "Waning Crescent";
  }
  return "New Moon";
}

std::string_view rawValue(LunarDirection direction) {
  return direction == LunarDirection::waxing ? "Waxing" : "Waning";
}

std::string_view rawValue(LunarHorizonEventKind kind) {
  return kind == LunarHorizonEventKind::rise ? "Moonrise" : "Moonset";
}

// Needs an exact match including case: "full moon" gives no value.
std::optional<LunarPhase> lunarPhaseFromRawValue(std::string_view raw) {
  for (auto phase : allLunarPhases) {
    if (rawValue(phase) == raw) return phase;
  }
  return std::nullopt;
}

std::optional<LunarDirection> lunarDirectionFromRawValue(std::string_view raw) {
  for (auto direction : {LunarDirection::waxing, LunarDirection::waning}) {
    if (rawValue(direction) == raw) return direction;
  }
  return std::nullopt;
}

std::optional<LunarHorizonEventKind> lunarHorizonEventKindFromRawValue(std::string_view raw) {
  for (auto kind : {LunarHorizonEventKind::rise, LunarHorizonEventKind::set}) {
    if (rawValue(kind) == raw) return kind;
  }
  return std::nullopt;
}

namespace LunarCalculator {

// Eight bands, each an eighth wide and centred on a multiple of 0.125, so new moon is split across
// the ends of the range. Lower bounds belong to the band: 0.0625 is already a waxing crescent.
// Whatever matches no test, NaN included, ends as waning crescent.
LunarPhase phase(double phaseFraction) {
  const double f = phaseFraction;
  if ((f >= 0 && f < 0.0625) || (f >= 0.9375 && f < 1.0)) return LunarPhase::newMoon;
  if (f >= 0.0625 && f < 0.1875) return LunarPhase::waxingCrescent;
  if (f >= 0.1875 && f < 0.3125) return LunarPhase::firstQuarter;
  if (f >= 0.3125 && f < 0.4375) return LunarPhase::waxingGibbous;
  if (f >= 0.4375 && f < 0.5625) return LunarPhase::fullMoon;
  if (f >= 0.5625 && f < 0.6875) return LunarPhase::waningGibbous;
  if (f >= 0.6875 && f < 0.8125) return LunarPhase::lastQuarter;
  return LunarPhase::waningCrescent;
}

Date nextPrincipalPhaseDate(Date at, double phaseFraction, double targetFraction) {
  const double remaining = wrapUnit(targetFraction - phaseFraction);
  const double waitSeconds =
      remaining < principalPhaseMargin ? synodicMonthSeconds : remaining * synodicMonthDays * 86400;
  return addingSeconds(at, waitSeconds);
}

LunarPhaseState phaseState(Date at) { return phaseStateForDays(daysSinceJ2000(at)); }

double phaseFraction(Date at) { return phaseState(at).phaseFraction; }

double altitudeDegrees(Date at, double latitude, double longitude) {
  return apparentAltitudeRadians(daysSinceJ2000(at), latitude, longitude) / rad;
}

// Phase and position use the same day number, so the fields describe one moment. The horizon
// search is the costly part, with up to 433 altitude evaluations.
LunarSnapshot snapshot(Date at, double latitude, double longitude) {
  const double d = daysSinceJ2000(at);
  const LunarPhaseState state = phaseStateForDays(d);
  const MoonCoordinates moon = moonCoordinates(d);
  const HorizontalPosition horizontal = horizontalPosition(d, latitude, longitude, moon);

  LunarSnapshot result;
  result.phase = phase(state.phaseFraction);
  result.phaseFraction = state.phaseFraction;
  result.illumination = state.illumination;
  result.ageDays = state.phaseFraction * synodicMonthDays;
  result.distanceKilometers = moon.distanceKilometers;
  result.altitudeDegrees = horizontal.altitude / rad;
  // Half a turn is added to count from north instead of south: due west, 90° from south, becomes
  // 270°.
  result.azimuthDegrees = wrapRadians(horizontal.azimuth + pi) / rad;
  // The sky turns 15° per hour, so degrees divided by 15 give hours from 0 to 24.
  result.rightAscensionHours = wrapRadians(moon.rightAscension) / rad / 15;
  result.declinationDegrees = moon.declination / rad;
  result.eclipticLongitudeDegrees = wrapRadians(moon.eclipticLongitude) / rad;
  result.eclipticLatitudeDegrees = moon.eclipticLatitude / rad;
  result.nextHorizonEvent = nextHorizonEvent(at, latitude, longitude);
  result.nextNewMoon = nextPrincipalPhaseDate(at, state.phaseFraction, 0);
  result.nextFullMoon = nextPrincipalPhaseDate(at, state.phaseFraction, 0.5);
  return result;
}

}  // namespace LunarCalculator

}  // namespace KestrelwoodCore
