#pragma once
// Where the system's thermal pressure comes from. Linux reports none, so the
// default source always answers `nominal`; the application may install one
// of its own. Sources are shared and must be safe to call from any thread.
#include <memory>

#include "core/TemperatureSample.h"

namespace KestrelwoodCore {

class ThermalStateSource {
 public:
  virtual ~ThermalStateSource() = default;
  virtual SystemThermalState thermalState() const = 0;
};

std::shared_ptr<const ThermalStateSource> nominalThermalStateSource();

}  // namespace KestrelwoodCore
