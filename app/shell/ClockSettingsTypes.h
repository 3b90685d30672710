#pragma once
// The clock module's appearance enumerations, stored by their raw values
// (the case names), and the world-clock list rule. Pure; any thread.
#include <QString>
#include <QStringList>

#include "app/platform/RawValueEnum.h"

namespace Orvanta {

enum class DesktopClockStyle { digital, analog };

template <>
struct RawValues<DesktopClockStyle> {
  static constexpr std::array<std::string_view, 2> values{"digital", "analog"};
};

enum class DesktopAnalogClockFace {
  minimal, classic, roman, railway, bauhaus, pilot, california, sector, eclipse, orbit
};

template <>
struct RawValues<DesktopAnalogClockFace> {
  static constexpr std::array<std::string_view, 10> values{"minimal", "classic",    "roman",  "railway", "bauhaus",
                                                           "pilot",   "california", "sector", "eclipse", "orbit"};
};

enum class DesktopClockFontDesign {
  sansSerif, rounded, monospaced, serif, avenirNext, futura, helveticaNeue, gillSans, baskerville, didot
};

template <>
struct RawValues<DesktopClockFontDesign> {
  static constexpr std::array<std::string_view, 10> values{"sansSerif", "rounded",       "monospaced", "serif",
                                                           "avenirNext", "futura",       "helveticaNeue",
                                                           "gillSans",  "baskerville",   "didot"};
};

enum class DesktopClockFontWeight { ultraLight, light, regular, medium, semibold };

template <>
struct RawValues<DesktopClockFontWeight> {
  static constexpr std::array<std::string_view, 5> values{"ultraLight", "light", "regular", "medium", "semibold"};
};

enum class DesktopClockFormat { twelveHour, twentyFourHour };

template <>
struct RawValues<DesktopClockFormat> {
  static constexpr std::array<std::string_view, 2> values{"twelveHour", "twentyFourHour"};
};

namespace DesktopClockTimeZones {

// The world clock shows at most four zones.
inline constexpr qsizetype maximumClockCount = 4;

// Whether the system knows a zone by this identifier.
bool isValidIdentifier(const QString& identifier);

// The cities offered after the user's own zone: "America/Los_Angeles",
// "America/New_York", "Europe/London", "Asia/Tokyo", "Asia/Singapore",
// "Australia/Sydney".
const QStringList& suggestedIdentifiers();

// The first of the system's current zone and the suggested cities that is
// valid and not in `excluding` (exact comparison); the current zone when
// every one is taken.
QString nextSuggestedIdentifier(const QStringList& excluding);

// The world-clock list kept to one to four zones: the identifiers the system
// knows, in order (repeats kept), cut to the first four; the fallback alone
// when none is left.
QStringList sanitizedIdentifiers(const QStringList& identifiers, const QString& fallback);

}  // namespace DesktopClockTimeZones

}  // namespace Orvanta
