/*
 * Holds the plausibility rules and the JSON form of the configuration, fan speed and status
 * records. Decoding and validity are separate steps: a decoder checks that keys are there with the
 * right types, and isValid judges the numbers afterwards. The status coders go through the fan
 * coders for their list, so a change to a fan's keys must be made in both directions. The first
 * failure ends a decode and is returned as its error.
 */
#include "core/FanBoostRecords.h"

#include <cmath>
#include <limits>

namespace KestrelwoodCore {

namespace {

bool isThresholdInRange(double celsius) { return std::isfinite(celsius) && celsius >= 65.0 && celsius <= 95.0; }

bool isSpeedInRange(double rpm) { return std::isfinite(rpm) && rpm >= 0 && rpm <= 20000; }

// An integer, or a number with an exact integral value (as the platform's
// decoder reads an Int).
std::expected<std::int64_t, DecodingError> requiredInteger(const KeyedDecoder& decoder, std::string_view key) {
  const auto* value = decoder.find(key);
  if (value == nullptr) return std::unexpected(keyNotFound(key));
  if (value->is_number_integer()) {
    // The library counts unsigned values as integers too, and one above the signed maximum would
    // turn negative in the conversion below.
    if (value->is_number_unsigned() &&
        value->get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return std::unexpected(dataCorrupted(key, "Number does not fit in Int."));
    }
    return value->get<std::int64_t>();
  }
  if (value->is_number_float()) {
    const double number = value->get<double>();
    // 1.0 reads as 1, while 1.5 is refused. The bound lies just under 2^63 (about 9.22e18), which
    // keeps the cast defined; infinity passes the trunc test and is caught by the bound.
    if (std::trunc(number) == number && std::abs(number) < 9.2e18) return static_cast<std::int64_t>(number);
    return std::unexpected(dataCorrupted(key, "Number does not fit in Int."));
  }
  return std::unexpected(typeMismatch(key, "an Int"));
}

}  // namespace

bool FanBoostConfiguration::isValid() const {
  return isThresholdInRange(cpuThresholdCelsius) && isThresholdInRange(gpuThresholdCelsius);
}

bool FanSpeed::isValid() const {
  if (id != 0 && id != 1) return false;
  for (const double rpm : {actualRPM, minimumRPM, maximumRPM, targetRPM}) {
    if (!isSpeedInRange(rpm)) return false;
  }
  // For a fan with limits 1200 and 5800, a target of 1000 is valid under automatic control and
  // invalid under manual. The actual speed is not compared with the limits, so a fan may briefly
  // run above its maximum and still be valid.
  return minimumRPM >= 500 && minimumRPM < maximumRPM && maximumRPM <= 10000 && targetRPM <= maximumRPM &&
         (!manual || targetRPM >= minimumRPM);
}

// For a maximum of 5800, a target of 5799.5 counts and 5799 does not. The actual speed plays no
// part, so a fan still spinning up already counts as forced.
bool FanSpeed::isForcedToMaximum() const { return manual && std::abs(targetRPM - maximumRPM) < 1.0; }

// The remaining fields keep their defaults, and the message is copied so that the status owns its
// text.
FanBoostStatus FanBoostStatus::inactive(std::optional<std::string_view> message, bool restorationPending) {
  FanBoostStatus status;
  status.restorationPending = restorationPending;
  if (message) status.error = std::string(*message);
  return status;
}

nlohmann::ordered_json encodeJSON(const FanBoostConfiguration& configuration) {
  return {{"cpuThresholdCelsius", configuration.cpuThresholdCelsius},
          {"gpuThresholdCelsius", configuration.gpuThresholdCelsius}};
}

nlohmann::ordered_json encodeJSON(const FanSpeed& fan) {
  return {{"id", fan.id},
          {"actualRPM", fan.actualRPM},
          {"minimumRPM", fan.minimumRPM},
          {"maximumRPM", fan.maximumRPM},
          {"targetRPM", fan.targetRPM},
          {"manual", fan.manual}};
}

nlohmann::ordered_json encodeJSON(const FanBoostStatus& status) {
  // Made an array explicitly so that a status without fans is written as [] and not null, which
  // the decoder would refuse.
  nlohmann::ordered_json fans = nlohmann::ordered_json::array();
  for (const auto& fan : status.fans) fans.push_back(encodeJSON(fan));
  nlohmann::ordered_json json{{"enabled", status.enabled},
                              {"boosting", status.boosting},
                              {"restorationPending", status.restorationPending},
                              {"fans", std::move(fans)}};
  if (status.error) json["error"] = *status.error;
  return json;
}

std::expected<FanBoostConfiguration, DecodingError> decodeFanBoostConfiguration(const nlohmann::json& value) {
  auto decoder = KeyedDecoder::make(value);
  if (!decoder) return std::unexpected(decoder.error());
  auto cpu = decoder->requiredDouble("cpuThresholdCelsius");
  if (!cpu) return std::unexpected(cpu.error());
  auto gpu = decoder->requiredDouble("gpuThresholdCelsius");
  if (!gpu) return std::unexpected(gpu.error());
  return FanBoostConfiguration{*cpu, *gpu};
}

std::expected<FanSpeed, DecodingError> decodeFanSpeed(const nlohmann::json& value) {
  auto decoder = KeyedDecoder::make(value);
  if (!decoder) return std::unexpected(decoder.error());
  FanSpeed fan;
  auto id = requiredInteger(*decoder, "id");
  if (!id) return std::unexpected(id.error());
  fan.id = *id;
  // Pairs each key with the field it fills; the order decides which missing speed is reported
  // first.
  const std::pair<std::string_view, double*> speeds[] = {{"actualRPM", &fan.actualRPM},
                                                         {"minimumRPM", &fan.minimumRPM},
                                                         {"maximumRPM", &fan.maximumRPM},
                                                         {"targetRPM", &fan.targetRPM}};
  for (const auto& [key, field] : speeds) {
    auto rpm = decoder->requiredDouble(key);
    if (!rpm) return std::unexpected(rpm.error());
    *field = *rpm;
  }
  auto manual = decoder->requiredBool("manual");
  if (!manual) return std::unexpected(manual.error());
  fan.manual = *manual;
  // Not checked for plausibility: an id of 7 decodes here and fails isValid.
  return fan;
}

std::expected<FanBoostStatus, DecodingError> decodeFanBoostStatus(const nlohmann::json& value) {
  auto decoder = KeyedDecoder::make(value);
  if (!decoder) return std::unexpected(decoder.error());
  FanBoostStatus status;
  const std::pair<std::string_view, bool*> flags[] = {{"enabled", &status.enabled},
                                                      {"boosting", &status.boosting},
                                                      {"restorationPending", &status.restorationPending}};
  for (const auto& [key, field] : flags) {
    auto flag = decoder->requiredBool(key);
    if (!flag) return std::unexpected(flag.error());
    *field = *flag;
  }
  const auto* fans = decoder->find("fans");
  if (fans == nullptr) return std::unexpected(keyNotFound("fans"));
  if (!fans->is_array()) return std::unexpected(typeMismatch("fans", "an Array"));
  for (const auto& element : *fans) {
    // One bad fan fails the whole status, so a caller never gets a shortened list.
    auto fan = decodeFanSpeed(element);
    if (!fan) return std::unexpected(fan.error());
    status.fans.push_back(*fan);
  }
  auto error = decoder->optionalString("error");
  if (!error) return std::unexpected(error.error());
  // The outer result says whether decoding worked; the value inside may still be absent, which
  // means no message.
  status.error = std::move(*error);
  return status;
}

}  // namespace KestrelwoodCore
