#pragma once
// Linux's fan device for fan boost: hwmon fan control under <sysRoot>/class/hwmon.
// The fan device is the first hwmon device (by name) with exactly two fan
// inputs (fan1_input, fan2_input) and writable pwm1, pwm1_enable, pwm2 and
// pwm2_enable; fan index n is fan<n+1>/pwm<n+1>. A fan reads as:
//   actual   fanN_input        minimum  fanN_min        maximum  fanN_max
//   manual   pwmN_enable 0 (full speed) or 1 (manual); 2 and above are the
//            driver's automatic modes
//   target   the maximum times pwmN / 255 (the maximum at full speed)
// Forcing saves each channel's automatic mode to `automaticModesFile` first
// (the helper keeps it root-only beside its journal), so that handing back,
// also after a crash and restart, restores the driver's own mode (2 when none
// was saved). Every write is read back.
//
// Holds no device state; called from one thread at a time (the helper's
// loop). setMaximum and restoreAutomatic need root.
#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>

#include "core/FanBoostHardware.h"

namespace KestrelwoodCore {

class HwmonFanHardware final : public FanBoostControlling {
 public:
  HwmonFanHardware(std::filesystem::path sysRoot, std::filesystem::path automaticModesFile,
                   std::function<uid_t()> effectiveUserID = [] { return ::geteuid(); });

  std::expected<std::vector<FanSpeed>, FanBoostHardwareError> readFans() override;
  // The hwmon chip temperatures under the same root.
  ChipTemperatureReading readChips() override;
  FanBoostResult setMaximum() override;
  FanBoostResult restoreAutomatic() override;

  // The device as described above; none on an unsupported machine.
  std::optional<std::filesystem::path> fanDevice() const;

 private:
  std::filesystem::path sysRoot_;
  std::filesystem::path automaticModesFile_;
  std::function<uid_t()> effectiveUserID_;
};

}  // namespace KestrelwoodCore
