/*
 * Judges one temperature reading: whether it is recent, which of its two values is hotter, and
 * whether that one lies above the session cutoff.
 */
#include "core/ChipTemperatureReading.h"

#include <algorithm>
#include <cmath>

namespace KestrelwoodCore {

bool ChipTemperatureReading::isFresh(Date at) const {
  const double age = (at - recordedAt).count();
  return age >= 0 && age <= 125;
}

std::optional<double> ChipTemperatureReading::maximumCelsius() const {
  std::optional<double> maximum;
  for (const auto& value : {cpuCelsius, gpuCelsius}) {
    // Non-finite values are dropped first, since a NaN would make std::max depend on argument
    // order.
    if (value && std::isfinite(*value)) maximum = maximum ? std::max(*maximum, *value) : *value;
  }
  return maximum;
}

double ChipTemperatureReading::sessionCutoffCelsius(bool closedLidEnabled) {
  return closedLidEnabled ? closedLidKeepAwakeCutoffCelsius : keepAwakeCutoffCelsius;
}

bool ChipTemperatureReading::requiresSessionShutdown(bool closedLidEnabled) const {
  const auto maximum = maximumCelsius();
  // No usable value means no shutdown, and neither does exactly 100.0.
  return maximum && *maximum > sessionCutoffCelsius(closedLidEnabled);
}

}  // namespace KestrelwoodCore
