#pragma once
// One reading of the hottest CPU and GPU die temperatures. Plain value.
#include <optional>

#include "core/Date.h"

namespace KestrelwoodCore {

struct ChipTemperatureReading {
  static constexpr double keepAwakeCutoffCelsius = 100.0;
  static constexpr double closedLidKeepAwakeCutoffCelsius = 100.0;

  Date recordedAt;
  std::optional<double> cpuCelsius;
  std::optional<double> gpuCelsius;

  // Fresh while 0 <= age <= 125 s; a reading dated after `at` is not fresh.
  bool isFresh(Date at) const;
  // The larger finite value of the two; absent when neither is present and finite.
  std::optional<double> maximumCelsius() const;
  static double sessionCutoffCelsius(bool closedLidEnabled);
  bool requiresSessionShutdown(bool closedLidEnabled) const;

  friend bool operator==(const ChipTemperatureReading&, const ChipTemperatureReading&) = default;
};

}  // namespace KestrelwoodCore
