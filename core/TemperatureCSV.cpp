/*
 * Turns samples into comma-separated text by appending one row of formatted fields per sample to a
 * fixed header; no samples gives the header alone.
 */
#include "core/TemperatureCSV.h"

#include "core/Date.h"
#include "core/NumberFormat.h"

namespace KestrelwoodCore::TemperatureCSV {

namespace {
// The column order must match the order of the fields array in encode; nothing checks it.
constexpr std::string_view kHeader =
    "timestamp,battery_celsius,thermal_state,session_active,lid_closed,cpu_max_celsius,gpu_max_celsius";

// An absent value still yields an empty field, so later columns keep their place.
std::string celsius(const std::optional<double>& value) { return value ? formatFixed(*value, 2) : std::string(); }
std::string boolean(bool value) { return value ? "true" : "false"; }
}  // namespace

std::string encode(std::span<const TemperatureSample> samples) {
  std::string text(kHeader);
  for (const auto& sample : samples) {
    const std::string fields[] = {formatISO8601(sample.recordedAt),
                                  celsius(sample.batteryCelsius),
                                  std::string(rawValue(sample.thermalState)),
                                  boolean(sample.sessionActive),
                                  boolean(sample.lidClosed),
                                  celsius(sample.cpuCelsius),
                                  celsius(sample.gpuCelsius)};
    // The line feed goes before a row's first field and commas before the rest, so no row ends in
    // a stray separator.
    char separator = '\n';
    for (const auto& field : fields) {
      text += separator;
      text += field;
      separator = ',';
    }
  }
  return text;
}

}  // namespace KestrelwoodCore::TemperatureCSV
