#include "core/MacTemperatureSensor.h"

#include "core/UUID.h"
#include "core/platform/Lid.h"
#include "core/platform/PowerSupply.h"

namespace KestrelwoodCore {

MacTemperatureSensor::MacTemperatureSensor(Environment environment)
    : chipSensor_(SMCChipTemperatureSensor::forThisMachine(environment.procRoot, environment.smcTransport)),
      hwmonReader_(environment.sysRoot),
      environment_(std::move(environment)) {
  if (!environment_.thermalStateSource) environment_.thermalStateSource = nominalThermalStateSource();
}

TemperatureSample MacTemperatureSensor::read(bool sessionActive) const {
  const auto battery = batteryCelsius(environment_.sysRoot);
  const auto thermalState = environment_.thermalStateSource->thermalState();
  const bool lidClosed = isLidClosed(environment_.procRoot);
  return TemperatureSample::make(UUID::random(), dateNow(), battery, thermalState, sessionActive, lidClosed);
}

ChipTemperatureReading MacTemperatureSensor::readChipTemperatures() const {
  return chipSensor_.supported ? chipSensor_.read() : hwmonReader_.read();
}

}  // namespace KestrelwoodCore
