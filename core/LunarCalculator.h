#pragma once
// The Moon seen from a place on Earth at a given instant: phase, illumination,
// position and the next horizon crossing, from a low-precision analytic model
// (mean-element series, simple refraction). Pure functions of their arguments:
// no state, no clock, safe to call from any thread.
// Angles are degrees unless a name says otherwise; latitude and longitude are
// north and east positive; distances are kilometres.
#include <array>
#include <optional>
#include <string_view>

#include "core/Date.h"

namespace KestrelwoodCore {

enum class LunarPhase {
  newMoon,
  waxingCrescent,
  firstQuarter,
  waxingGibbous,
  fullMoon,
  waningGibbous,
  lastQuarter,
  waningCrescent,
};

inline constexpr std::array<LunarPhase, 8> allLunarPhases{
    LunarPhase::newMoon,       LunarPhase::waxingCrescent, LunarPhase::firstQuarter, LunarPhase::waxingGibbous,
    LunarPhase::fullMoon,      LunarPhase::waningGibbous,  LunarPhase::lastQuarter,  LunarPhase::waningCrescent};

enum class LunarDirection { waxing, waning };

enum class LunarHorizonEventKind { rise, set };

// Raw values are the display names ("New Moon", "Waxing", "Moonrise"); parsing
// is exact and case-sensitive.
std::string_view rawValue(LunarPhase phase);
std::string_view rawValue(LunarDirection direction);
std::string_view rawValue(LunarHorizonEventKind kind);
std::optional<LunarPhase> lunarPhaseFromRawValue(std::string_view raw);
std::optional<LunarDirection> lunarDirectionFromRawValue(std::string_view raw);
std::optional<LunarHorizonEventKind> lunarHorizonEventKindFromRawValue(std::string_view raw);

// waxing below 0.5, waning from 0.5 on.
constexpr LunarDirection lunarDirection(double phaseFraction) {
  return phaseFraction < 0.5 ? LunarDirection::waxing : LunarDirection::waning;
}

struct LunarHorizonEvent {
  LunarHorizonEventKind kind = LunarHorizonEventKind::rise;
  Date date;

  friend bool operator==(const LunarHorizonEvent&, const LunarHorizonEvent&) = default;
};

struct LunarPhaseState {
  double phaseFraction = 0;  // 0 <= x < 1: 0 new, 0.5 full
  double illumination = 0;   // illuminated fraction of the disc, 0...1

  LunarDirection direction() const { return lunarDirection(phaseFraction); }

  friend bool operator==(const LunarPhaseState&, const LunarPhaseState&) = default;
};

struct LunarSnapshot {
  LunarPhase phase = LunarPhase::newMoon;
  double phaseFraction = 0;
  double illumination = 0;
  double ageDays = 0;  // days since new moon
  double distanceKilometers = 0;
  double altitudeDegrees = 0;  // apparent, with refraction
  double azimuthDegrees = 0;   // 0 = north, 90 = east, 0 <= x < 360
  double rightAscensionHours = 0;
  double declinationDegrees = 0;
  double eclipticLongitudeDegrees = 0;
  double eclipticLatitudeDegrees = 0;
  std::optional<LunarHorizonEvent> nextHorizonEvent;  // within 72 hours; absent near the poles
  Date nextNewMoon;   // by the mean synodic month, not refined
  Date nextFullMoon;  // likewise

  LunarDirection direction() const { return lunarDirection(phaseFraction); }

  friend bool operator==(const LunarSnapshot&, const LunarSnapshot&) = default;
};

namespace LunarCalculator {

// Out-of-range latitudes are not checked. About 433 position evaluations
// (the horizon search); allocates nothing.
LunarSnapshot snapshot(Date at, double latitude, double longitude);
// One position evaluation: the operation for sampling many instants.
double altitudeDegrees(Date at, double latitude, double longitude);
double phaseFraction(Date at);
LunarPhaseState phaseState(Date at);
// The named phase for a fraction; values outside 0...1 are waningCrescent.
LunarPhase phase(double phaseFraction);
// When the fraction next reaches `targetFraction` (0 new, 0.5 full), by the
// mean synodic month from the fraction at `at`; less than 0.0001 away counts
// as just past, so the answer is a whole month ahead.
Date nextPrincipalPhaseDate(Date at, double phaseFraction, double targetFraction);

}  // namespace LunarCalculator

}  // namespace KestrelwoodCore
