/*
 * Converts studio session values to and from JSON, and loads the two kinds of side list that sit
 * beside a session. Each decoder here makes a local failure slot and a Reader over one object,
 * reads its fields straight through, then hands the value and the slot to finish. Nested records
 * run their own decoder with their own slot, and Reader carries a nested error into the outer one.
 * Encoding builds ordered trees, and the session encoder then walks the whole tree for floats that
 * are not finite. Ranges are mostly left to callers, with isValidSynthControllerEvent as the check
 * for controller events.
 */
#include "app/synth/studio/SynthStudioDocument.h"

#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <string>

#include "app/platform/settings/RawValueEnum.h"
#include "app/synth/sound-design/SynthSoundDesignCoding.h"
#include "app/synth/studio/SynthPackageFile.h"
#include "core/JSONWriter.h"

namespace Orvanta {

using KestrelwoodCore::dataCorrupted;
using KestrelwoodCore::keyNotFound;
using KestrelwoodCore::typeMismatch;
using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

namespace {

// One object's keys; the first failure sticks, so a decoder reads straight
// through and checks once at the end. Null counts as absent for optional keys.
class Reader {
 public:
  // A value that is not an object records the failure at once and leaves object_ null, so later
  // lookups return null. The value and the failure slot are held by address and must outlive the
  // Reader.
  Reader(const Json& value, std::optional<DecodingError>& failure) : failure_(failure) {
    if (value.is_object())
      object_ = &value;
    else
      fail(typeMismatch("", "object"));
  }

  // After a failure this returns null for present keys too, so a null result means "absent" just
  // as long as failure_ is empty.
  const Json* optional(const char* key) {
    if (failure_ || object_ == nullptr) return nullptr;
    const auto found = object_->find(key);
    return found == object_->end() || found->is_null() ? nullptr : &*found;
  }
  const Json* required(const char* key) {
    if (failure_ || object_ == nullptr) return nullptr;
    // Goes through optional, so a required key whose value is null counts as not found as well.
    const Json* value = optional(key);
    if (value == nullptr) fail(keyNotFound(key));
    return value;
  }

  // These converters take a null pointer as already dealt with and add no failure: required has
  // recorded the absent key, and the optional getters test for null first.
  bool flag(const Json* value, const char* key) {
    if (value == nullptr) return false;
    if (!value->is_boolean()) return fail(typeMismatch(key, "Bool")), false;
    return value->get<bool>();
  }
  double number(const Json* value, const char* key) {
    if (value == nullptr) return 0;
    // is_number covers integers too, so a gain written as 1 reads as 1.0.
    if (!value->is_number()) return fail(typeMismatch(key, "Double")), 0.0;
    return value->get<double>();
  }
  std::int64_t integer(const Json* value, const char* key) {
    if (value == nullptr) return 0;
    // An unsigned value above INT64_MAX would turn negative in the conversion. 9223372036854775808
    // skips this branch, is no float either, and ends as a type mismatch.
    if (value->is_number_integer() && !(value->is_number_unsigned() && value->get<std::uint64_t>() > INT64_MAX))
      return value->get<std::int64_t>();
    // Whole floats are accepted: 120.0 gives 120, while 120.5 is refused. The 9.2e18 bound sits
    // just under 2^63 (about 9.223e18), so the cast cannot overflow; NaN fails the trunc
    // comparison and infinity fails the bound.
    if (value->is_number_float()) {
      const double whole = value->get<double>();
      if (std::trunc(whole) == whole && std::abs(whole) < 9.2e18) return static_cast<std::int64_t>(whole);
      return fail(dataCorrupted(key, "Number does not fit in Int.")), 0;
    }
    return fail(typeMismatch(key, "Int")), 0;
  }

  bool requiredFlag(const char* key) { return flag(required(key), key); }
  double requiredNumber(const char* key) { return number(required(key), key); }
  std::int64_t requiredInteger(const char* key) { return integer(required(key), key); }
  std::optional<bool> optionalFlag(const char* key) {
    const Json* value = optional(key);
    // A wrong type still yields a filled optional holding false, but the failure is recorded, so
    // finish discards the record.
    return value ? std::optional(flag(value, key)) : std::nullopt;
  }
  std::optional<double> optionalNumber(const char* key) {
    const Json* value = optional(key);
    return value ? std::optional(number(value, key)) : std::nullopt;
  }
  std::optional<std::int64_t> optionalInteger(const char* key) {
    const Json* value = optional(key);
    return value ? std::optional(integer(value, key)) : std::nullopt;
  }
  // A nested record through its own decoder.
  template <typename T>
  std::optional<T> record(const Json* value, std::expected<T, DecodingError> (*decode)(const Json&)) {
    if (value == nullptr) return std::nullopt;
    auto decoded = decode(*value);
    // The nested error is passed on as it stands, without the key it was found under.
    if (!decoded) return fail(decoded.error()), std::nullopt;
    return std::move(*decoded);
  }
  template <typename T>
  std::vector<T> records(const char* key, std::expected<T, DecodingError> (*decode)(const Json&)) {
    const Json* value = required(key);
    std::vector<T> result;
    if (value == nullptr) return result;
    if (!value->is_array()) return fail(typeMismatch(key, "Array")), result;
    // Stops at the first bad item. A null item is not treated as absent: its decoder gets the null
    // value, which decodeTrack, for one, refuses as not an object.
    for (const Json& item : *value) {
      auto decoded = record(&item, decode);
      if (!decoded) break;
      result.push_back(std::move(*decoded));
    }
    return result;
  }

