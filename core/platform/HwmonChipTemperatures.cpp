/*
 * Finds the hottest CPU and GPU readings by going through the hwmon devices one by one. The
 * driver's name decides which of the two maxima a device feeds, or drops the device. Its inputs
 * are gathered as a whole before any is judged, because whether one label counts can depend on the
 * labels beside it. An input without a usable value leaves the maximum as it was.
 */
#include "core/platform/HwmonChipTemperatures.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/SMCChipTemperatureSensor.h"
#include "core/platform/ProcFS.h"

namespace KestrelwoodCore {

namespace {

enum class ChipKind { cpu, gpu };

struct TemperatureInput {
  std::string label;  // empty when the driver gives none
  std::optional<double> celsius;
};

constexpr std::array<std::string_view, 4> cpuDrivers{"coretemp", "k10temp", "zenpower", "cpu_thermal"};
constexpr std::array<std::string_view, 5> gpuDrivers{"amdgpu", "nouveau", "radeon", "i915", "xe"};

std::optional<ChipKind> chipKind(std::string_view driver) {
  if (std::ranges::find(cpuDrivers, driver) != cpuDrivers.end()) return ChipKind::cpu;
  if (std::ranges::find(gpuDrivers, driver) != gpuDrivers.end()) return ChipKind::gpu;
  return std::nullopt;
}

// "temp3_input" -> "temp3"; anything else -> empty.
std::string_view temperatureChannel(std::string_view fileName) {
  constexpr std::string_view prefix = "temp", suffix = "_input";
  if (!fileName.starts_with(prefix) || !fileName.ends_with(suffix)) return {};
  // The prefix and suffix cannot overlap, so a name that passed both tests has at least 10
  // characters and the subtraction cannot wrap. "temp_input" leaves no digits and is refused
  // below.
  const auto digits = fileName.substr(prefix.size(), fileName.size() - prefix.size() - suffix.size());
  if (digits.empty() || !std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; })) return {};
  return fileName.substr(0, fileName.size() - suffix.size());
}

std::vector<TemperatureInput> temperatureInputs(const std::filesystem::path& device) {
  std::vector<TemperatureInput> inputs;
  for (const auto& entry : sortedFolderEntries(device, "temp")) {
    // Kept in a variable because channel is a view into it.
    const std::string fileName = entry.filename().string();
    const auto channel = temperatureChannel(fileName);
    if (channel.empty()) continue;
    TemperatureInput input;
    input.label = readKernelText(device / (std::string(channel) + "_label")).value_or("");
    if (const auto millidegrees = readKernelInteger(entry)) {
      const double celsius = static_cast<double>(*millidegrees) / 1000.0;
      // 45000 becomes 45.0. An unreadable or implausible value still leaves an entry without
      // celsius, since its label matters to the sibling test.
      if (isPlausibleChipCelsius(celsius)) input.celsius = celsius;
    }
    inputs.push_back(std::move(input));
  }
  return inputs;
}

bool countsAsDieTemperature(std::string_view driver, std::string_view label,
                            const std::vector<TemperatureInput>& siblings) {
  if (driver == "coretemp") return label.starts_with("Package id ") || label.starts_with("Core ");
  if (driver == "k10temp" || driver == "zenpower") {
    if (label == "Tctl") {
      // Tctl gives way to a Tdie label even when that Tdie has no usable value.
      return std::ranges::none_of(siblings, [](const TemperatureInput& input) { return input.label == "Tdie"; });
    }
    return label == "Tdie" || label.starts_with("Tccd");
  }
  if (chipKind(driver) == ChipKind::gpu) return label != "mem" && label != "vram";
  // Of the drivers that pass chipKind, only cpu_thermal gets here.
  return true;
}

}  // namespace

ChipTemperatureReading HwmonChipTemperatureReader::read() const {
  ChipTemperatureReading reading;
  for (const auto& device : sortedFolderEntries(sysRoot_ / "class" / "hwmon")) {
    const auto driver = readKernelText(device / "name");
    if (!driver) continue;
    const auto kind = chipKind(*driver);
    if (!kind) continue;
    auto& hottest = *kind == ChipKind::cpu ? reading.cpuCelsius : reading.gpuCelsius;
    const auto inputs = temperatureInputs(device);
    for (const auto& input : inputs) {
      if (!input.celsius || !countsAsDieTemperature(*driver, input.label, inputs)) continue;
      // The first usable value becomes its own starting maximum, so no made-up minimum is needed.
      hottest = std::max(hottest.value_or(*input.celsius), *input.celsius);
    }
  }
  reading.recordedAt = dateNow();
  return reading;
}

}  // namespace KestrelwoodCore
