#pragma once
// The clock module's appearance enumerations, stored by their raw values
// (the case names), and the world-clock list rule. Pure; any thread.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include "app/platform/settings/RawValueEnum.h"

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

// "Minimal", "Classic", ... localized.
QString title(DesktopAnalogClockFace face);
// The kind of face for the four system designs ("Rounded"), the typeface's
// own name for the others ("Futura"); never localized.
QString title(DesktopClockFontDesign design);
// "Ultra Light", "Light", "Regular", "Medium", "Semibold", localized.
QString title(DesktopClockFontWeight weight);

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

// The last piece of the identifier with spaces for "_" ("Buenos Aires");
// the identifier itself when it has no piece.
QString cityName(const QString& identifier);

// "Kolkata \u00B7 GMT+5:30": the city and the zone's offset now, with
// U+2212 for a negative one; the city alone for an unknown zone.
QString displayName(const QString& identifier);
// The same at the instant `at`.
QString displayName(const QString& identifier, const QDateTime& at);

// The start of the hour, half past, or the next hour in `zone`, whichever
// is nearest (halves go forward).
QDateTime roundedToHalfHour(const QDateTime& date, const QTimeZone& zone);

// False exactly from 01:00:01 through 07:59:59 local time.
bool isGoodTimeForCall(const QDateTime& date, const QTimeZone& zone);

}  // namespace DesktopClockTimeZones

}  // namespace Orvanta
