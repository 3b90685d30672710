/*
 * Takes battery, thermal state and lid readings for each sample, and takes chip temperatures from
 * the controller when its sensor is supported, otherwise from hwmon.
 */
#include "core/MacTemperatureSensor.h"

#include "core/UUID.h"
#include "core/platform/Lid.h"
#include "core/platform/PowerSupply.h"

namespace KestrelwoodCore {

// hwmonReader_ is declared before environment_, so it gets sysRoot before the argument is moved
// from; keep the members in that order.
MacTemperatureSensor::MacTemperatureSensor(Environment environment)
    : hwmonReader_(environment.sysRoot),
      environment_(std::move(environment)) {
  // read() dereferences the source without a check, so a null one is replaced here.
  if (!environment_.thermalStateSource) environment_.thermalStateSource = nominalThermalStateSource();
}

TemperatureSample MacTemperatureSensor::read(bool sessionActive) const {
  const auto battery = batteryCelsius(environment_.sysRoot);
  const auto thermalState = environment_.thermalStateSource->thermalState();
  const bool lidClosed = isLidClosed(environment_.procRoot);
  return TemperatureSample::make(UUID::random(), dateNow(), battery, thermalState, sessionActive, lidClosed);
}

const SMCChipTemperatureSensor& MacTemperatureSensor::chipSensor() const {
  // Simultaneous first callers wait here until the sensor exists, so the dereference below is
  // valid.
  std::call_once(chip_->made, [this] {
    chip_->sensor.emplace(SMCChipTemperatureSensor::forThisMachine(environment_.procRoot, environment_.smcTransport));
  });
  return *chip_->sensor;
}

ChipTemperatureReading MacTemperatureSensor::readChipTemperatures() const {
  const auto& chip = chipSensor();
  return chip.supported ? chip.read() : hwmonReader_.read();
}

}  // namespace KestrelwoodCore
