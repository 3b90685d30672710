/*
 * Checks how a sound design is written to JSON, read back and validated. Decoding a design alone
 * demands each required key and a known text for each choice, but leaves ranges and versions to
 * isValid; decoding a whole sound applies both and refuses a design that fails either. The
 * validation table then changes a default design one rule at a time, mostly at the edge of what is
 * allowed.
 */
#include <gtest/gtest.h>

#include <limits>

#include "app/synth/dsp/SynthModulation.h"
#include "app/synth/sound-design/SynthSoundDesignCoding.h"
#include "app/synth/sound-design/SynthSoundDesignValidation.h"
#include "core/JSONWriter.h"

namespace {

using namespace Orvanta;
using Json = nlohmann::json;

// A design that uses every part, optional ones included.
SynthSoundDesign everyPart() {
  // The design must stay valid as well as complete, because several tests decode it inside a whole
  // sound or damage one key of it and expect that key alone to matter.
  SynthSoundDesign design;
  design.version = 4;
  // The largest 64-bit seed fits neither a signed 64-bit number nor a double exactly, so a detour
  // through either would change it.
  design.seed = std::numeric_limits<std::uint64_t>::max();
  SynthProceduralSource source;
  source.articulation = SynthProceduralSource::Articulation{0.4, 2.5, 0.3, 0.2, 0.6};
  source.journey = SynthProceduralSource::Journey{0.5, 2, 0.3, 0.4, 0.2, 1.5, 0.7};
  source.structure = SynthProceduralSource::Structure::resonantSwarm;
  // The amplitudes add up to 0.9, within the limit of 1, and two phases sit at the ends of their
  // range, minus and plus pi.
  source.partials = {{1, 0.4, 1, 0.1}, {2.01, 0.3, 2, -3.141592653589793}, {3.5, 0.2, 5, 3.141592653589793}};
  source.modulatorRatio = 1.5;
  source.depth = 0.3;
  source.evolution = 2;
  design.source = source;
  design.synthesis.enabled = true;
  design.synthesis.filterEnvelope = -0.4;
  design.sample.assetID = QUuid::createUuid();
  // A letter outside ASCII shows that the name survives the conversion to UTF-8 and back.
  design.sample.name = QStringLiteral("Glas \u00fcber");
  design.sample.mode = SynthFusionMode::ring;
  design.performance.chord = SynthChordKind::minorSeventh;
  design.performance.pattern = SynthArpPattern::upDown;
  design.performance.intervals = {0, -12, 7, 36};
  // This pedal fills its three optional fields and the reverb after it leaves them empty, so both
  // forms are written in the same list.
  SynthPedalSettings pedal = makePedalSettings(SynthPedalKind::tapeEcho);
  pedal.modulation = SynthEffectModulation{SynthModulationShape::steps, 0.2, 0.5, 2.0};
  pedal.sidechainTrack = 2;
  pedal.extra = 0.25;
  design.effects = {pedal, makePedalSettings(SynthPedalKind::reverb)};
  design.routes = {{QUuid::createUuid(), SynthRouteSource::wheel, SynthRouteTarget::pitch, -1}};
  design.lfo2.beats = 8;
  return design;
}

// Goes through actual text and not just the JSON tree, so number formatting and text encoding are
// tested too. On a decoding failure it returns a default design, which the comparison with a
// fuller design then also reports.
SynthSoundDesign roundTrip(const SynthSoundDesign& design) {
  const auto text = KestrelwoodCore::writeJSON(encodeJSON(design));
  EXPECT_TRUE(text);
  const auto parsed = KestrelwoodCore::parseJSON(*text);
  EXPECT_TRUE(parsed);
  auto decoded = decodeSynthSoundDesign(*parsed);
  // The message is read only on failure, since a successful result holds no error to ask for.
  EXPECT_TRUE(decoded) << (decoded ? "" : decoded.error().message());
  return decoded ? *decoded : SynthSoundDesign{};
}

TEST(SynthSoundDesignCoding, EveryPartSurvivesARoundTripWithTheLargestSeed) {
  const auto design = everyPart();
  ASSERT_TRUE(isValid(design));
  EXPECT_EQ(roundTrip(design), design);
  EXPECT_EQ(roundTrip(SynthSoundDesign{}), SynthSoundDesign{});
  const auto json = encodeJSON(design);
  EXPECT_EQ(json["seed"].get<std::uint64_t>(), 18446744073709551615ULL);
  // Identifiers are written in upper case and without braces; QUuid's own text is lower case, so
  // the conversion is needed here.
  EXPECT_EQ(json["sample"]["assetID"].get<std::string>(),
            design.sample.assetID->toString(QUuid::WithoutBraces).toUpper().toStdString());
  // The plain reverb has six keys. The tape echo adds its modulation, sidechain track and extra
  // value, which makes nine.
  EXPECT_EQ(json["effects"][0].size(), 9u);
  EXPECT_EQ(json["effects"][1].size(), 6u);
  EXPECT_EQ(json["lfo2"]["beats"], 8.0);
}

TEST(SynthSoundDesignCoding, AbsentOptionalsAreLeftOutAndNullReadsAsAbsent) {
  const auto json = encodeJSON(SynthSoundDesign{});
  EXPECT_FALSE(json.contains("source"));
  EXPECT_FALSE(json["sample"].contains("assetID"));
  EXPECT_FALSE(json["lfo1"].contains("beats"));
  // Parsed again from text to get a separate, changeable copy of the encoded design.
  Json withNulls = Json::parse(json.dump());
  // Null stands for absent just where a value is optional; the next test shows that a null
  // synthesis is refused.
  withNulls["source"] = nullptr;
  withNulls["sample"]["assetID"] = nullptr;
  withNulls["lfo1"]["beats"] = nullptr;
  const auto decoded = decodeSynthSoundDesign(withNulls);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(*decoded, SynthSoundDesign{});
}

TEST(SynthSoundDesignCoding, AMissingKeyOrAnUnknownTextFailsTheWholeDesign) {
  const Json good = Json::parse(encodeJSON(everyPart()).dump());
  struct Case {
    const char* name;
    std::function<void(Json&)> damage;
  };
  // Each case damages one place. The text cases show that the stored spelling must match exactly:
  // display names, case names from the code and a different letter case are all refused, and
  // numbers are not converted from text or cut to whole ones.
  const Case cases[] = {
      {"no routes", [](Json& j) { j.erase("routes"); }},
      {"a null synthesis", [](Json& j) { j["synthesis"] = nullptr; }},
      {"a display name for a structure", [](Json& j) { j["source"]["structure"] = "Spectral FM"; }},
      {"a raw case name for a route source", [](Json& j) { j["routes"][0]["source"] = "lfo1"; }},
      {"a lower-case fusion mode", [](Json& j) { j["sample"]["mode"] = "layer"; }},
      {"a text where a number goes", [](Json& j) { j["synthesis"]["cutoff"] = "0.5"; }},
      {"a fractional version", [](Json& j) { j["version"] = 1.5; }},
      {"a negative seed", [](Json& j) { j["seed"] = -1; }},
      {"a lower-case LFO shape", [](Json& j) { j["lfo1"]["shape"] = "sine"; }},
      {"an effect without mix", [](Json& j) { j["effects"][0].erase("mix"); }},
      {"an effect kind by its display name", [](Json& j) { j["effects"][0]["kind"] = "Reverb"; }},
      {"a route without an id", [](Json& j) { j["routes"][0].erase("id"); }},
  };
  for (const auto& c : cases) {
    // Damage is done to a fresh copy, so no case inherits the change of the one before it.
    Json damaged = good;
    c.damage(damaged);
    EXPECT_FALSE(decodeSynthSoundDesign(damaged)) << c.name;
  }
  Json future = good;
  future["version"] = 9;
  const auto decoded = decodeSynthSoundDesign(future);
  ASSERT_TRUE(decoded) << "decoding leaves the version to validation";
  EXPECT_FALSE(isValid(*decoded));
}

// A whole sound whose design decodes but does not validate is refused by
// its decoding, so no saved score, session or engine state brings it in.
TEST(SynthSoundDesignCoding, ASoundWhoseDesignDoesNotValidateFailsToDecode) {
  SynthParameters sound;
  sound.design = everyPart();
  // Made from a sound with the full design, and checked to decode first, so that the refusals
  // below come from the changed key.
  const Json good = Json::parse(encodeJSON(sound).dump());
  ASSERT_TRUE(decodeSynthParameters(good));
  Json future = good;
  future["design"]["version"] = 9;
  // Separates the two layers: the same JSON passes the design's decoder, so the refusal of the
  // whole sound must come from validation.
  ASSERT_TRUE(decodeSynthSoundDesign(future["design"])) << "the design alone still decodes";
  const auto refused = decodeSynthParameters(future);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, KestrelwoodCore::DecodingError::Kind::dataCorrupted);
  EXPECT_EQ(refused.error().debugDescription, "Invalid or unsupported sound design");
  // The version is supported here and a single value is out of range: an effect's mix of 1.2.
  Json loud = good;
  loud["design"]["effects"][0]["mix"] = 1.2;
  EXPECT_FALSE(decodeSynthParameters(loud));
}

