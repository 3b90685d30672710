/*
 * Picks the fan action for one tick by trying its rules in order, with the boosting flag carrying
 * the last decision through the band between release and threshold.
 */
#include "core/FanBoostPolicy.h"

#include <optional>

#include "core/SMCChipTemperatureSensor.h"

namespace KestrelwoodCore {

namespace {
bool isUsableChipCelsius(const std::optional<double>& celsius) { return celsius && isPlausibleChipCelsius(*celsius); }
}  // namespace

FanBoostPolicy::Action FanBoostPolicy::action(const FanBoostConfiguration& configuration,
                                              const ChipTemperatureReading& reading, SystemThermalState state,
                                              Date now) {
  const double age = (now - reading.recordedAt).count();
  // The age range is negated as a whole so that a NaN age also stops. Passing this test is what
  // allows the chip values to be dereferenced below.
  if (!configuration.isValid() || !(age >= 0 && age <= maximumReadingAgeSeconds) ||
      !isUsableChipCelsius(reading.cpuCelsius) || !isUsableChipCelsius(reading.gpuCelsius)) {
    boosting = false;
    return Action::stop;
  }
  const double cpu = *reading.cpuCelsius;
  const double gpu = *reading.gpuCelsius;
  if (state == SystemThermalState::serious || state == SystemThermalState::critical ||
      cpu > configuration.cpuThresholdCelsius || gpu > configuration.gpuThresholdCelsius) {
    boosting = true;
    return Action::maximum;
  }
  if (cpu < configuration.cpuReleaseCelsius() && gpu < configuration.gpuReleaseCelsius()) {
    boosting = false;
    return Action::automatic;
  }
  // With a threshold of 80 the release is 72, so a chip at 75 keeps a boost going but does not
  // start one.
  return boosting ? Action::maximum : Action::automatic;
}

}  // namespace KestrelwoodCore
