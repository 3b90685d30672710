#pragma once
// Linux's stand-in for the controller's chip temperatures: the hottest CPU and
// GPU die temperatures among the hwmon devices under <sysRoot>/class/hwmon.
// A device counts by its driver's `name`, an input by its `tempN_label`:
//   CPU  coretemp ("Package id N", "Core N"), k10temp and zenpower ("Tctl",
//        "Tdie", "Tccd*"; Tctl is left out where Tdie exists, since Tctl then
//        carries the fan-control offset), cpu_thermal (every input);
//   GPU  amdgpu, nouveau, radeon, i915, xe (every input except the memory
//        ones labelled "mem" or "vram").
// Values are millidegrees; only plausible ones (1.0 ... 125.0 °C) count.
// Plain value; read() may be called from any thread and never fails.
#include <filesystem>

#include "core/ChipTemperatureReading.h"

namespace KestrelwoodCore {

class HwmonChipTemperatureReader {
 public:
  explicit HwmonChipTemperatureReader(std::filesystem::path sysRoot = "/sys") : sysRoot_(std::move(sysRoot)) {}

  // Dated now, after the reads.
  ChipTemperatureReading read() const;

 private:
  std::filesystem::path sysRoot_;
};

}  // namespace KestrelwoodCore
