/*
 * Writes the moon, planet and Mars results of the core calculators as text lines. Each function
 * takes computed values or a date, formats them with the shared number and time helpers, and
 * returns the finished text without keeping state. Units are part of the wording, so values must
 * arrive in the units the lines name.
 */
#include "app/assistant/prompts/AIAppDataAstronomy.h"

#include <cmath>

#include "app/assistant/prompts/AIAppData.h"
#include "core/MarsMissionCalculator.h"

namespace Orvanta::AIAppData {

namespace {

// Passes the length explicitly, because a string_view need not end in a NUL.
QString text(std::string_view view) {
  return QString::fromUtf8(view.data(), static_cast<qsizetype>(view.size()));
}

// Looks for the minus in the formatted text and not in the value. Negative zero is not below zero
// yet prints "-0.0000", so a numeric test would produce "+-0.0000".
QString signedFixed(double value, int decimals) {
  const QString digits = fixed(value, decimals);
  return digits.startsWith(u'-') ? digits : QStringLiteral("+") + digits;
}

}  // namespace

// Every kind other than rise is worded as a moonset.
QString moonHorizonEventText(const KestrelwoodCore::LunarHorizonEvent& event, const QTimeZone& zone) {
  const bool rise = event.kind == KestrelwoodCore::LunarHorizonEventKind::rise;
  const QString kind = rise ? QStringLiteral("Moonrise") : QStringLiteral("Moonset");
  return kind + QStringLiteral(" at ") + timestampText(event.date, zone);
}

// `earth` must belong to the same instant as `position`, or the Earth distance mixes two moments.
QString planetPositionLine(const KestrelwoodCore::PlanetaryPosition& position,
                           const KestrelwoodCore::HeliocentricPosition& earth) {
  const auto& p = position.position;
  // Straight-line distance between two Sun-centred points in AU. A planet at (1.5, 0, 0) with
  // Earth at (0, 1, 0) gives the root of 3.25, printed as 1.8028.
  const double earthDistance = std::sqrt((p.x - earth.x) * (p.x - earth.x) + (p.y - earth.y) * (p.y - earth.y) +
                                         (p.z - earth.z) * (p.z - earth.z));
  return QStringLiteral("- ") + text(KestrelwoodCore::rawValue(position.body)) + QStringLiteral(": longitude ") +
         fixed(position.eclipticLongitudeDegrees, 2) + QStringLiteral("\u00B0; Sun distance ") +
         fixed(p.distanceAU(), 4) + QStringLiteral(" AU; Earth distance ") + fixed(earthDistance, 4) +
         QStringLiteral(" AU; ecliptic height ") + signedFixed(p.z, 4) + QStringLiteral(" AU");
}

// All figures come from a single geometry() call, so approach, flight time and both windows refer
// to the same starting date. The closing sentences travel with the numbers so that a reader of the
// text also sees their limits.
QString marsMissionGeometryText(KestrelwoodCore::Date date, const QTimeZone& zone) {
  const auto geometry = KestrelwoodCore::MarsMissionCalculator::geometry(date);
  // Kilometres are divided down to millions: 78,300,000 prints as "78.30 million km".
  return QStringLiteral("Mars mission geometry (idealized local estimates):\nNext closest Earth approach: ") +
         timestampText(geometry.closestApproach.date, zone) + QStringLiteral("; ") +
         fixed(geometry.closestApproach.distanceKilometers / 1'000'000.0, 2) +
         QStringLiteral(" million km\nIdeal Hohmann flight time: ") + fixed(geometry.idealTransferDurationDays, 1) +
         QStringLiteral(" days\nNext ideal Earth-to-Mars departure center: ") +
         timestampText(geometry.nextEarthToMarsWindow.departureDate, zone) +
         QStringLiteral("\nEstimated Earth-to-Mars arrival: ") +
         timestampText(geometry.nextEarthToMarsWindow.arrivalDate, zone) +
         QStringLiteral("\nNext ideal Mars-to-Earth departure center: ") +
         timestampText(geometry.nextMarsToEarthWindow.departureDate, zone) +
         QStringLiteral("\nEstimated Mars-to-Earth arrival: ") +
         timestampText(geometry.nextMarsToEarthWindow.arrivalDate, zone) +
         QStringLiteral(
             "\nThese use approximate mean-element positions and ideal coplanar two-body Hohmann geometry. They are "
             "orientation estimates, not operational launch windows, navigation, or mission design.");
}

}  // namespace Orvanta::AIAppData
