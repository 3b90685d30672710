#pragma once
// One recorded thermal sample and the system's thermal pressure levels.
// Plain values, shared by every executable.
#include <array>
#include <expected>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/ChipTemperatureReading.h"
#include "core/Date.h"
#include "core/JSONCoding.h"
#include "core/UUID.h"

namespace KestrelwoodCore {

enum class SystemThermalState { nominal, fair, serious, critical };

inline constexpr std::array<SystemThermalState, 4> allSystemThermalStates{
    SystemThermalState::nominal, SystemThermalState::fair, SystemThermalState::serious,
    SystemThermalState::critical};

std::string_view rawValue(SystemThermalState state);
// "Nominal", "Fair", ... (the raw value capitalised; not localised).
std::string_view displayName(SystemThermalState state);
// Exact, case-sensitive.
std::optional<SystemThermalState> systemThermalStateFromRawValue(std::string_view raw);
// critical: always; serious: with a battery reading of at least 35.0 °C.
bool requiresSessionShutdown(SystemThermalState state, std::optional<double> batteryCelsius);

struct TemperatureSample {
  UUID id;
  Date recordedAt;
  std::optional<double> batteryCelsius;
  std::optional<double> cpuCelsius;
  std::optional<double> gpuCelsius;
  SystemThermalState thermalState = SystemThermalState::nominal;
  bool sessionActive = false;
  bool lidClosed = false;

  // The memberwise order of the record's initialiser: chip temperatures last.
  static TemperatureSample make(UUID id, Date recordedAt, std::optional<double> batteryCelsius,
                                SystemThermalState thermalState, bool sessionActive, bool lidClosed,
                                std::optional<double> cpuCelsius = std::nullopt,
                                std::optional<double> gpuCelsius = std::nullopt);

  // Copies the reading's CPU and GPU values, present or absent; keeps the rest.
  TemperatureSample addingChipTemperatures(const ChipTemperatureReading& reading) const;

  friend bool operator==(const TemperatureSample&, const TemperatureSample&) = default;
};

// Keys in field order; absent temperatures are left out, never null.
nlohmann::ordered_json encodeJSON(const TemperatureSample& sample, DateCodingStrategy dates);
// Tolerant of records written before the chip and lid fields existed.
std::expected<TemperatureSample, DecodingError> decodeTemperatureSample(const nlohmann::json& value,
                                                                        DateCodingStrategy dates);

}  // namespace KestrelwoodCore
