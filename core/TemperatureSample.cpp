/*
 * Names the thermal states, decides when one calls for a shutdown, and turns samples into JSON
 * objects and back. Both directions rest on rawValue: the encoder writes its text and the decoder
 * looks for the state with that text, so changing a raw string makes stored records undecodable.
 * Decoding stops at the first field that fails and returns its error, so no half-filled sample
 * gets out.
 */
#include "core/TemperatureSample.h"

#include <cmath>

namespace KestrelwoodCore {

std::string_view rawValue(SystemThermalState state) {
  switch (state) {
    case SystemThermalState::nominal: return "nominal";
    case SystemThermalState::fair: return "fair";
    case SystemThermalState::serious: return "serious";
    case SystemThermalState::critical: return "critical";
  }
  // Reached only by a value outside the enumerators, such as one made by a cast; without a default
  // case the compiler can warn when a new state is missing above.
  return "nominal";
}

std::string_view displayName(SystemThermalState state) {
  switch (state) {
    case SystemThermalState::nominal: return "Nominal";
    case SystemThermalState::fair: return "Fair";
    case SystemThermalState::serious: return "Serious";
    case SystemThermalState::critical: return "Critical";
  }
  return "Nominal";
}

// Searches allSystemThermalStates, so a state left out of that array could be written but never
// read back.
std::optional<SystemThermalState> systemThermalStateFromRawValue(std::string_view raw) {
  for (auto state : allSystemThermalStates) {
    if (rawValue(state) == raw) return state;
  }
  return std::nullopt;
}

bool requiresSessionShutdown(SystemThermalState state, std::optional<double> batteryCelsius) {
  switch (state) {
    case SystemThermalState::critical: return true;
    // The presence test must come first, as it guards the dereference: 35.0 gives true, 34.9 and
    // an absent reading give false.
    case SystemThermalState::serious: return batteryCelsius && *batteryCelsius >= 35.0;  // NaN compares false
    case SystemThermalState::nominal:
    case SystemThermalState::fair: return false;
  }
  return false;
}

TemperatureSample TemperatureSample::make(UUID id, Date recordedAt, std::optional<double> batteryCelsius,
                                          SystemThermalState thermalState, bool sessionActive, bool lidClosed,
                                          std::optional<double> cpuCelsius, std::optional<double> gpuCelsius) {
  TemperatureSample sample;
  sample.id = id;
  sample.recordedAt = recordedAt;
  sample.batteryCelsius = batteryCelsius;
  sample.cpuCelsius = cpuCelsius;
  sample.gpuCelsius = gpuCelsius;
  sample.thermalState = thermalState;
  sample.sessionActive = sessionActive;
  sample.lidClosed = lidClosed;
  return sample;
}

// An absent value in the reading also erases one already held: a sample with 50.0 for the CPU
// loses it when the reading has none.
TemperatureSample TemperatureSample::addingChipTemperatures(const ChipTemperatureReading& reading) const {
  TemperatureSample copy = *this;
  copy.cpuCelsius = reading.cpuCelsius;
  copy.gpuCelsius = reading.gpuCelsius;
  return copy;
}

nlohmann::ordered_json encodeJSON(const TemperatureSample& sample, DateCodingStrategy dates) {
  // ordered_json keeps insertion order, whereas plain json would sort the keys.
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  object["id"] = sample.id.uuidString();
  object["recordedAt"] = encodeDate(sample.recordedAt, dates);
  if (sample.batteryCelsius) object["batteryCelsius"] = *sample.batteryCelsius;
  if (sample.cpuCelsius) object["cpuCelsius"] = *sample.cpuCelsius;
  if (sample.gpuCelsius) object["gpuCelsius"] = *sample.gpuCelsius;
  object["thermalState"] = std::string(rawValue(sample.thermalState));
  object["sessionActive"] = sample.sessionActive;
  object["lidClosed"] = sample.lidClosed;
  return object;
}

std::expected<TemperatureSample, DecodingError> decodeTemperatureSample(const nlohmann::json& value,
                                                                        DateCodingStrategy dates) {
  auto decoder = KeyedDecoder::make(value);
  if (!decoder) return std::unexpected(decoder.error());
  TemperatureSample sample;
  auto id = decoder->requiredUUID("id");
  if (!id) return std::unexpected(id.error());
  sample.id = *id;
  auto recordedAt = decoder->requiredDate("recordedAt", dates);
  if (!recordedAt) return std::unexpected(recordedAt.error());
  sample.recordedAt = *recordedAt;
  // Each result has two layers: the outer one reports a decoding error, the inner one may be
  // empty, which leaves the field absent.
  for (auto [key, field] : {std::pair{"batteryCelsius", &sample.batteryCelsius},
                            std::pair{"cpuCelsius", &sample.cpuCelsius},
                            std::pair{"gpuCelsius", &sample.gpuCelsius}}) {
    auto temperature = decoder->optionalDouble(key);
    if (!temperature) return std::unexpected(temperature.error());
    *field = *temperature;
  }
  auto state = decoder->requiredString("thermalState");
  if (!state) return std::unexpected(state.error());
  // An unknown state fails the whole record instead of passing as nominal, which would hide a hot
  // machine.
  auto thermalState = systemThermalStateFromRawValue(*state);
  if (!thermalState) {
    return std::unexpected(dataCorrupted("thermalState", "Cannot initialize SystemThermalState from invalid String value " + *state));
  }
  sample.thermalState = *thermalState;
  auto sessionActive = decoder->requiredBool("sessionActive");
  if (!sessionActive) return std::unexpected(sessionActive.error());
  sample.sessionActive = *sessionActive;
  auto lidClosed = decoder->optionalBool("lidClosed");
  if (!lidClosed) return std::unexpected(lidClosed.error());
  // Records without this key count as lid open; sessionActive above has no such default.
  sample.lidClosed = lidClosed->value_or(false);
  return sample;
}

}  // namespace KestrelwoodCore