  // Keeps the earliest error, so errors that follow from the zeros returned after a failure do not
  // hide the cause.
  void fail(DecodingError error) {
    if (!failure_) failure_ = std::move(error);
  }

 private:
  const Json* object_ = nullptr;
  std::optional<DecodingError>& failure_;
};

// The value may be half filled when it gets here. A decoder that skipped this step would hand out
// default fields as if they had been read.
template <typename T>
std::expected<T, DecodingError> finish(T value, const std::optional<DecodingError>& failure) {
  if (failure) return std::unexpected(*failure);
  return value;
}

// Recurses through arrays and objects. Integers, strings, booleans and null cannot be infinite or
// NaN, so they pass.
bool allFinite(const OrderedJson& value) {
  if (value.is_number_float()) return std::isfinite(value.get<double>());
  if (value.is_structured())
    for (const auto& item : value)
      if (!allFinite(item)) return false;
  return true;
}

// The number of bands and their range are left to the package reader, which wants 32 values in
// 0...1. A band of the wrong type adds a 0 and the loop runs on, but finish then drops the whole
// imprint.
std::expected<SynthImprint, DecodingError> decodeImprint(const Json& value) {
  std::optional<DecodingError> failure;
  Reader reader(value, failure);
  SynthImprint imprint;
  const Json* bands = reader.required("bands");
  if (bands && !bands->is_array()) reader.fail(typeMismatch("bands", "Array"));
  if (bands && bands->is_array())
    for (const Json& band : *bands) imprint.bands.push_back(reader.number(&band, "bands"));
  return finish(std::move(imprint), failure);
}


// An unset optional leaves its key out, and decodeTrack turns the absent key back into nullopt.
OrderedJson encodeTrack(const SynthTrackInfoDocument& track) {
  OrderedJson object{{"hasAudio", track.hasAudio}, {"muted", track.muted}, {"solo", track.solo}, {"gain", track.gain}};
  OrderedJson pedals = OrderedJson::array();
  for (const auto& pedal : track.pedals) pedals.push_back(encodeJSON(pedal));
  object["pedals"] = std::move(pedals);
  if (track.sound) object["sound"] = encodeJSON(*track.sound);
  if (track.instrumentID) object["instrumentID"] = track.instrumentID->toStdString();
  if (track.drumVariation) object["drumVariation"] = *track.drumVariation;
  if (track.drumStyle) object["drumStyle"] = std::string(rawValue(*track.drumStyle));
  if (track.drumKitSeed) object["drumKitSeed"] = *track.drumKitSeed;
  if (track.quantization) object["quantization"] = encodeJSON(*track.quantization);
  if (track.noteCount) object["noteCount"] = *track.noteCount;
  if (track.lengthBeats) object["lengthBeats"] = *track.lengthBeats;
  if (track.micFrames) object["micFrames"] = *track.micFrames;
  return object;
}

// Keys that are not asked for are ignored, not refused. A null in an optional field reads like an
// absent key.
std::expected<SynthTrackInfoDocument, DecodingError> decodeTrack(const Json& value) {
  std::optional<DecodingError> failure;
  Reader reader(value, failure);
  SynthTrackInfoDocument track;
  track.hasAudio = reader.requiredFlag("hasAudio");
  track.muted = reader.requiredFlag("muted");
  track.solo = reader.requiredFlag("solo");
  track.gain = reader.requiredNumber("gain");
  track.pedals = reader.records<SynthPedalSettings>("pedals", decodeSynthPedalSettings);
  track.sound = reader.record<SynthParameters>(reader.optional("sound"), decodeSynthParameters);
  if (const Json* id = reader.optional("instrumentID")) {
    // get<std::string> throws on other types, so the type is tested first. Whether the id names an
    // instrument is decided later, by the package reader.
    if (id->is_string())
      track.instrumentID = QString::fromStdString(id->get<std::string>());
    else
      reader.fail(typeMismatch("instrumentID", "String"));
  }
  track.drumVariation = reader.optionalNumber("drumVariation");
  if (const Json* style = reader.optional("drumStyle")) {
    // get_ref throws on a value that is not a string, hence the test before it. The view points
    // into the JSON string, so nothing is copied for the lookup.
    const auto parsed = style->is_string() ? fromRawValue<SynthDrumStyle>(std::string_view(style->get_ref<const std::string&>()))
                                           : std::nullopt;
    if (parsed)
      track.drumStyle = parsed;
    else
      reader.fail(dataCorrupted("drumStyle", "Cannot initialize SynthDrumStyle from this value."));
  }
  if (const auto seed = reader.optionalInteger("drumKitSeed")) {
    // The range check comes before the narrowing: 4294967295 is kept, while 4294967296 would wrap
    // to 0 and -1 to 4294967295, so both are refused.
    if (*seed < 0 || *seed > std::numeric_limits<std::uint32_t>::max())
      reader.fail(dataCorrupted("drumKitSeed", "Number does not fit in UInt32."));
    else
      track.drumKitSeed = static_cast<std::uint32_t>(*seed);
  }
  track.quantization = reader.record<SynthQuantization>(reader.optional("quantization"), decodeSynthQuantization);
  track.noteCount = reader.optionalInteger("noteCount");
  track.lengthBeats = reader.optionalNumber("lengthBeats");
  track.micFrames = reader.optionalInteger("micFrames");
  return finish(std::move(track), failure);
}

}  // namespace

// The three imprint settings are written even when there is no imprint, because decoding requires
// them.
std::expected<OrderedJson, QString> encodeSynthStudioDocument(const SynthStudioDocument& document) {
  OrderedJson object{{"version", document.version}, {"bpm", document.bpm}, {"bars", document.bars}};
  OrderedJson tracks = OrderedJson::array();
  for (const auto& track : document.tracks) tracks.push_back(encodeTrack(track));
  object["tracks"] = std::move(tracks);
  if (document.imprint) object["imprint"] = OrderedJson{{"bands", document.imprint->bands}};
  object["imprintEnabled"] = document.imprintEnabled;
  object["imprintBlend"] = document.imprintBlend;
  object["imprintFormant"] = document.imprintFormant;
  if (document.songMode) object["songMode"] = *document.songMode;
  if (document.selectedTrack) object["selectedTrack"] = *document.selectedTrack;
  // Tested on the finished tree, so numbers nested in pedals, sounds and quantization are covered
  // without a check per field.
  if (!allFinite(object)) return std::unexpected(QStringLiteral("The session holds a number that is not finite."));
  return object;
}

// The version is read but not judged, and the same keys are required for each version: a version 1
// session must have imprintBlend too.
std::expected<SynthStudioDocument, DecodingError> decodeSynthStudioDocument(const Json& value) {
  std::optional<DecodingError> failure;
  Reader reader(value, failure);
  SynthStudioDocument document;
  document.version = reader.requiredInteger("version");
  document.bpm = reader.requiredInteger("bpm");
  document.bars = reader.requiredInteger("bars");
  document.tracks = reader.records<SynthTrackInfoDocument>("tracks", decodeTrack);
  document.imprint = reader.record<SynthImprint>(reader.optional("imprint"), decodeImprint);
  document.imprintEnabled = reader.requiredFlag("imprintEnabled");
  document.imprintBlend = reader.requiredNumber("imprintBlend");
  document.imprintFormant = reader.requiredNumber("imprintFormant");
  document.songMode = reader.optionalFlag("songMode");
  document.selectedTrack = reader.optionalInteger("selectedTrack");
  return finish(std::move(document), failure);
}

// The grid is stored as its spacing number, so a spacing that synthGridSpacing gives has to be one
// that synthGridFromSpacing accepts.
OrderedJson encodeJSON(const SynthQuantization& quantization) {
  return {{"enabled", quantization.enabled},
          {"grid", synthGridSpacing(quantization.grid)},
          {"strength", quantization.strength}};
}

std::expected<SynthQuantization, DecodingError> decodeSynthQuantization(const Json& value) {
  std::optional<DecodingError> failure;
  Reader reader(value, failure);
  SynthQuantization quantization;
  quantization.enabled = reader.requiredFlag("enabled");
  const double spacing = reader.requiredNumber("grid");
  // If the grid key was absent, spacing is 0 here; a second failure from this lookup is ignored
  // because the first one sticks.
  if (const auto grid = synthGridFromSpacing(spacing))
    quantization.grid = *grid;
  else
    reader.fail(dataCorrupted("grid", "Cannot initialize SynthQuantizeGrid from this value."));
  quantization.strength = reader.requiredNumber("strength");
  return finish(quantization, failure);
}

OrderedJson encodeJSON(const SynthMIDIControllerEvent& event) {
  return {{"beat", event.beat}, {"channel", event.channel}, {"controller", event.controller}, {"value", event.value}};
}

std::expected<SynthMIDIControllerEvent, DecodingError> decodeSynthControllerEvent(const Json& value) {
  std::optional<DecodingError> failure;
  Reader reader(value, failure);
  SynthMIDIControllerEvent event;
  event.beat = reader.requiredNumber("beat");
  const std::int64_t channel = reader.requiredInteger("channel");
  const std::int64_t controller = reader.requiredInteger("controller");
  // These limits cover just what a byte holds. isValidSynthControllerEvent later narrows the
  // channel to 0...15 and the controller to 0...129.
  if (channel < 0 || channel > 255) reader.fail(dataCorrupted("channel", "Number does not fit in UInt8."));
  if (controller < 0 || controller > 255) reader.fail(dataCorrupted("controller", "Number does not fit in UInt8."));
  // Runs even after a failure above: 256 becomes 0 here, but finish returns the error instead of
  // the event.
  event.channel = static_cast<std::uint8_t>(channel);
  event.controller = static_cast<std::uint8_t>(controller);
  event.value = reader.requiredInteger("value");
  return finish(event, failure);
}

OrderedJson encodeJSON(const SynthEffectAutomation& point) {
  return {{"beat", point.beat}, {"settings", encodeJSON(point.settings)}};
}

std::expected<SynthEffectAutomation, DecodingError> decodeSynthEffectAutomation(const Json& value) {
  std::optional<DecodingError> failure;
  Reader reader(value, failure);
  SynthEffectAutomation point;
  point.beat = reader.requiredNumber("beat");
  // For an absent key, required records the failure and returns null, which record passes through
  // as nullopt without a second error.
  if (auto settings = reader.record<SynthPedalSettings>(reader.required("settings"), decodeSynthPedalSettings))
    point.settings = std::move(*settings);
  return finish(std::move(point), failure);
}

namespace {

// One bad record fails the whole file, so callers get the full list or an error text, not the part
// that was readable.
template <typename T>
std::expected<std::vector<T>, QString> readSideFile(const std::filesystem::path& file,
                                                    std::expected<T, DecodingError> (*decode)(const Json&)) {
  std::error_code error;
  // Only a file that is not there at all (a link to nothing is there) is an
  // empty list.
  if (!std::filesystem::exists(std::filesystem::symlink_status(file, error))) return std::vector<T>{};
  const auto name = QString::fromStdString(file.filename().string());
  auto in = SynthPackageFile::open(file);
  if (!in) return std::unexpected(in.error());
  const auto text = in->readAll(synthStudioSideFileLimitBytes);
  if (!text) return std::unexpected(text.error());
  const std::optional<Json> read = KestrelwoodCore::parseJSON(*text);
  // Valid JSON whose root is an object or a number counts as damaged too.
  if (!read || !read->is_array())
    return std::unexpected(QStringLiteral("The session file \"%1\" is damaged.").arg(name));
  const Json& parsed = *read;
  std::vector<T> records;
  records.reserve(parsed.size());
  for (const Json& item : parsed) {
    // The error text takes both arguments in one arg call, so a "%2" inside a file name is not
    // mistaken for the second placeholder.
    auto decoded = decode(item);
    if (!decoded)
      return std::unexpected(
          QStringLiteral("The session file \"%1\" is damaged: %2").arg(name, QString::fromStdString(decoded.error().message())));
    records.push_back(std::move(*decoded));
  }
  return records;
}

}  // namespace

std::expected<std::vector<SynthMIDIControllerEvent>, QString> readSynthControllerEvents(
    const std::filesystem::path& file) {
  return readSideFile<SynthMIDIControllerEvent>(file, decodeSynthControllerEvent);
}

std::expected<std::vector<SynthEffectAutomation>, QString> readSynthEffectAutomation(const std::filesystem::path& file) {
  return readSideFile<SynthEffectAutomation>(file, decodeSynthEffectAutomation);
}

// Decoding does not apply these limits, so this has to run before an event is kept. isfinite
// matters because NaN would slip through both beat comparisons.
bool isValidSynthControllerEvent(const SynthMIDIControllerEvent& event) {
  if (!std::isfinite(event.beat) || event.beat < 0 || event.beat > 1e9 || event.channel > 15) return false;
  // The controller code picks the value range: 8191 is fine with code 128 and refused with code 7.
  // Codes 130...255 fit the byte but reach the final refusal.
  if (event.controller <= 127) return event.value >= 0 && event.value <= 127;
  if (event.controller == 128) return event.value >= -8'192 && event.value <= 8'191;
  if (event.controller == 129) return event.value >= 0 && event.value <= 127;
  return false;
}

}  // namespace Orvanta
