/*
 * Turns effect modulations, pedals, sound designs and whole parameter sets into ordered JSON and
 * back. The encoders add keys one by one and leave out optionals that are not set. The design's
 * decoders mirror them through DesignReader: nested readers share one failure slot, owned by the
 * public decode function, and designResult looks at it once at the end. The design decoders check
 * form only; decodeSynthParameters also asks isValid before it accepts a design. A new field needs
 * a line in both the encoder and the reader.
 */
#include "app/synth/sound-design/SynthSoundDesignCoding.h"

#include "app/interfaces/synth/SynthesizerControlling.h"
#include "app/synth/sound-design/SynthSoundDesignValidation.h"

#include <cmath>
#include <limits>
#include <string>

namespace Orvanta {

using KestrelwoodCore::dataCorrupted;
using KestrelwoodCore::DecodingError;
using KestrelwoodCore::keyNotFound;
using KestrelwoodCore::typeMismatch;
using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

namespace {

// Without braces the text is 36 characters long, the one length uuidOf accepts.
std::string designUUIDText(const QUuid& id) { return id.toString(QUuid::WithoutBraces).toUpper().toStdString(); }

// DesignReader::enumeration hands this text to fromRawValue, so the two mappings must agree for a
// value to survive the round trip.
template <typename E>
std::string designRawText(E value) {
  return std::string(rawValue(value));
}

// Reads one object's keys; the first failure sticks and later reads give
// defaults, so a record's decoder reads straight through and checks once.
class DesignReader {
 public:
  // Keeps a reference to the failure and a pointer into the JSON, so both must outlive the reader.
  // Given something other than an object, it records the mismatch and leaves object_ null, which
  // makes every later read return its default.
  DesignReader(const Json& value, std::optional<DecodingError>& failure) : failure_(failure) {
    if (!value.is_object()) {
      fail(typeMismatch("", "object"));
    } else {
      object_ = &value;
    }
  }

  // Returns null once anything has failed, here or in another reader on the same slot; callers
  // take null as already reported and add nothing. A missing key and an explicit null are reported
  // as different errors.
  const Json* required(const char* key) {
    if (failure_ || object_ == nullptr) return nullptr;
    const auto found = object_->find(key);
    if (found == object_->end()) {
      fail(keyNotFound(key));
      return nullptr;
    }
    if (found->is_null()) {
      fail(DecodingError{DecodingError::Kind::valueNotFound, key, "Expected a value but found null instead."});
      return nullptr;
    }
    return &*found;
  }
  // An absent key and an explicit null both mean not set and are no failure. A present value of
  // the wrong type still fails in the typed read that follows.
  const Json* optional(const char* key) {
    if (failure_ || object_ == nullptr) return nullptr;
    const auto found = object_->find(key);
    if (found == object_->end() || found->is_null()) return nullptr;
    return &*found;
  }

