/*
 * Places the hover card and words its lines from the values passed in, keeping no state, so the
 * chart can call it while painting and for its accessible element.
 */
#include "app/system/thermal/TemperatureHistoryHover.h"

#include <QDateTime>
#include <QTimeZone>

#include <algorithm>

#include "app/system/ClockTexts.h"
#include "app/system/DesktopThermalPressureRow.h"

namespace Orvanta {

// With half-open edges, an empty area contains no point.
bool plotAreaContains(const QRectF& plotArea, const QPointF& point) {
  return point.x() >= plotArea.left() && point.x() < plotArea.right() && point.y() >= plotArea.top() &&
         point.y() < plotArea.bottom();
}

QRectF hoverCardFrame(const QRectF& plotArea, const QPointF& point) {
  const double width = std::min(plotArea.width(), 240.0);
  // In an area from 44 to 444, a dot at 100 puts the card at 112; one at 300 would put it at 312,
  // so it is held at 204.
  const double left = std::min(std::max(point.x() + 12, plotArea.left()), plotArea.right() - width);
  // The height is left at 0 for the painter, which knows the wrapped lines.
  return {left, plotArea.top() + 8, width, 0};
}

// The order matters to the chart, which styles lines by position.
QStringList hoverReadoutLines(const KestrelwoodCore::TemperatureSample& sample, double celsius,
                              const QString& sensorName, const QLocale& locale) {
  const QDateTime at =
      QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(KestrelwoodCore::unixSeconds(sample.recordedAt) * 1000));
  return {sensorName + QStringLiteral(" \u00B7 ") + locale.toString(celsius, 'f', 2) + QStringLiteral(" °C"),
          formatDateTemplate(at, QTimeZone::systemTimeZone(), QStringLiteral("yMMMdjms"), locale),
          thermalStateDisplayName(sample.thermalState)};
}

}  // namespace Orvanta
