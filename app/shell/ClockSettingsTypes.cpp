#include "app/shell/ClockSettingsTypes.h"

#include <QTimeZone>

namespace Orvanta::DesktopClockTimeZones {

namespace {
constexpr qsizetype maximumClockCount = 4;
}

QStringList sanitizedIdentifiers(const QStringList& identifiers, const QString& fallback) {
  QStringList valid;
  for (const auto& identifier : identifiers) {
    if (valid.size() == maximumClockCount) break;
    if (QTimeZone(identifier.toUtf8()).isValid()) valid.append(identifier);
  }
  if (valid.isEmpty()) valid.append(fallback);
  return valid;
}

}  // namespace Orvanta::DesktopClockTimeZones
