// The time-zone converter's switch and the calculator's state.
#include <QTimeZone>

#include "app/model/AppModel.h"
#include "app/platform/settings/SettingsJSON.h"

namespace Orvanta {

// The active flag changes last in both directions, so whatever reacts to it finds the offset and
// anchor already prepared.
void AppModel::toggleTimeZoneConverter() {
  if (isTimeZoneConverterActive_) {
    setTimeZoneConverterOffsetMinutes(0);
    setTimeZoneConverterAnchorDate(std::nullopt);
    setIsTimeZoneConverterActive(false);
    return;
  }
  const QString current = QString::fromUtf8(QTimeZone::systemTimeZoneId());
  const QStringList zones = DesktopClockTimeZones::sanitizedIdentifiers(clockTimeZoneIdentifiers_, current);
  QTimeZone zone(zones.front().toUtf8());
  // An identifier that Qt doesn't know yields an invalid zone; the system zone then takes its
  // place before the anchor is rounded.
  if (!zone.isValid()) zone = QTimeZone::systemTimeZone();
  setTimeZoneConverterAnchorDate(DesktopClockTimeZones::roundedToHalfHour(qtDateTime(now_), zone));
  setTimeZoneConverterOffsetMinutes(0);
  setIsTimeZoneConverterActive(true);
}

void AppModel::setCalculator(CalculatorState value) {
  assignObserved(*this, calculator_, std::move(value), &AppModel::calculatorChanged);
}

// The callback edits a copy, so calculator_ never holds a half-made change and the result still
// passes through assignObserved.
void AppModel::modifyCalculator(const std::function<void(CalculatorState&)>& change) {
  CalculatorState state = calculator_;
  change(state);
  setCalculator(std::move(state));
}

}  // namespace Orvanta
