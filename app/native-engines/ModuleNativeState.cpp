/*
 * Writes, reads and checks the saved state of a native engine. Decoding settles only the shape:
 * keys present, arrays really arrays, numbers really numbers, base64 readable. Whether the
 * contents fit is judged afterwards by validate, which needs the definition as well, and
 * checkNativeSavedState runs the two in that order. Problems travel as returned values, a
 * DecodingError being turned into a ModuleCreatorError where the creator's side needs one.
 */
#include "app/native-engines/ModuleNativeState.h"

#include <QCryptographicHash>
#include <QString>

#include <cmath>
#include <unordered_set>

#include "app/synth/sound-design/SynthSoundDesignCoding.h"
#include "core/JSONWriter.h"

namespace Orvanta {

using Json = nlohmann::json;
using KestrelwoodCore::DecodingError;
using KestrelwoodCore::KeyedDecoder;

namespace {

std::unexpected<ModuleCreatorError> failDecoding(const DecodingError& error) {
  return std::unexpected(ModuleCreatorError::invalid(QString::fromStdString(error.message())));
}

// Both ends count as inside. NaN would fail the comparisons by itself; the finite test also
// refuses infinity where a bound is infinite.
bool inRange(double value, double low, double high) { return std::isfinite(value) && value >= low && value <= high; }

std::optional<Json> parsed(const QByteArray& bytes) {
  return KestrelwoodCore::parseJSON(std::string_view(bytes.constData(), std::size_t(bytes.size())));
}

// Has three outcomes: an error, no value, or the bytes. The text is an optional inside an
// expected, hence the two tests and the double dereference.
std::expected<std::optional<QByteArray>, DecodingError> optionalBase64(const KeyedDecoder& keyed, std::string_view key) {
  auto text = keyed.optionalString(key);
  if (!text) return std::unexpected(text.error());
  if (!*text) return std::nullopt;
  // Without the abort option Qt skips characters outside the alphabet and would return bytes for
  // damaged text.
  auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(**text), QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) return std::unexpected(KestrelwoodCore::dataCorrupted(key, "invalid base64"));
  return std::move(*decoded);
}

}  // namespace

std::expected<std::string, ModuleCreatorError> ModuleNativeState::digest(const ModuleNativeEngine& definition) {
  // Sorted keys and compact layout keep the text independent of member order and spacing. Changing
  // either, or what encodeJSON writes for a definition, changes the digest, and validate then
  // refuses states saved under the old one.
  const auto text = KestrelwoodCore::writeJSON(
      encodeJSON(definition), {KestrelwoodCore::JSONKeyOrder::sorted, KestrelwoodCore::JSONLayout::compact});
  if (!text) return refuseInvalid("The native engine cannot be written.");
  return QCryptographicHash::hash(QByteArrayView(*text), QCryptographicHash::Sha256).toHex().toStdString();
}

std::expected<void, ModuleCreatorError> ModuleNativeState::validate(const ModuleNativeEngine& definition) const {
  const auto expected = digest(definition);
  if (!expected) return std::unexpected(expected.error());
  if (*expected != sourceDigest || parameters.size() > 32) return refuseInvalid(stateMismatchMessage);
  // The set holds views into the parameters' own strings, which stay put because this method is
  // const.
  std::unordered_set<std::string_view> ids;
  for (const auto& parameter : parameters)
    if (!ids.insert(parameter.id).second) return refuseInvalid(stateMismatchMessage);
  const std::size_t variables = definition.behavior ? definition.behavior->variables.size() : 0;
  // A definition without behavior counts zero variables, so values must be empty too. The loop
  // over values further down relies on this: it dereferences behavior and indexes its variables
  // without another test.
  if (values.size() != variables) return refuseInvalid(stateMismatchMessage);

  // The rules for parameters are not restated here. The saved ones go into a copy of the
  // definition, and the definition's own validate judges the result.
  ModuleNativeEngine saved = definition;
  saved.parameters = parameters;
  if (auto valid = saved.validate(); !valid) return valid;

  if (preset && (definition.kind != "racing" || !Rally::rallyStageFromRawValue(*preset)))
    return refuseInvalid("Invalid saved race stage.");
  for (std::size_t i = 0; i < values.size(); ++i) {
    const auto& variable = definition.behavior->variables[i];
    if (!inRange(values[i], variable.minimum, variable.maximum)) return refuseInvalid("Invalid saved behavior state.");
  }
  if (sound) {
    // The budget counts decoded bytes, not base64 text: 32,768 bytes take 43,692 characters in the
    // JSON. It is tested before the parse, so an oversized value is never parsed.
    if (definition.kind != "instrument" || sound->size() > byteBudget) return refuseInvalid("Sound state exceeds its budget.");
    const auto json = parsed(*sound);
    if (!json) return failDecoding(KestrelwoodCore::dataCorrupted("sound", "not JSON"));
    const auto decoded = decodeSynthParameters(*json);
    if (!decoded) return failDecoding(decoded.error());
    if (!inRange(decoded->tuningCents, -100, 100) || !inRange(decoded->brightness, 0, 1) ||
        !inRange(decoded->texture, 0, 1) || !inRange(decoded->motion, 0, 1) || !inRange(decoded->space, 0, 1) ||
        !inRange(decoded->masterGain, 0, 1))
      return refuseInvalid("Invalid saved sound.");
  }
  if (vehicle) {
    if (definition.kind != "racing" || vehicle->size() > byteBudget) return refuseInvalid("Invalid saved vehicle.");
    const auto json = parsed(*vehicle);
    if (!json) return failDecoding(KestrelwoodCore::dataCorrupted("vehicle", "not JSON"));
    if (!json->is_array()) return failDecoding(KestrelwoodCore::typeMismatch("vehicle", "array"));
    std::vector<Rally::RallySetup> setups;
    for (const auto& element : *json) {
      auto setup = Rally::decode<Rally::RallySetup>(element);
      if (!setup) return failDecoding(setup.error());
      setups.push_back(std::move(*setup));
    }
    // The count is tested first so that both indexes exist; an array of one setup stops at the
    // first condition.
    if (setups.size() != 2 || !setups[0].isValid() || !setups[1].isValid()) return refuseInvalid("Invalid saved vehicles.");
  }
  return {};
}

