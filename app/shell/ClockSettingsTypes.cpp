/*
 * Checks time zone identifiers against the zones Qt knows, and uses that check both to pick the
 * next clock to offer and to trim a given list to what can be shown. The functions share no state
 * beyond one constant list of cities.
 */
#include "app/shell/ClockSettingsTypes.h"

#include <QTimeZone>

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
    // Counts accepted zones, not inputs: with one unknown identifier ahead of five known ones, the
    // first four known ones are kept.
    if (valid.size() == maximumClockCount) break;
    if (isValidIdentifier(identifier)) valid.append(identifier);
  }
  if (valid.isEmpty()) valid.append(fallback);
  return valid;
}

}  // namespace Orvanta::DesktopClockTimeZones