  // The JSON library writes NaN and infinity as null, so a design encoded with one fails here with
  // valueNotFound when read back.
  double number(const char* key) { return numberOf(required(key), key); }
  std::optional<double> optionalNumber(const char* key) {
    const Json* value = optional(key);
    if (value == nullptr) return std::nullopt;
    return numberOf(value, key);
  }
  bool flag(const char* key) {
    const Json* value = required(key);
    if (value == nullptr) return false;
    // Only true and false pass; 0 and 1 are a type mismatch.
    if (!value->is_boolean()) {
      fail(typeMismatch(key, "Bool"));
      return false;
    }
    return value->get<bool>();
  }
  std::int64_t integer(const char* key) { return integerOf(required(key), key); }
  std::optional<std::int64_t> optionalInteger(const char* key) {
    const Json* value = optional(key);
    if (value == nullptr) return std::nullopt;
    return integerOf(value, key);
  }
  std::uint64_t unsignedInteger(const char* key) {
    const Json* value = required(key);
    if (value == nullptr) return 0;
    // The parser stores non-negative integers as unsigned; the signed branch below serves JSON
    // built in code from signed values. A negative integer passes both by and ends as a type
    // mismatch.
    if (value->is_number_unsigned()) return value->get<std::uint64_t>();
    if (value->is_number_integer() && value->get<std::int64_t>() >= 0) {
      return static_cast<std::uint64_t>(value->get<std::int64_t>());
    }
    if (value->is_number_float()) {
      const double number = value->get<double>();
      // The bound is 2^64 and excluded, because converting a double that large would be undefined.
      // 5.0 reads as 5, while 5.5 and -1.0 are refused; NaN fails the first comparison.
      if (number >= 0 && number < 18446744073709551616.0 && std::trunc(number) == number) {
        return static_cast<std::uint64_t>(number);
      }
      fail(dataCorrupted(key, "Number does not fit in UInt64."));
      return 0;
    }
    fail(typeMismatch(key, "UInt64"));
    return 0;
  }
  QString text(const char* key) {
    const Json* value = required(key);
    if (value == nullptr) return {};
    if (!value->is_string()) {
      fail(typeMismatch(key, "String"));
      return {};
    }
    return QString::fromStdString(value->get<std::string>());
  }
  QUuid uuid(const char* key) { return uuidOf(required(key), key); }
  std::optional<QUuid> optionalUUID(const char* key) {
    const Json* value = optional(key);
    if (value == nullptr) return std::nullopt;
    return uuidOf(value, key);
  }
  template <typename E>
  E enumeration(const char* key) {
    const Json* value = required(key);
    if (value == nullptr) return E{};
    if (!value->is_string()) {
      fail(typeMismatch(key, "String"));
      return E{};
    }
    // The view points into the JSON's own string, which outlives the call. An unknown name fails
    // the whole decode instead of falling back to a default.
    const auto parsed = fromRawValue<E>(std::string_view(value->get_ref<const std::string&>()));
    if (!parsed) {
      fail(dataCorrupted(key, "Cannot initialize from invalid String value " + value->get<std::string>()));
      return E{};
    }
    return *parsed;
  }
  // An array whose elements `element` reads.
  template <typename T, typename Read>
  std::vector<T> array(const char* key, Read element) {
    const Json* value = required(key);
    std::vector<T> result;
    if (value == nullptr) return result;
    if (!value->is_array()) {
      fail(typeMismatch(key, "Array"));
      return result;
    }
    for (const Json& item : *value) {
      // An element's reader reports into the same slot, so the loop stops after the first bad
      // element. The partial vector goes no further, as designResult drops the whole record.
      if (failure_) break;
      result.push_back(element(item, key));
    }
    return result;
  }

  // A null pointer means the key's lookup has already dealt with it. A null inside an array
  // arrives as a JSON value instead, and is a type mismatch. Integers are accepted: 3 reads as
  // 3.0.
  double numberOf(const Json* value, const char* key) {
    if (value == nullptr) return 0;
    if (!value->is_number()) {
      fail(typeMismatch(key, "Double"));
      return 0;
    }
    return value->get<double>();
  }
  std::int64_t integerOf(const Json* value, const char* key) {
    if (value == nullptr) return 0;
    // The library's is_number_integer is true for unsigned values as well, so they are excluded
    // here and get their own range check below.
    if (value->is_number_integer() && !value->is_number_unsigned()) return value->get<std::int64_t>();
    if (value->is_number_unsigned()) {
      // A value above the signed maximum, such as 9223372036854775808, falls through to the error
      // at the end instead of wrapping to a negative number.
      if (value->get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return static_cast<std::int64_t>(value->get<std::uint64_t>());
      }
    } else if (value->is_number_float()) {
      const double number = value->get<double>();
      // 9.2e18 lies just under 2^63, so the conversion cannot overflow; it also keeps out
      // infinity, which equals its own truncation. 60.0 reads as 60, and 60.5 is refused.
      if (std::trunc(number) == number && std::abs(number) < 9.2e18) return static_cast<std::int64_t>(number);
    } else {
      fail(typeMismatch(key, "Int"));
      return 0;
    }
    fail(dataCorrupted(key, "Number does not fit in Int."));
    return 0;
  }
  QUuid uuidOf(const Json* value, const char* key) {
    if (value == nullptr) return {};
    if (!value->is_string()) {
      fail(typeMismatch(key, "String"));
      return {};
    }
    const std::string& text = value->get_ref<const std::string&>();
    const QUuid id = QUuid::fromString(QString::fromStdString(text));
    // QUuid also reads the braced form of 38 characters; the length check refuses it. A null id
    // may come from unreadable text or from the valid all-zero UUID, so the text itself decides
    // below.
    if (text.size() != 36 || id.isNull()) {
      if (text != "00000000-0000-0000-0000-000000000000") {
        fail(dataCorrupted(key, "Attempted to decode UUID from invalid UUID string."));
      }
    }
    return id;
  }
  void fail(DecodingError error) {
    // Later failures are ignored, so the reported error is the first one in reading order.
    if (!failure_) failure_ = std::move(error);
  }
  bool failed() const { return failure_.has_value(); }

