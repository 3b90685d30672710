#pragma once
// The battery's temperature from the power-supply class in sysfs: the first
// <sysRoot>/class/power_supply/BAT* by name, its `temp` attribute in tenths of
// a degree Celsius. Safe from any thread; never fails.
#include <filesystem>
#include <optional>

namespace KestrelwoodCore {

// Absent without a battery, without a `temp` attribute, for text that is not
// an integer, and for values outside 0 ... 100 °C.
std::optional<double> batteryCelsius(const std::filesystem::path& sysRoot = "/sys");

}  // namespace KestrelwoodCore
