#pragma once
// The machine's temperature sensor: battery temperature (power supply), the
// system thermal state (its source), the lid (ACPI) and, on request, the chip
// temperatures: from the system management controller on a chip whose keys
// are known, otherwise from hwmon.
// Plain value, copyable, holds no state between reads; its calls may run on
// any thread and never fail.
#include <filesystem>
#include <memory>

#include "core/SMC.h"
#include "core/SMCChipTemperatureSensor.h"
#include "core/TemperatureReading.h"
#include "core/platform/HwmonChipTemperatures.h"
#include "core/platform/ThermalState.h"

namespace KestrelwoodCore {

class MacTemperatureSensor final : public TemperatureReading {
 public:
  // Where the sensor looks; the defaults are this machine's.
  struct Environment {
    std::filesystem::path sysRoot = "/sys";
    std::filesystem::path procRoot = "/proc";
    std::shared_ptr<const ThermalStateSource> thermalStateSource = nominalThermalStateSource();
    std::shared_ptr<SMCTransport> smcTransport = systemSMCTransport();
  };

  MacTemperatureSensor() : MacTemperatureSensor(Environment{}) {}
  // Reads the CPU brand once, here, to decide whether the controller is used.
  explicit MacTemperatureSensor(Environment environment);

  // Battery first, then the thermal state, then the lid.
  TemperatureSample read(bool sessionActive) const override;
  ChipTemperatureReading readChipTemperatures() const override;

 private:
  SMCChipTemperatureSensor chipSensor_;
  HwmonChipTemperatureReader hwmonReader_;
  Environment environment_;
};

}  // namespace KestrelwoodCore