// One row of the table: change is applied to a default design, and valid is what isValid must then
// answer.
struct ValidationCase {
  const char* rule;
  std::function<void(SynthSoundDesign&)> change;
  bool valid;
};

// Sits right at two limits, so that a case can cross one with a small change: three partials,
// where two are refused, and amplitudes of 0.5 + 0.3 + 0.2 = 1.
SynthProceduralSource plainSource(SynthProceduralSource::Structure structure) {
  SynthProceduralSource source;
  source.structure = structure;
  source.partials = {{1, 0.5, 1, 0}, {2, 0.3, 1, 0}, {3, 0.2, 1, 0}};
  return source;
}

const SynthProceduralSource::Articulation someArticulation{0.5, 2, 0.2, 0.2, 0.1};

// Where it can, the table pairs a value on the limit with one just past it, such as intervals of
// -36 and -37. The name's limit counts UTF-8 bytes, not characters: 86 euro signs take 3 bytes
// each, 258 in all, and are refused, while 256 letters pass.
const ValidationCase validationCases[] = {
    {"the default design", [](SynthSoundDesign&) {}, true},
    {"version 0", [](SynthSoundDesign& d) { d.version = 0; }, false},
    {"version 5", [](SynthSoundDesign& d) { d.version = 5; }, false},
    {"version 1 with a source",
     [](SynthSoundDesign& d) { d.source = plainSource(SynthProceduralSource::Structure::spectrum); }, false},
    {"version 2 with analog",
     [](SynthSoundDesign& d) {
       d.version = 2;
       d.source = plainSource(SynthProceduralSource::Structure::analog);
     },
     false},
    {"version 2 with an articulation",
     [](SynthSoundDesign& d) {
       d.version = 2;
       d.source = plainSource(SynthProceduralSource::Structure::ring);
       d.source->articulation = someArticulation;
     },
     false},
    {"version 3 with a spectral cloud",
     [](SynthSoundDesign& d) {
       // The articulation is present, so the version is what fails: a spectral cloud needs version
       // 4. The next case has the version and lacks the articulation; both are required.
       d.version = 3;
       d.source = plainSource(SynthProceduralSource::Structure::spectralCloud);
       d.source->articulation = someArticulation;
     },
     false},
    {"version 4 with a spectral cloud and no articulation",
     [](SynthSoundDesign& d) {
       d.version = 4;
       d.source = plainSource(SynthProceduralSource::Structure::spectralCloud);
     },
     false},
    {"a journey without an articulation",
     [](SynthSoundDesign& d) {
       // The full design earlier has a journey and an articulation under version 4 and is valid;
       // here the articulation is missing.
       d.version = 4;
       d.source = plainSource(SynthProceduralSource::Structure::spectrum);
       d.source->journey = SynthProceduralSource::Journey{0.5, 1, 0.1, 0.5, 0.5, 1, 0.5};
     },
     false},
    {"an articulation's strike ratio of 9",
     [](SynthSoundDesign& d) {
       d.version = 3;
       d.source = plainSource(SynthProceduralSource::Structure::modal);
       d.source->articulation = someArticulation;
       d.source->articulation->strikeRatio = 9;
     },
     false},
    {"two partials",
     [](SynthSoundDesign& d) {
       d.version = 2;
       d.source = plainSource(SynthProceduralSource::Structure::spectrum);
       d.source->partials.pop_back();
     },
     false},
    {"amplitudes summing to 1.0000005",
     [](SynthSoundDesign& d) {
       // 0.5 + 0.3 + 0.2000005 passes 1 by half a millionth and is accepted, which leaves room for
       // rounding in the sum. The next case passes it by 0.01 and is refused.
       d.version = 2;
       d.source = plainSource(SynthProceduralSource::Structure::spectrum);
       d.source->partials[2].amplitude = 0.2000005;
     },
     true},
    {"amplitudes summing to 1.01",
     [](SynthSoundDesign& d) {
       // The first three amplitudes already use up the whole sum, so even this quiet fourth
       // partial is too much.
       d.version = 2;
       d.source = plainSource(SynthProceduralSource::Structure::spectrum);
       d.source->partials.push_back({4, 0.01, 1, 0});
     },
     false},
    {"a phase of exactly pi",
     [](SynthSoundDesign& d) {
       // The limit itself belongs to the range; the full design relies on this too, with phases at
       // both ends.
       d.version = 2;
       d.source = plainSource(SynthProceduralSource::Structure::spectrum);
       d.source->partials[0].phase = 3.141592653589793;
     },
     true},
    {"an evolution of 0.01",
     [](SynthSoundDesign& d) {
       d.version = 2;
       d.source = plainSource(SynthProceduralSource::Structure::spectrum);
       d.source->evolution = 0.01;
     },
     false},
    {"an attack of 0", [](SynthSoundDesign& d) { d.synthesis.attack = 0; }, false},
    {"a NaN cutoff", [](SynthSoundDesign& d) { d.synthesis.cutoff = std::nan(""); }, false},
    {"a filter envelope of -1", [](SynthSoundDesign& d) { d.synthesis.filterEnvelope = -1; }, true},
    {"a sample start equal to its end", [](SynthSoundDesign& d) { d.sample.start = d.sample.end = 0.5; }, false},
    {"a name of 256 ASCII bytes", [](SynthSoundDesign& d) { d.sample.name = QString(256, u'a'); }, true},
    {"a name of 258 bytes", [](SynthSoundDesign& d) { d.sample.name = QString(86, QChar(0x20AC)); }, false},
    {"a root of 128", [](SynthSoundDesign& d) { d.sample.root = 128; }, false},
    {"a tuning of 25", [](SynthSoundDesign& d) { d.sample.tuning = 25; }, false},
    {"no intervals", [](SynthSoundDesign& d) { d.performance.intervals.clear(); }, false},
    {"nine intervals", [](SynthSoundDesign& d) { d.performance.intervals.assign(9, 0); }, false},
    {"an interval of -36", [](SynthSoundDesign& d) { d.performance.intervals = {-36}; }, true},
    {"an interval of -37", [](SynthSoundDesign& d) { d.performance.intervals = {-37}; }, false},
    {"17 steps", [](SynthSoundDesign& d) { d.performance.steps.assign(17, 1); }, false},
    {"a strum of -0.1", [](SynthSoundDesign& d) { d.performance.strum = -0.1; }, true},
    {"a tempo of 301", [](SynthSoundDesign& d) { d.performance.bpm = 301; }, false},
    {"five octaves", [](SynthSoundDesign& d) { d.performance.octaves = 5; }, false},
    {"five effects", [](SynthSoundDesign& d) { d.effects.assign(5, makePedalSettings(SynthPedalKind::chorus)); },
     false},
    {"two effects sharing an id",
     [](SynthSoundDesign& d) {
       // One pedal is made and copied, so both entries carry the same identifier, which must be
       // unique within a design.
       const auto effect = makePedalSettings(SynthPedalKind::chorus);
       d.effects = {effect, effect};
     },
     false},
    {"an effect mix of 1.2",
     [](SynthSoundDesign& d) {
       auto effect = makePedalSettings(SynthPedalKind::chorus);
       effect.mix = 1.2;
       d.effects = {effect};
     },
     false},
    {"nine routes", [](SynthSoundDesign& d) { d.routes.resize(9); }, false},
    {"a route depth of -1",
     [](SynthSoundDesign& d) {
       // The depth is signed, and its lower limit of -1 is included.
       d.routes = {{QUuid::createUuid(), SynthRouteSource::key, SynthRouteTarget::fm, -1}};
     },
     true},
    {"a route depth of 1.0000001",
     [](SynthSoundDesign& d) {
       // Unlike the sum of the amplitudes, a route's depth has no tolerance: one ten-millionth
       // past 1 is refused.
       d.routes = {{QUuid::createUuid(), SynthRouteSource::key, SynthRouteTarget::fm, 1.0000001}};
     },
     false},
    {"an LFO of 3 beats", [](SynthSoundDesign& d) { d.lfo1.beats = 3; }, false},
    {"an LFO of 4 beats", [](SynthSoundDesign& d) { d.lfo1.beats = 4; }, true},
    {"an LFO rate of 1.5", [](SynthSoundDesign& d) { d.lfo2.rate = 1.5; }, false},
};

TEST(SynthSoundDesignValidation, EachRuleDecides) {
  for (const auto& c : validationCases) {
    // Built anew for each row, so a change cannot leak into the next one. Settings that a row does
    // not touch keep their defaults, which the first row shows to be valid.
    SynthSoundDesign design;
    c.change(design);
    EXPECT_EQ(isValid(design), c.valid) << c.rule;
  }
  // The structures differ in whether they can do without an articulation: a harmonic cascade needs
  // one, a formant does not.
  EXPECT_FALSE(isArticulationOptional(SynthProceduralSource::Structure::harmonicCascade));
  EXPECT_TRUE(isArticulationOptional(SynthProceduralSource::Structure::formant));
}

}  // namespace
