#pragma once
// What the application model asks of its temperature sensor. Both calls are
// synchronous, may block on hardware (call them off the UI thread) and never
// fail: what cannot be read comes back absent.
#include "core/ChipTemperatureReading.h"
#include "core/Date.h"
#include "core/TemperatureSample.h"

namespace KestrelwoodCore {

class TemperatureReading {
 public:
  virtual ~TemperatureReading() = default;

  // A new sample (fresh id, dated now) with the battery, thermal state and lid
  // of this moment and the caller's session flag; no chip temperatures.
  virtual TemperatureSample read(bool sessionActive) const = 0;

  // Dated now; a sensor without chip access reports both values absent.
  virtual ChipTemperatureReading readChipTemperatures() const {
    return ChipTemperatureReading{.recordedAt = dateNow(), .cpuCelsius = std::nullopt, .gpuCelsius = std::nullopt};
  }
};

}  // namespace KestrelwoodCore
