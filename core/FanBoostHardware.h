#pragma once
// The fan device behind fan boost: the interface the session drives, its
// error cases, and the controller-key implementation that speaks to the
// system management controller through an SMCTransport. On Linux the helper
// uses HwmonFanHardware (core/platform/HwmonFanHardware.h) behind the same
// interface; this one serves machines whose transport reaches a controller.
#include <sys/types.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/ChipTemperatureReading.h"
#include "core/FanBoostRecords.h"
#include "core/SMC.h"
#include "core/SMCChipTemperatureSensor.h"

namespace KestrelwoodCore {

// No message text: the session turns every failure into its own status.
enum class FanBoostHardwareError {
  unsupported,          // this machine or this fan key is not one fan control knows
  unavailable,          // the device (or, for the journal, the file system) cannot be reached
  invalidReading,       // a value is missing, of an unexpected size, or implausible
  rejected,             // a call or write was refused, root is missing, or a write did not take
  competingController,  // the fans are not in the state fan boost expects
};

using FanBoostResult = std::expected<void, FanBoostHardwareError>;

// The four operations the session needs. Implementations are called from one
// thread at a time (the helper's loop); the writing two need root.
class FanBoostControlling {
 public:
  virtual ~FanBoostControlling() = default;
  // Both fans, fan 0 first.
  virtual std::expected<std::vector<FanSpeed>, FanBoostHardwareError> readFans() = 0;
  // Never fails: a chip without a usable value is absent in the reading.
  virtual ChipTemperatureReading readChips() = 0;
  // Both fans at forced maximum, verified by reading them back.
  virtual FanBoostResult setMaximum() = 0;
  // Both fans under automatic control, verified by reading them back.
  virtual FanBoostResult restoreAutomatic() = 0;
};

// The read-back every writing operation ends with: both fans forced to their
// maximum, or both automatic (and every mode change accepted); else rejected.
FanBoostResult verifyForcedToMaximum(FanBoostControlling& device);
FanBoostResult verifyAutomatic(FanBoostControlling& device, bool modeChangeFailed);

// What the controller-key device reads of the machine; tests replace each.
struct FanBoostPlatform {
  std::shared_ptr<SMCTransport> transport = systemSMCTransport();
  // The machine's model identifier; absent when it cannot be read.
  std::function<std::optional<std::string>()> machineModel = [] { return dmiMachineModel(); };
  std::function<uid_t()> effectiveUserID = [] { return ::geteuid(); };

  // Linux's stand-in for the model query: the firmware's product name.
  static std::optional<std::string> dmiMachineModel(const std::filesystem::path& sysRoot = "/sys");
};

inline constexpr std::array<std::string_view, 4> fanBoostSupportedMachineModels{"MacBookPro18,1", "MacBookPro18,2",
                                                                              "MacBookPro18,3", "MacBookPro18,4"};

// Holds no device state: every operation opens and closes its own connection.
class FanBoostHardware final : public FanBoostControlling {
 public:
  explicit FanBoostHardware(FanBoostPlatform platform = {});
  FanBoostHardware(FanBoostPlatform platform, SMCChipTemperatureSensor chips);

  std::expected<std::vector<FanSpeed>, FanBoostHardwareError> readFans() override;
  ChipTemperatureReading readChips() override;
  FanBoostResult setMaximum() override;
  FanBoostResult restoreAutomatic() override;

  // "ui8 " with one byte: that byte; "flt " with four bytes: the
  // little-endian float when finite and within 0 ... 20000; else absent.
  static std::optional<double> decode(FourCharCode type, std::span<const std::uint8_t> bytes);

 private:
  std::expected<std::unique_ptr<SMCConnection>, FanBoostHardwareError> connect() const;

  FanBoostPlatform platform_;
  SMCChipTemperatureSensor chips_;
};

}  // namespace KestrelwoodCore
