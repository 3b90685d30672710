/*
 * Translates a pressure level into its stored text, its display text and a gauge position, and
 * combines it with a working-set fraction into a score. The switches list the enumerators without
 * a default, so the return after each one answers only for a value cast from outside the enum.
 */
#include "core/SystemMemoryPressure.h"

#include <algorithm>

namespace KestrelwoodCore {

std::string_view rawValue(SystemMemoryPressure pressure) {
  switch (pressure) {
    case SystemMemoryPressure::normal: return "normal";
    case SystemMemoryPressure::warning: return "warning";
    case SystemMemoryPressure::critical: return "critical";
  }
  return "normal";
}

std::string_view displayName(SystemMemoryPressure pressure) {
  switch (pressure) {
    case SystemMemoryPressure::normal: return "Normal";
    case SystemMemoryPressure::warning: return "Warning";
    case SystemMemoryPressure::critical: return "Critical";
  }
  return "Normal";
}

double relativeLevel(SystemMemoryPressure pressure) {
  switch (pressure) {
    case SystemMemoryPressure::normal: return 0.18;
    case SystemMemoryPressure::warning: return 0.62;
    case SystemMemoryPressure::critical: return 1.0;
  }
  return 0.18;
}

std::optional<SystemMemoryPressure> systemMemoryPressureFromRawValue(std::string_view raw) {
  // Compares with what rawValue writes, so the two directions cannot drift apart; "Normal" or an
  // empty text gives nullopt.
  for (const auto pressure : allSystemMemoryPressures) {
    if (rawValue(pressure) == raw) return pressure;
  }
  return std::nullopt;
}

// The level outranks the fraction: 0.9 scores 0.59 under normal, while 0.3 scores 0.60 under
// warning and 0.85 under critical.
double score(SystemMemoryPressure pressure, double workingSetFraction) {
  const double fraction = std::clamp(workingSetFraction, 0.0, 1.0);
  switch (pressure) {
    case SystemMemoryPressure::normal: return std::min(fraction, 0.59);
    case SystemMemoryPressure::warning: return std::clamp(fraction, 0.60, 0.84);
    case SystemMemoryPressure::critical: return std::max(fraction, 0.85);
  }
  return fraction;
}

}  // namespace KestrelwoodCore
