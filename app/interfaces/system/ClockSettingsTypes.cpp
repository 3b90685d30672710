/*
 * Turns clock settings into text and time-zone identifiers into checked lists, labels and rounded
 * times. The titles are looked up by enumerator value. The zone functions rest on
 * isValidIdentifier(), which decides what may be suggested, what stays in a stored list and
 * whether a label gets an offset. The two time functions take an instant and a zone, do their
 * arithmetic on the zone's local time, and return early when either is invalid.
 */
#include "app/interfaces/system/ClockSettingsTypes.h"

#include <QCoreApplication>
#include <QTimeZone>

#include <array>
#include <cmath>
#include <cstdlib>

namespace Orvanta {

QString title(DesktopAnalogClockFace face) {
  // Indexed by the enumerator's value without a bounds check, so the texts must stay in the enum's
  // order and a new case needs its text at the same position.
  static constexpr std::array<const char*, 10> titles{"Minimal", "Classic",    "Roman",  "Railway", "Bauhaus",
                                                      "Pilot",   "California", "Sector", "Eclipse", "Orbit"};
  return QCoreApplication::translate("Orvanta::Clock", titles[static_cast<std::size_t>(face)]);
}

QString title(DesktopClockFontDesign design) {
  // The four system designs keep these names on Linux too; the README says
  // which installed families stand for them.
  static constexpr std::array<const char*, 10> titles{"SF Pro",         "SF Rounded",  "SF Mono",
                                                      "New York",       "Avenir Next", "Futura",
                                                      "Helvetica Neue", "Gill Sans",   "Baskerville",
                                                      "Didot"};
  return QString::fromLatin1(titles[static_cast<std::size_t>(design)]);
}

QString title(DesktopClockFontWeight weight) {
  static constexpr std::array<const char*, 5> titles{"Ultra Light", "Light", "Regular", "Medium", "Semibold"};
  return QCoreApplication::translate("Orvanta::Clock", titles[static_cast<std::size_t>(weight)]);
}

}  // namespace Orvanta

namespace Orvanta::DesktopClockTimeZones {

bool isValidIdentifier(const QString& identifier) {
  // Qt reads an empty identifier as the system's zone.
  return !identifier.isEmpty() && QTimeZone(identifier.toUtf8()).isValid();
}

const QStringList& suggestedIdentifiers() {
  static const QStringList cities{
      QStringLiteral("America/Los_Angeles"), QStringLiteral("America/New_York"), QStringLiteral("Europe/London"),
      QStringLiteral("Asia/Tokyo"),          QStringLiteral("Asia/Singapore"),   QStringLiteral("Australia/Sydney"),
  };
  return cities;
}

QString nextSuggestedIdentifier(const QStringList& excluding) {
  // The system zone is read on each call, so a changed setting is picked up. It may also stand
  // among the cities: with Europe/London as the system zone and already excluded, London is passed
  // over both times and America/Los_Angeles is the first offer.
  const QString current = QString::fromUtf8(QTimeZone::systemTimeZoneId());
  QStringList candidates{current};
  candidates.append(suggestedIdentifiers());
  for (const auto& candidate : candidates) {
    if (isValidIdentifier(candidate) && !excluding.contains(candidate)) return candidate;
  }
  return current;
}

QStringList sanitizedIdentifiers(const QStringList& identifiers, const QString& fallback) {
  QStringList valid;
  for (const auto& identifier : identifiers) {
    // The cap counts accepted zones, so an unknown identifier takes no slot: of five with the
    // second unknown, the other four are kept.
    if (valid.size() == maximumClockCount) break;
    if (isValidIdentifier(identifier)) valid.append(identifier);
  }
  // The fallback goes in unchecked, so the result is never empty, but its validity is up to the
  // caller.
  if (valid.isEmpty()) valid.append(fallback);
  return valid;
}

QString cityName(const QString& identifier) {
  const QStringList pieces = identifier.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  // Skipping empty parts leaves nothing of "" or "/", and last() needs at least one piece.
  if (pieces.isEmpty()) return identifier;
  return QString(pieces.last()).replace(QLatin1Char('_'), QLatin1Char(' '));
}

QString displayName(const QString& identifier) {
  // Today's offset, so daylight saving follows the calendar, not the clock shown.
  return displayName(identifier, QDateTime::currentDateTimeUtc());
}

QString displayName(const QString& identifier, const QDateTime& at) {
  const QString city = cityName(identifier);
  if (!isValidIdentifier(identifier)) return city;
  const int offset = QTimeZone(identifier.toUtf8()).offsetFromUtc(at);
  const QString sign = offset >= 0 ? QStringLiteral("+") : QStringLiteral("\u2212");
  // Split the magnitude, not the signed offset, so the minutes carry no minus of their own: -12600
  // s gives 3 hours and 30 minutes, shown as 3:30 behind the one sign.
  const int magnitude = std::abs(offset);
  const int hours = magnitude / 3600;
  const int minutes = (magnitude / 60) % 60;
  const QString gmt = minutes == 0 ? QStringLiteral("GMT%1%2").arg(sign).arg(hours)
                                   : QStringLiteral("GMT%1%2:%3").arg(sign).arg(hours).arg(minutes, 2, 10, QLatin1Char('0'));
  return city + QStringLiteral(" \u00B7 ") + gmt;
}

QDateTime roundedToHalfHour(const QDateTime& date, const QTimeZone& zone) {
  if (!date.isValid() || !zone.isValid()) return date;
  const QDateTime local = date.toTimeZone(zone);
  const QTime time = local.time();
  // Seconds since the local hour began (that zone's own hour, also for
  // offsets of :30 or :45).
  const double intoHour = time.minute() * 60.0 + time.second() + time.msec() / 1000.0;
  // 10:14:59 is 899 s, 0.499 steps, and goes to 10:00; 10:15:00 is exactly 0.5 and goes to 10:30;
  // 10:45:00 is 1.5 and goes to 11:00.
  const double steps = std::round(intoHour / 1800.0);
  // Counts back on the epoch scale instead of building a local time, which could be missing or
  // ambiguous around a daylight-saving change. The result is the same kind of instant, expressed
  // in UTC.
  const qint64 hourStartMs = date.toMSecsSinceEpoch() - static_cast<qint64>(std::llround(intoHour * 1000.0));
  return QDateTime::fromMSecsSinceEpoch(hourStartMs + static_cast<qint64>(steps) * 1800 * 1000, Qt::UTC);
}

bool isGoodTimeForCall(const QDateTime& date, const QTimeZone& zone) {
  // Without a usable time or zone there is no reason to warn, so the answer is true.
  if (!date.isValid() || !zone.isValid()) return true;
  const QTime time = date.toTimeZone(zone).time();
  const int seconds = time.hour() * 3600 + time.minute() * 60 + time.second();
  // Both ends are exclusive: 01:00:00 (3600) and 08:00:00 (28800) still count as good.
  // Milliseconds are dropped, so 01:00:00.900 is good as well.
  return !(seconds > 3600 && seconds < 8 * 3600);
}

}  // namespace Orvanta::DesktopClockTimeZones
