/*
 * Asks the controller for a fixed list of temperature keys and keeps the highest believable value
 * for the CPU and for the GPU. read() opens one connection for both groups; each key is first
 * described and then read, and a key that fails any step is skipped without affecting the others.
 */
#include "core/SMCChipTemperatureSensor.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "core/platform/ProcFS.h"

namespace KestrelwoodCore {

namespace {

std::optional<double> readTemperatureKey(SMCConnection& connection, FourCharCode key) {
  auto record = SMCCallRecord::request(key, SMCCommand::describeKey);
  const auto described = performSMCCall(connection, record);
  // The value is decoded as a float further down, so a key of another size or type has to be
  // dropped here.
  if (!described || described->dataSize() != 4 || described->dataType() != smcTypeFloat) return std::nullopt;
  // The record is reused with its key still set; only the size and the command change for the
  // second call.
  record.setDataSize(4);
  record.setCommand(SMCCommand::readKey);
  const auto value = performSMCCall(connection, record);
  if (!value) return std::nullopt;
  const double celsius = floatFromLittleEndian(value->valueBytes().first<4>());
  if (!isPlausibleChipCelsius(celsius)) return std::nullopt;
  return celsius;
}

std::optional<double> hottest(SMCConnection& connection, std::span<const FourCharCode> keys) {
  std::optional<double> maximum;
  for (const auto key : keys) {
    // The first usable value seeds the maximum, so absent, 48.5, 51.0 gives 51.0, and a group
    // without usable values stays absent.
    if (const auto celsius = readTemperatureKey(connection, key)) maximum = std::max(maximum.value_or(*celsius), *celsius);
  }
  return maximum;
}

}  // namespace

bool isSMCSupportedChipBrand(const std::optional<std::string>& brand) {
  return brand && std::ranges::find(smcSupportedChipBrands, *brand) != smcSupportedChipBrands.end();
}

bool isPlausibleChipCelsius(double celsius) { return std::isfinite(celsius) && celsius >= 1.0 && celsius <= 125.0; }

// A null transport is replaced by the system one, so read() can dereference it unchecked.
SMCChipTemperatureSensor::SMCChipTemperatureSensor(bool supported, std::shared_ptr<SMCTransport> transport)
    : supported(supported), transport_(transport ? std::move(transport) : systemSMCTransport()) {}

SMCChipTemperatureSensor SMCChipTemperatureSensor::forThisMachine(const std::filesystem::path& procRoot,
                                                                  std::shared_ptr<SMCTransport> transport) {
  return SMCChipTemperatureSensor(isSMCSupportedChipBrand(cpuBrandString(procRoot)), std::move(transport));
}

ChipTemperatureReading SMCChipTemperatureSensor::read() const {
  ChipTemperatureReading reading;
  if (supported) {
    if (auto connection = transport_->open()) {
      reading.cpuCelsius = hottest(**connection, smcCPUTemperatureKeys);
      reading.gpuCelsius = hottest(**connection, smcGPUTemperatureKeys);
    }
  }
  reading.recordedAt = dateNow();
  return reading;
}

}  // namespace KestrelwoodCore
