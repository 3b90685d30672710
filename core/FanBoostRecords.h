#pragma once
// The records that cross between the application and the fan helper, the
// fixed texts the helper answers with, and the names both sides compile in.
// Plain values; safe to copy between threads. Decoding never throws.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/JSONCoding.h"

namespace KestrelwoodCore {

struct FanBoostConfiguration {
  double cpuThresholdCelsius = 0;
  double gpuThresholdCelsius = 0;

  // A boost may end only below these (8 °C of hysteresis).
  double cpuReleaseCelsius() const { return cpuThresholdCelsius - 8.0; }
  double gpuReleaseCelsius() const { return gpuThresholdCelsius - 8.0; }
  // Both thresholds finite and within 65.0 ... 95.0 °C, ends included.
  bool isValid() const;

  friend bool operator==(const FanBoostConfiguration&, const FanBoostConfiguration&) = default;
};

struct FanSpeed {
  std::int64_t id = 0;  // 0 or 1
  double actualRPM = 0;
  double minimumRPM = 0;
  double maximumRPM = 0;
  double targetRPM = 0;
  bool manual = false;  // forced control; false is automatic

  // Plausible speeds for one of the two fans; an automatic fan may report a
  // target below its minimum (0 when stopped), a manual one may not.
  bool isValid() const;
  // Manual, with a target within 1 RPM of the maximum.
  bool isForcedToMaximum() const;

  friend bool operator==(const FanSpeed&, const FanSpeed&) = default;
};

// No equality: statuses are compared field by field where it matters.
struct FanBoostStatus {
  bool enabled = false;
  bool boosting = false;
  bool restorationPending = false;
  std::vector<FanSpeed> fans;
  std::optional<std::string> error;

  // Not enabled, not boosting, no fans: the form of every refusal and of every
  // ended boost.
  static FanBoostStatus inactive(std::optional<std::string_view> message = std::nullopt,
                                 bool restorationPending = false);
};

// The texts that can stand in FanBoostStatus::error.
namespace FanBoostMessage {
inline constexpr std::string_view invalidConfiguration = "Invalid Fan Boost configuration.";
inline constexpr std::string_view invalidThresholds = "Choose a fan boost temperature from 65 to 95 °C.";
inline constexpr std::string_view busy = "Fan Boost is already active or restoring automatic control.";
inline constexpr std::string_view unavailable =
    "Fan Boost is unavailable. Use Linux Automatic and turn off other fan controllers.";
inline constexpr std::string_view leaseExpired = "Fan Boost stopped because its connection expired.";
inline constexpr std::string_view readingsUnavailable =
    "Fan Boost stopped because fresh CPU/GPU readings are unavailable.";
inline constexpr std::string_view controlRejected = "Linux rejected fan control. Fan Boost is restoring Automatic.";
inline constexpr std::string_view restorationRetrying =
    "Automatic fan control could not be restored yet. Fan Boost will keep retrying.";
inline constexpr std::string_view recovering = "Fan Boost is recovering automatic fan control.";
}  // namespace FanBoostMessage

// Names both processes share. The helper listens on a Unix-domain socket
// named after the service; systemd starts it from the unit `unitName`.
namespace FanBoostService {
inline constexpr std::string_view name = "com.kestrelwood.Orvanta.FanHelper";
inline constexpr std::string_view unitName = "com.kestrelwood.Orvanta.FanHelper.service";
inline constexpr std::string_view socketPath = "/run/com.kestrelwood.Orvanta.FanHelper.sock";
inline constexpr std::string_view journalFolder = "/var/lib/com.kestrelwood.Orvanta.FanBoost";
}  // namespace FanBoostService

// Keys in table order; "error" only when there is a message.
nlohmann::ordered_json encodeJSON(const FanBoostConfiguration& configuration);
nlohmann::ordered_json encodeJSON(const FanSpeed& fan);
nlohmann::ordered_json encodeJSON(const FanBoostStatus& status);

// Any two numbers decode (validity is checked when a boost begins); unknown
// keys are ignored; a missing key, a wrong type or a non-object fails.
std::expected<FanBoostConfiguration, DecodingError> decodeFanBoostConfiguration(const nlohmann::json& value);
std::expected<FanSpeed, DecodingError> decodeFanSpeed(const nlohmann::json& value);
// "error" may be absent or null.
std::expected<FanBoostStatus, DecodingError> decodeFanBoostStatus(const nlohmann::json& value);

}  // namespace KestrelwoodCore