 private:
  const Json* object_ = nullptr;
  std::optional<DecodingError>& failure_;
};

OrderedJson encodeModulation(const SynthEffectModulation& m) {
  // Ordered JSON keeps insertion order, so the order of these statements is the order of the keys
  // in the output.
  OrderedJson json = OrderedJson::object();
  json["shape"] = designRawText(m.shape);
  json["rate"] = m.rate;
  json["depth"] = m.depth;
  if (m.beats) json["beats"] = *m.beats;
  return json;
}

// beats is the one key that may be missing; without it the modulation reads back with beats not
// set.
SynthEffectModulation readModulation(const Json& value, std::optional<DecodingError>& failure) {
  DesignReader r(value, failure);
  SynthEffectModulation m;
  m.shape = r.enumeration<SynthModulationShape>("shape");
  m.rate = r.number("rate");
  m.depth = r.number("depth");
  m.beats = r.optionalNumber("beats");
  return m;
}

OrderedJson encodePedal(const SynthPedalSettings& p) {
  OrderedJson json = OrderedJson::object();
  json["id"] = designUUIDText(p.id);
  json["kind"] = designRawText(p.kind);
  json["bypassed"] = p.bypassed;
  json["mix"] = p.mix;
  json["amount"] = p.amount;
  json["character"] = p.character;
  // An optional that is not set leaves no key at all, and readPedal reads that back as not set.
  if (p.modulation) json["modulation"] = encodeModulation(*p.modulation);
  if (p.sidechainTrack) json["sidechainTrack"] = *p.sidechainTrack;
  if (p.extra) json["extra"] = *p.extra;
  return json;
}

SynthPedalSettings readPedal(const Json& value, std::optional<DecodingError>& failure) {
  DesignReader r(value, failure);
  SynthPedalSettings p;
  p.id = r.uuid("id");
  p.kind = r.enumeration<SynthPedalKind>("kind");
  p.bypassed = r.flag("bypassed");
  p.mix = r.number("mix");
  p.amount = r.number("amount");
  p.character = r.number("character");
  // A failure inside the nested object lands in the slot r uses too, so the reads after it return
  // defaults and the nested reason is the one reported.
  if (const Json* modulation = r.optional("modulation")) p.modulation = readModulation(*modulation, failure);
  p.sidechainTrack = r.optionalInteger("sidechainTrack");
  p.extra = r.optionalNumber("extra");
  return p;
}

OrderedJson encodeSource(const SynthProceduralSource& s) {
  OrderedJson json = OrderedJson::object();
  if (s.articulation) {
    const auto& a = *s.articulation;
    // The library takes a braced list as an object only when every element is a pair starting with
    // a string.
    json["articulation"] = {{"strike", a.strike},
                            {"strikeRatio", a.strikeRatio},
                            {"strikeDecay", a.strikeDecay},
                            {"body", a.body},
                            {"drift", a.drift}};
  }
  if (s.journey) {
    const auto& j = *s.journey;
    json["journey"] = {
        {"bloom", j.bloom},   {"bloomTime", j.bloomTime},   {"orbitRate", j.orbitRate}, {"orbitDepth", j.orbitDepth},
        {"ripple", j.ripple}, {"rippleRate", j.rippleRate}, {"width", j.width}};
  }
  json["structure"] = designRawText(s.structure);
  OrderedJson partials = OrderedJson::array();
  for (const auto& p : s.partials) {
    partials.push_back({{"ratio", p.ratio}, {"amplitude", p.amplitude}, {"decay", p.decay}, {"phase", p.phase}});
  }
  json["partials"] = std::move(partials);
  json["modulatorRatio"] = s.modulatorRatio;
  json["depth"] = s.depth;
  json["evolution"] = s.evolution;
  return json;
}

SynthProceduralSource readSource(const Json& value, std::optional<DecodingError>& failure) {
  DesignReader r(value, failure);
  SynthProceduralSource s;
  if (const Json* a = r.optional("articulation")) {
    DesignReader ar(*a, failure);
    // The members are filled by position, so this order must follow the struct's. Braced
    // initialisers run left to right, which also fixes which bad key is reported first.
    s.articulation = SynthProceduralSource::Articulation{
        ar.number("strike"), ar.number("strikeRatio"), ar.number("strikeDecay"), ar.number("body"), ar.number("drift")};
  }
  if (const Json* j = r.optional("journey")) {
    DesignReader jr(*j, failure);
    // Filled by position like the articulation: swapping two reads would swap two values without
    // any error, as all seven are numbers.
    s.journey = SynthProceduralSource::Journey{jr.number("bloom"),      jr.number("bloomTime"), jr.number("orbitRate"),
                                               jr.number("orbitDepth"), jr.number("ripple"),    jr.number("rippleRate"),
                                               jr.number("width")};
  }
  s.structure = r.enumeration<SynthProceduralSource::Structure>("structure");
  // Each partial is an object and gets its own reader, so an error names the inner key, such as
  // ratio, and not the array or the element's index.
  s.partials = r.array<SynthProceduralSource::Partial>("partials", [&failure](const Json& item, const char*) {
    DesignReader pr(item, failure);
    return SynthProceduralSource::Partial{pr.number("ratio"), pr.number("amplitude"), pr.number("decay"),
                                          pr.number("phase")};
  });
  s.modulatorRatio = r.number("modulatorRatio");
  s.depth = r.number("depth");
  s.evolution = r.number("evolution");
  return s;
}

OrderedJson encodeSynthesis(const SynthSynthesisSettings& s) {
  // One element that is not a pair starting with a string would turn this whole list into a JSON
  // array, which readSynthesis refuses.
  return {{"enabled", s.enabled},
          {"generic", s.generic},
          {"attack", s.attack},
          {"decay", s.decay},
          {"sustain", s.sustain},
          {"release", s.release},
          {"sourceBlend", s.sourceBlend},
          {"fm", s.fm},
          {"noise", s.noise},
          {"detune", s.detune},
          {"cutoff", s.cutoff},
          {"resonance", s.resonance},
          {"filterEnvelope", s.filterEnvelope},
          {"mono", s.mono},
          {"legato", s.legato},
          {"glide", s.glide}};
}

// Every key is required, so JSON without one of them, glide for instance, is refused. A field
// added later must be read as optional if earlier JSON is to stay readable.
SynthSynthesisSettings readSynthesis(const Json& value, std::optional<DecodingError>& failure) {
  DesignReader r(value, failure);
  SynthSynthesisSettings s;
  s.enabled = r.flag("enabled");
  s.generic = r.flag("generic");
  s.attack = r.number("attack");
  s.decay = r.number("decay");
  s.sustain = r.number("sustain");
  s.release = r.number("release");
  s.sourceBlend = r.number("sourceBlend");
  s.fm = r.number("fm");
  s.noise = r.number("noise");
  s.detune = r.number("detune");
  s.cutoff = r.number("cutoff");
  s.resonance = r.number("resonance");
  s.filterEnvelope = r.number("filterEnvelope");
  s.mono = r.flag("mono");
  s.legato = r.flag("legato");
  s.glide = r.number("glide");
  return s;
}

OrderedJson encodeSample(const SynthFusionSettings& s) {
  OrderedJson json = OrderedJson::object();
  if (s.assetID) json["assetID"] = designUUIDText(*s.assetID);
  // toStdString gives UTF-8, which text() turns back with fromStdString, so names outside ASCII
  // survive.
  json["name"] = s.name.toStdString();
  json["mode"] = designRawText(s.mode);
  json["blend"] = s.blend;
  json["root"] = s.root;
  json["tuning"] = s.tuning;
  json["start"] = s.start;
  json["end"] = s.end;
  json["reverse"] = s.reverse;
  json["loop"] = s.loop;
  json["keyTracking"] = s.keyTracking;
  json["crossfade"] = s.crossfade;
  json["attack"] = s.attack;
  json["release"] = s.release;
  return json;
}

// Numbers are taken as they stand, with no check of their range or of start against end; only
// assetID may be missing.
SynthFusionSettings readSample(const Json& value, std::optional<DecodingError>& failure) {
  DesignReader r(value, failure);
  SynthFusionSettings s;
  s.assetID = r.optionalUUID("assetID");
  s.name = r.text("name");
  s.mode = r.enumeration<SynthFusionMode>("mode");
  s.blend = r.number("blend");
  s.root = r.integer("root");
  s.tuning = r.number("tuning");
  s.start = r.number("start");
  s.end = r.number("end");
  s.reverse = r.flag("reverse");
  s.loop = r.flag("loop");
  s.keyTracking = r.flag("keyTracking");
  s.crossfade = r.number("crossfade");
  s.attack = r.number("attack");
  s.release = r.number("release");
  return s;
}

OrderedJson encodePerformance(const SynthNoteSettings& s) {
  OrderedJson json = OrderedJson::object();
  json["chordEnabled"] = s.chordEnabled;
  json["arpEnabled"] = s.arpEnabled;
  json["chord"] = designRawText(s.chord);
  // The library turns the vector into a JSON array; an empty one becomes an empty array, so the
  // required key is still there.
  json["intervals"] = s.intervals;
  json["inversion"] = s.inversion;
  json["spread"] = s.spread;
  json["strum"] = s.strum;
  json["scaleAware"] = s.scaleAware;
  json["minorScale"] = s.minorScale;
  json["root"] = s.root;
  json["pattern"] = designRawText(s.pattern);
  json["bpm"] = s.bpm;
  json["beats"] = s.beats;
  json["gate"] = s.gate;
  json["swing"] = s.swing;
  json["octaves"] = s.octaves;
  json["latch"] = s.latch;
  json["retrigger"] = s.retrigger;
  json["variation"] = s.variation;
  json["steps"] = s.steps;
  return json;
}

SynthNoteSettings readPerformance(const Json& value, std::optional<DecodingError>& failure) {
  DesignReader r(value, failure);
  SynthNoteSettings s;
  s.chordEnabled = r.flag("chordEnabled");
  s.arpEnabled = r.flag("arpEnabled");
  s.chord = r.enumeration<SynthChordKind>("chord");
  // The elements are plain numbers, so r itself converts them and errors carry the array's key: in
  // [0, 4, 7.5] the last element fails under intervals.
  s.intervals =
      r.array<std::int64_t>("intervals", [&r](const Json& item, const char* key) { return r.integerOf(&item, key); });
  s.inversion = r.integer("inversion");
  s.spread = r.integer("spread");
  s.strum = r.number("strum");
  s.scaleAware = r.flag("scaleAware");
  s.minorScale = r.flag("minorScale");
  s.root = r.integer("root");
  s.pattern = r.enumeration<SynthArpPattern>("pattern");
  s.bpm = r.number("bpm");
  s.beats = r.number("beats");
  s.gate = r.number("gate");
  s.swing = r.number("swing");
  s.octaves = r.integer("octaves");
  s.latch = r.flag("latch");
  s.retrigger = r.flag("retrigger");
  s.variation = r.number("variation");
  // Unlike the intervals, steps may be fractional, so they go through numberOf.
  s.steps = r.array<double>("steps", [&r](const Json& item, const char* key) { return r.numberOf(&item, key); });
  return s;
}

template <typename T>
std::expected<T, DecodingError> designResult(T value, const std::optional<DecodingError>& failure) {
  // The one place where a failure turns into the returned error; a value read only in part is
  // dropped here.
  if (failure) return std::unexpected(*failure);
  return value;
}

}  // namespace

OrderedJson encodeJSON(const SynthEffectModulation& modulation) { return encodeModulation(modulation); }
OrderedJson encodeJSON(const SynthPedalSettings& settings) { return encodePedal(settings); }

OrderedJson encodeJSON(const SynthSoundDesign& design) {
  OrderedJson json = OrderedJson::object();
  json["version"] = design.version;
  // Written as an unsigned integer, so all 64 bits survive; a double would keep only 53 and a
  // large seed would come back changed.
  json["seed"] = design.seed;
  if (design.source) json["source"] = encodeSource(*design.source);
  json["synthesis"] = encodeSynthesis(design.synthesis);
  json["sample"] = encodeSample(design.sample);
  json["performance"] = encodePerformance(design.performance);
  OrderedJson effects = OrderedJson::array();
  for (const auto& effect : design.effects) effects.push_back(encodePedal(effect));
  json["effects"] = std::move(effects);
  OrderedJson routes = OrderedJson::array();
  for (const auto& route : design.routes) {
    // Built inline, and read back by the lambda in decodeSynthSoundDesign; the two must keep the
    // same four keys.
    routes.push_back({{"id", designUUIDText(route.id)},
                      {"source", designRawText(route.source)},
                      {"target", designRawText(route.target)},
                      {"depth", route.depth}});
  }
  json["routes"] = std::move(routes);
  json["lfo1"] = encodeModulation(design.lfo1);
  json["lfo2"] = encodeModulation(design.lfo2);
  return json;
}

std::expected<SynthEffectModulation, DecodingError> decodeSynthEffectModulation(const Json& value) {
  std::optional<DecodingError> failure;
  auto modulation = readModulation(value, failure);
  return designResult(std::move(modulation), failure);
}

std::expected<SynthPedalSettings, DecodingError> decodeSynthPedalSettings(const Json& value) {
  std::optional<DecodingError> failure;
  auto settings = readPedal(value, failure);
  return designResult(std::move(settings), failure);
}

// Reads the form only. A caller that means to use the design must check it with isValid, as
// decodeSynthParameters does.
std::expected<SynthSoundDesign, DecodingError> decodeSynthSoundDesign(const Json& value) {
  std::optional<DecodingError> failure;
  DesignReader r(value, failure);
  SynthSoundDesign design;
  design.version = r.integer("version");
  design.seed = r.unsignedInteger("seed");
  // The source is the only part that may be missing. For the others, required records the missing
  // key and returns null, so the part's reader is skipped and the decode fails at the end.
  if (const Json* source = r.optional("source")) design.source = readSource(*source, failure);
  if (const Json* synthesis = r.required("synthesis")) design.synthesis = readSynthesis(*synthesis, failure);
  if (const Json* sample = r.required("sample")) design.sample = readSample(*sample, failure);
  if (const Json* performance = r.required("performance")) design.performance = readPerformance(*performance, failure);
  design.effects = r.array<SynthPedalSettings>(
      "effects", [&failure](const Json& item, const char*) { return readPedal(item, failure); });
  // Each route gets a new reader on the shared failure, so a bad route stops the array and the two
  // modulations after it are not read.
  design.routes = r.array<SynthSoundRoute>("routes", [&failure](const Json& item, const char*) {
    DesignReader rr(item, failure);
    SynthSoundRoute route;
    route.id = rr.uuid("id");
    route.source = rr.enumeration<SynthRouteSource>("source");
    route.target = rr.enumeration<SynthRouteTarget>("target");
    route.depth = rr.number("depth");
    return route;
  });
  if (const Json* lfo = r.required("lfo1")) design.lfo1 = readModulation(*lfo, failure);
  if (const Json* lfo = r.required("lfo2")) design.lfo2 = readModulation(*lfo, failure);
  return designResult(std::move(design), failure);
}

OrderedJson encodeJSON(const SynthParameters& parameters) {
  OrderedJson object = OrderedJson::object();
  object["instrument"] = designRawText(parameters.instrument);
  object["tuningCents"] = parameters.tuningCents;
  object["brightness"] = parameters.brightness;
  object["texture"] = parameters.texture;
  object["motion"] = parameters.motion;
  object["space"] = parameters.space;
  object["masterGain"] = parameters.masterGain;
  // Left out when there is no design; the decoder takes the missing key as none.
  if (parameters.design) object["design"] = encodeJSON(*parameters.design);
  return object;
}

// Unlike the design's readers this one returns at the first bad key, since each KeyedDecoder read
// carries its own error.
std::expected<SynthParameters, DecodingError> decodeSynthParameters(const Json& value) {
  auto decoder = KestrelwoodCore::KeyedDecoder::make(value);
  if (!decoder) return std::unexpected(decoder.error());
  SynthParameters parameters;
  const auto instrument = decoder->requiredString("instrument");
  if (!instrument) return std::unexpected(instrument.error());
  const auto known = fromRawValue<SynthInstrument>(std::string_view(*instrument));
  if (!known) return std::unexpected(dataCorrupted("instrument", "unknown instrument"));
  parameters.instrument = *known;
  // Pairs each key with the member it fills. The pointers lead into the local parameters, so a
  // failure part-way leaves the caller with only the error. A new number needs a pair here and a
  // line in encodeJSON.
  for (auto [key, field] :
       {std::pair{"tuningCents", &parameters.tuningCents}, std::pair{"brightness", &parameters.brightness},
        std::pair{"texture", &parameters.texture}, std::pair{"motion", &parameters.motion},
        std::pair{"space", &parameters.space}, std::pair{"masterGain", &parameters.masterGain}}) {
    const auto number = decoder->requiredDouble(key);
    if (!number) return std::unexpected(number.error());
    *field = *number;
  }
  // Absent and null both leave the design unset. The check also has to come before find, whose
  // result is dereferenced at once.
  if (!decoder->isNullOrAbsent("design")) {
    auto design = decodeSynthSoundDesign(*decoder->find("design"));
    if (!design) return std::unexpected(design.error());
    // A sound is used as decoded, so a design that would not validate never gets in.
    if (!isValid(*design)) return std::unexpected(dataCorrupted("design", "Invalid or unsupported sound design"));
    parameters.design = std::move(*design);
  }
  return parameters;
}

}  // namespace Orvanta
