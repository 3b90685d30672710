#pragma once
// What the temperature module shows, computed from the model's readings:
// the battery text, the trend's symbol and label, the last hour of battery
// samples with the graph's time and temperature ranges, the time labels and
// the chip readings. Pure; main thread for the localised texts.
#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

#include "core/TemperatureSample.h"
#include "core/TemperatureTrend.h"

namespace Orvanta {

struct TemperatureGraphDomain {
  KestrelwoodCore::Date start;
  KestrelwoodCore::Date end;
};

struct TemperatureGraphRange {
  double lower = 20;
  double upper = 50;

  friend bool operator==(const TemperatureGraphRange&, const TemperatureGraphRange&) = default;
};

// "%.1f" of the battery value, else "—".
QString batteryTemperatureText(const std::optional<KestrelwoodCore::TemperatureSample>& latest);
QString temperatureTrendSymbol(KestrelwoodCore::TemperatureTrend trend);
QString temperatureTrendLabel(KestrelwoodCore::TemperatureTrend trend);

// The samples with a battery reading recorded in the hour that ends at the
// last sample (both ends included), in their order.
std::vector<KestrelwoodCore::TemperatureSample> lastHourSamples(
    const std::vector<KestrelwoodCore::TemperatureSample>& samples);
// The hour ending at the last sample, or at `now` without samples.
TemperatureGraphDomain temperatureGraphDomain(const std::vector<KestrelwoodCore::TemperatureSample>& samples,
                                              KestrelwoodCore::Date now);
// Half a degree of room around the plotted values, never narrower than 2 °C;
// 20 to 50 with nothing plotted.
TemperatureGraphRange temperatureGraphRange(const std::vector<KestrelwoodCore::TemperatureSample>& plotted);

// Hours and minutes in the locale's clock ("jm").
QString graphTimeText(const QDateTime& date);
// "CPU 61.3 °C" or "GPU —".
QString chipTemperatureLabel(const QString& chip, std::optional<double> celsius);

}  // namespace Orvanta
