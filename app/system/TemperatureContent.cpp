/*
 * Turns temperature readings into what the module draws: strings, symbol names and the graph's two
 * axes. The graph's data starts with lastHourSamples, whose result feeds temperatureGraphRange,
 * while temperatureGraphDomain works from the unfiltered samples. Both the filter and the domain
 * count back from the last sample by the same graphSeconds, so the kept samples fit the time axis.
 * Nothing is stored between calls.
 */
#include "app/system/TemperatureContent.h"

#include <QCoreApplication>
#include <QTimeZone>

#include <algorithm>

#include "app/system/ClockTexts.h"
#include "core/NumberFormat.h"

namespace Orvanta {

using KestrelwoodCore::TemperatureSample;
using KestrelwoodCore::TemperatureTrend;

namespace {
constexpr double graphSeconds = 3600;
const QString noReading = QStringLiteral("\u2014");

QString temperatureText(const char* text) { return QCoreApplication::translate("Orvanta::TemperatureModule", text); }
}  // namespace

QString batteryTemperatureText(const std::optional<TemperatureSample>& latest) {
  if (!latest || !latest->batteryCelsius) return noReading;
  return QString::fromStdString(KestrelwoodCore::formatFixed(*latest->batteryCelsius, 1));
}

QString temperatureTrendSymbol(TemperatureTrend trend) {
  switch (trend) {
    case TemperatureTrend::rising: return QStringLiteral("arrow.up.right");
    case TemperatureTrend::falling: return QStringLiteral("arrow.down.right");
    case TemperatureTrend::steady:
    case TemperatureTrend::unavailable: return QStringLiteral("minus");
  }
  return QStringLiteral("minus");
}

QString temperatureTrendLabel(TemperatureTrend trend) {
  switch (trend) {
    case TemperatureTrend::rising: return temperatureText("Rising");
    case TemperatureTrend::steady: return temperatureText("Steady");
    case TemperatureTrend::falling: return temperatureText("Falling");
    case TemperatureTrend::unavailable: return temperatureText("Collecting");
  }
  // Reached only by a value outside the enumerators; it reads like unavailable.
  return temperatureText("Collecting");
}

std::vector<TemperatureSample> lastHourSamples(const std::vector<TemperatureSample>& samples) {
  std::vector<TemperatureSample> plotted;
  if (samples.empty()) return plotted;
  // The hour is counted from the last sample, not from the clock: with a last sample at 15:00, one
  // from 14:00 is kept and one from 13:59 dropped. The samples must therefore come in time order.
  // A last sample without a battery reading still sets the cutoff.
  const auto cutoff = samples.back().recordedAt - KestrelwoodCore::TimeInterval(graphSeconds);
  std::copy_if(samples.begin(), samples.end(), std::back_inserter(plotted), [&](const TemperatureSample& sample) {
    return sample.recordedAt >= cutoff && sample.batteryCelsius.has_value();
  });
  return plotted;
}

TemperatureGraphDomain temperatureGraphDomain(const std::vector<TemperatureSample>& samples,
                                              KestrelwoodCore::Date now) {
  const auto end = samples.empty() ? now : samples.back().recordedAt;
  return {end - KestrelwoodCore::TimeInterval(graphSeconds), end};
}

TemperatureGraphRange temperatureGraphRange(const std::vector<TemperatureSample>& plotted) {
  std::optional<double> low;
  std::optional<double> high;
  for (const auto& sample : plotted) {
    if (!sample.batteryCelsius) continue;
    const double value = *sample.batteryCelsius;
    low = low ? std::min(*low, value) : value;
    high = high ? std::max(*high, value) : value;
  }
  if (!low) return {};
  // Readings from 30 to 36 give middle 33 and span 7, so 29.5 to 36.5. A single reading of 30
  // would span only 1, so the minimum of 2 applies: 29 to 31. The span is thus never zero for the
  // graph to divide by.
  const double middle = (*low + *high) / 2;
  const double span = std::max(*high - *low + 1, 2.0);
  return {middle - span / 2, middle + span / 2};
}

QString graphTimeText(const QDateTime& date) {
  return formatDateTemplate(date, QTimeZone::systemTimeZone(), QStringLiteral("jm"));
}

QString chipTemperatureLabel(const QString& chip, std::optional<double> celsius) {
  const QString value =
      celsius ? QString::fromStdString(KestrelwoodCore::formatFixed(*celsius, 1)) + QStringLiteral(" \u00B0C") : noReading;
  // Passing both values to one arg call fills the placeholders in a single pass, so a percent sign
  // inside chip is not taken for a placeholder.
  return temperatureText("%1 %2").arg(chip, value);
}

}  // namespace Orvanta
