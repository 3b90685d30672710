#pragma once
// The machine's temperature sensor: battery temperature (power supply), the
// system thermal state (its source), the lid (ACPI) and, on request, the chip
// temperatures: from the system management controller on a chip whose keys
// are known, otherwise from hwmon.
// Plain value, copyable, holds no state between reads; its calls may run on
// any thread and never fail.
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>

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
  // The CPU brand, which decides whether the controller is used, is read
  // once, at the first chip reading (a start reads none).
  explicit MacTemperatureSensor(Environment environment);

  // Battery first, then the thermal state, then the lid.
  TemperatureSample read(bool sessionActive) const override;
  ChipTemperatureReading readChipTemperatures() const override;

 private:
  struct ChipChoice {
    std::once_flag made;
    std::optional<SMCChipTemperatureSensor> sensor;
  };
  const SMCChipTemperatureSensor& chipSensor() const;

  // Shared by copies: the machine's brand is the same for all of them.
  std::shared_ptr<ChipChoice> chip_ = std::make_shared<ChipChoice>();
  HwmonChipTemperatureReader hwmonReader_;
  Environment environment_;
};

}  // namespace KestrelwoodCore
