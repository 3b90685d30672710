/*
 * Judges the battery's trend from two samples, found in two passes: first the newest with a
 * battery reading, then the oldest inside the window that ends there. The window hangs on the
 * newest sample's time, not on the clock, so the same list gives the same answer whenever it is
 * asked. Swings between the two samples have no effect.
 */
#include "core/TemperatureTrend.h"

#include <array>

namespace KestrelwoodCore {

namespace {
constexpr std::array allTemperatureTrends{TemperatureTrend::rising, TemperatureTrend::steady,
                                          TemperatureTrend::falling, TemperatureTrend::unavailable};
}  // namespace

std::string_view rawValue(TemperatureTrend trend) {
  switch (trend) {
    case TemperatureTrend::rising: return "rising";
    case TemperatureTrend::steady: return "steady";
    case TemperatureTrend::falling: return "falling";
    case TemperatureTrend::unavailable: return "unavailable";
  }
  return "unavailable";
}

std::optional<TemperatureTrend> temperatureTrendFromRawValue(std::string_view raw) {
  for (const auto trend : allTemperatureTrends) {
    if (rawValue(trend) == raw) return trend;
  }
  return std::nullopt;
}

TemperatureTrend detectTemperatureTrend(std::span<const TemperatureSample> samples, TimeInterval window,
                                        double minimumChangeCelsius) {
  const TemperatureSample* latest = nullptr;
  for (const auto& sample : samples) {
    // `>=`: on equal times the later one in the list wins.
    if (sample.batteryCelsius && (!latest || sample.recordedAt >= latest->recordedAt)) latest = &sample;
  }
  if (!latest) return TemperatureTrend::unavailable;

  // A sample exactly `window` old still counts, since only earlier ones are skipped.
  const Date cutoff = latest->recordedAt - window;
  const TemperatureSample* earliest = nullptr;
  for (const auto& sample : samples) {
    if (!sample.batteryCelsius || sample.recordedAt < cutoff) continue;
    // `<`: on equal times the earlier one in the list wins.
    if (!earliest || sample.recordedAt < earliest->recordedAt) earliest = &sample;
  }
  // A lone reading is both latest and earliest, so the times are equal and no trend exists.
  if (!earliest || !(earliest->recordedAt < latest->recordedAt)) return TemperatureTrend::unavailable;

  const double delta = *latest->batteryCelsius - *earliest->batteryCelsius;
  // With a minimum of 1.0, 30.0 to 31.0 is rising, 31.0 to 30.0 falling and 30.0 to 30.5 steady.
  if (delta >= minimumChangeCelsius) return TemperatureTrend::rising;
  if (delta <= -minimumChangeCelsius) return TemperatureTrend::falling;
  return TemperatureTrend::steady;
}

}  // namespace KestrelwoodCore