Json encodeJSON(const ModuleNativeState& state) {
  Json parameters = Json::array();
  for (const auto& p : state.parameters) parameters.push_back({{"id", p.id}, {"value", p.value}});
  Json out{{"sourceDigest", state.sourceDigest}, {"parameters", std::move(parameters)}, {"values", state.values}};
  // The optional parts are written only when set, so an absent part reads back as absent. Raw
  // bytes go through base64 because a JSON string must be text.
  if (state.sound) out["sound"] = state.sound->toBase64().toStdString();
  if (state.vehicle) out["vehicle"] = state.vehicle->toBase64().toStdString();
  if (state.preset) out["preset"] = *state.preset;
  return out;
}

std::expected<ModuleNativeState, DecodingError> decodeModuleNativeState(const Json& value) {
  auto keyed = KeyedDecoder::make(value);
  if (!keyed) return std::unexpected(keyed.error());
  ModuleNativeState state;
  auto digest = keyed->requiredString("sourceDigest");
  if (!digest) return std::unexpected(digest.error());
  state.sourceDigest = std::move(*digest);
  const Json* parameters = keyed->find("parameters");
  // An absent key and an explicit null give the same error.
  if (!parameters || parameters->is_null()) return std::unexpected(KestrelwoodCore::keyNotFound("parameters"));
  if (!parameters->is_array()) return std::unexpected(KestrelwoodCore::typeMismatch("parameters", "array"));
  // Repeated ids pass here and are refused by validate.
  for (const auto& element : *parameters) {
    auto entry = KeyedDecoder::make(element);
    if (!entry) return std::unexpected(entry.error());
    auto id = entry->requiredString("id");
    if (!id) return std::unexpected(id.error());
    auto number = entry->requiredDouble("value");
    if (!number) return std::unexpected(number.error());
    state.parameters.push_back({std::move(*id), *number});
  }
  const Json* values = keyed->find("values");
  if (!values || values->is_null()) return std::unexpected(KestrelwoodCore::keyNotFound("values"));
  if (!values->is_array()) return std::unexpected(KestrelwoodCore::typeMismatch("values", "array"));
  for (const auto& number : *values) {
    // The test must come before get, which throws on a value that is not a number. Integers are
    // accepted: 3 is stored as 3.0.
    if (!number.is_number()) return std::unexpected(KestrelwoodCore::typeMismatch("values", "number"));
    state.values.push_back(number.get<double>());
  }
  auto sound = optionalBase64(*keyed, "sound");
  if (!sound) return std::unexpected(sound.error());
  state.sound = std::move(*sound);
  auto vehicle = optionalBase64(*keyed, "vehicle");
  if (!vehicle) return std::unexpected(vehicle.error());
  state.vehicle = std::move(*vehicle);
  auto preset = keyed->optionalString("preset");
  if (!preset) return std::unexpected(preset.error());
  state.preset = std::move(*preset);
  return state;
}

// Returns no value when the state is accepted. A definition that does not decode gets one fixed
// message, while a state that does not decode keeps the message naming its problem.
std::optional<ModuleCreatorError> checkNativeSavedState(const Json& state, const Json& definition) {
  const auto engine = decodeModuleNativeEngine(definition);
  if (!engine) return ModuleCreatorError::invalid(QString::fromUtf8(invalidNativeMessage.data(), qsizetype(invalidNativeMessage.size())));
  const auto saved = decodeModuleNativeState(state);
  if (!saved) return ModuleCreatorError::invalid(QString::fromStdString(saved.error().message()));
  if (auto valid = saved->validate(*engine); !valid) return valid.error();
  return std::nullopt;
}

}  // namespace Orvanta
