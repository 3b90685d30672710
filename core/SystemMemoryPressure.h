#pragma once
// The operating system's memory-pressure levels and the score that places a
// working set inside each level's band. Pure and thread-safe.
#include <array>
#include <optional>
#include <string_view>

namespace KestrelwoodCore {

enum class SystemMemoryPressure { normal, warning, critical };

inline constexpr std::array<SystemMemoryPressure, 3> allSystemMemoryPressures{
    SystemMemoryPressure::normal, SystemMemoryPressure::warning, SystemMemoryPressure::critical};

std::string_view rawValue(SystemMemoryPressure pressure);
// "Normal", "Warning", "Critical".
std::string_view displayName(SystemMemoryPressure pressure);
// 0.18, 0.62, 1.0.
double relativeLevel(SystemMemoryPressure pressure);
// Exact, case-sensitive.
std::optional<SystemMemoryPressure> systemMemoryPressureFromRawValue(std::string_view raw);

// The level picks the band (normal below 0.6, warning 0.6 ... 0.84, critical
// from 0.85); the working-set fraction, clamped into 0 ... 1, the place in it.
double score(SystemMemoryPressure pressure, double workingSetFraction);

}  // namespace KestrelwoodCore
