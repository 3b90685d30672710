#pragma once
// The hottest CPU and GPU die temperatures from the system management
// controller's fixed key list. Plain value, copyable; read() may be called
// from any thread (each read opens its own connection) and never fails: every
// problem ends as an absent temperature.
#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "core/ChipTemperatureReading.h"
#include "core/SMC.h"

namespace KestrelwoodCore {

// Read in this order; the hottest usable value of each group counts.
inline constexpr std::array<FourCharCode, 10> smcCPUTemperatureKeys{
    "Tp09", "Tp0T", "Tp01", "Tp05", "Tp0D", "Tp0H", "Tp0L", "Tp0P", "Tp0X", "Tp0b"};
inline constexpr std::array<FourCharCode, 4> smcGPUTemperatureKeys{"Tg05", "Tg0D", "Tg0L", "Tg0T"};

// The chips whose keys are known, compared exactly with the CPU brand string.
inline constexpr std::array<std::string_view, 4> smcSupportedChipBrands{"Apple M1", "Apple M1 Pro", "Apple M1 Max",
                                                                       "Apple M1 Ultra"};
bool isSMCSupportedChipBrand(const std::optional<std::string>& brand);

// A die temperature is believed when finite and within 1.0 ... 125.0 °C.
bool isPlausibleChipCelsius(double celsius);

struct SMCChipTemperatureSensor {
  bool supported = false;

  explicit SMCChipTemperatureSensor(bool supported, std::shared_ptr<SMCTransport> transport = systemSMCTransport());
  // `supported` from this machine's CPU brand (read under `procRoot`).
  static SMCChipTemperatureSensor forThisMachine(const std::filesystem::path& procRoot = "/proc",
                                                 std::shared_ptr<SMCTransport> transport = systemSMCTransport());

  // Dated now, after the reads; an unsupported chip touches no controller.
  ChipTemperatureReading read() const;

 private:
  std::shared_ptr<SMCTransport> transport_;
};

}  // namespace KestrelwoodCore
