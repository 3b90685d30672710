// The native engine's raw field check, decoding and validation, as a recipe
// section from the assistant or the store meets them.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "app/created-modules/creator/ModuleRecipeValidation.h"
#include "app/native-engines/ModuleNativeEngine.h"
#include "app/native-engines/ModuleNativeEngineSamples.h"
#include "app/created-modules/programs/ModuleProgramSectionCheck.h"

namespace Orvanta {
namespace {

using Json = nlohmann::json;

// The smallest instrument that passes all the checks. Every top-level key is present, even the
// null behavior, because the field check refuses a missing key. Each call parses a new value, so
// one case's change can't reach another.
Json instrumentBase() {
  return Json::parse(R"({"kind":"instrument","preset":"Keys","seed":7,"parameters":[],"controls":[],"buttons":[],
    "bindings":[],"effects":[],"sequence":[],"behavior":null})");
}

// The preset has to change along with the kind, since presets belong to one kind: the table
// refuses "Pads" on a race and "canyon" on an instrument.
Json racingBase() {
  Json base = instrumentBase();
  base["kind"] = "racing";
  base["preset"] = "canyon";
  return base;
}

// Builds a program section around the given variables, with no entities and a camera held at zero.
// Rules and buttons are empty unless given. Bindings look up their variable here: with "level" as
// the sole variable, a binding to "other" gives the unknown-binding message, while a binding with
// no behavior at all is refused as invalid.
Json behavior(const std::vector<Json>& variables, const Json& rules = Json::array(),
              const Json& buttons = Json::array()) {
  return {{"mode", "app"}, {"variables", Json(variables)}, {"buttons", buttons}, {"entities", Json::array()},
          {"rules", rules},
          {"camera", {{"yaw", {{"variable", ""}, {"value", 0}}}, {"elevation", {{"variable", ""}, {"value", 0}}}}}};
}

// The value starts at the minimum and so lies within its own range. That range decides whether a
// binding fits: "level" from 0 to 1 may drive gain, while 0 to 2 is refused although its starting
// value of 0 would fit. An input gets a label, the others an empty one.
Json variable(const std::string& id, double minimum, double maximum, bool input = false) {
  return {{"id", id}, {"label", input ? "Value" : ""}, {"value", minimum}, {"minimum", minimum}, {"maximum", maximum}, {"input", input}};
}

// All the notes start on the same beat, so count is also the number sounding together: 24 pass and
// 25 don't. A further note at beat 1 is accepted when the others last from 0 to 1, because they
// end as it begins. At 60 bpm a beat is a second, so beat 3599 with duration 1 ends at 3600
// seconds and passes, while duration 1.5 ends half a second too late.
Json notes(int count, double beat, double duration) {
  Json out = Json::array();
  for (int i = 0; i < count; ++i) out.push_back({{"beat", beat}, {"duration", duration}, {"note", 60}, {"velocity", 90}});
  return out;
}

// One row of the table: a name, a way to build the definition and the message it should meet.
struct Case {
  const char* name;
  // A function and not a finished value, so the JSON is built when the test runs and a fault while
  // building it shows up in that test.
  std::function<Json()> definition;
  // Empty: passes the field check, decodes and validates.
  std::string message;
};

// Refusals of shape: a missing or extra key, at the top level or inside a note. These four strings
// must stay above the table, which copies them: globals in one file are initialised from top to
// bottom.
const std::string fields(unsupportedNativeFieldsMessage);
// Refusals of size: 33 parameters, five effects or 1025 notes. An object in place of the effects
// array gets this message too.
const std::string budget(nativeBudgetMessage);
// Refusals of meaning, found after the section has decoded: values out of range, duplicates, and
// parts that don't belong to the kind.
const std::string invalid(invalidNativeMessage);
const std::string unknown(unknownBindingMessage);

// Returns a function that makes a fresh base and applies one change to it, so a row states just
// what differs from a passing definition. The base and the change are captured by copy, since the
// function is called long after this call has returned.
template <typename Change>
std::function<Json()> with(Json (*base)(), Change change) {
  return [base, change] {
    Json value = base();
    change(value);
    return value;
  };
}

// Limits appear mostly in pairs, the last accepted value beside the first refused one, such as a
// seed of 2000000000 and 2000000001. Labels are measured in UTF-8 bytes, not characters: 40
// two-byte letters make 80 bytes and pass, and 41 make 82 and fail. The names become test names,
// so each must be unique and hold letters and digits without spaces.
const Case cases[] = {
    {"InstrumentBasePasses", instrumentBase, ""},
    {"RacingBasePasses", racingBase, ""},
    {"MissingBehaviorKey", with(instrumentBase, [](Json& v) { v.erase("behavior"); }), fields},
    {"ExtraKey", with(instrumentBase, [](Json& v) { v["extra"] = 1; }), fields},
    {"NoteWithFifthKey", with(instrumentBase, [](Json& v) { v["sequence"] = notes(1, 0, 1); v["sequence"][0]["x"] = 1; }), fields},
    {"NoteWithoutVelocity", with(instrumentBase, [](Json& v) { v["sequence"] = notes(1, 0, 1); v["sequence"][0].erase("velocity"); }), fields},
    {"ThirtyThreeParameters", with(instrumentBase, [](Json& v) { for (int i = 0; i < 33; ++i) v["parameters"].push_back({{"id", "gain"}, {"value", 0.5}}); }), budget},
    {"FiveEffects", with(instrumentBase, [](Json& v) { for (int i = 0; i < 5; ++i) v["effects"].push_back({{"kind", "reverb"}, {"mix", 1}, {"amount", 0}, {"character", 0.5}}); }), budget},
    {"EffectsAsObject", with(instrumentBase, [](Json& v) { v["effects"] = Json::object(); }), budget},
    {"FourEffectsPass", with(instrumentBase, [](Json& v) { for (int i = 0; i < 4; ++i) v["effects"].push_back({{"kind", "reverb"}, {"mix", 1}, {"amount", 0}, {"character", 0.5}}); }), ""},
    {"TooManyNotes", with(instrumentBase, [](Json& v) { v["sequence"] = notes(1025, 0, 1); }), budget},
    {"SeedZero", with(instrumentBase, [](Json& v) { v["seed"] = 0; }), invalid},
    {"SeedOne", with(instrumentBase, [](Json& v) { v["seed"] = 1; }), ""},
    {"SeedTwoBillion", with(instrumentBase, [](Json& v) { v["seed"] = 2'000'000'000; }), ""},
    {"SeedAboveTwoBillion", with(instrumentBase, [](Json& v) { v["seed"] = 2'000'000'001; }), invalid},
    {"UnknownKind", with(instrumentBase, [](Json& v) { v["kind"] = "drum"; }), invalid},
    {"OutcomeParameter", with(racingBase, [](Json& v) { v["parameters"].push_back({{"id", "outcome"}, {"value", 0}}); }), invalid},
    {"OutcomeControl", with(racingBase, [](Json& v) { v["controls"].push_back({{"id", "o"}, {"label", "O"}, {"parameter", "outcome"}}); }), invalid},
    {"DuplicateParameter", with(instrumentBase, [](Json& v) { v["parameters"] = Json::array({{{"id", "gain"}, {"value", 0.5}}, {{"id", "gain"}, {"value", 0.4}}}); }), invalid},
    {"ParameterOutOfRange", with(instrumentBase, [](Json& v) { v["parameters"].push_back({{"id", "gain"}, {"value", 1.01}}); }), invalid},
    {"NoteButton108", with(instrumentBase, [](Json& v) { v["buttons"].push_back({{"id", "c"}, {"label", "C"}, {"action", "note"}, {"value", 108}}); }), ""},
    {"NoteButton109", with(instrumentBase, [](Json& v) { v["buttons"].push_back({{"id", "c"}, {"label", "C"}, {"action", "note"}, {"value", 109}}); }), invalid},
    {"NoteButton20", with(instrumentBase, [](Json& v) { v["buttons"].push_back({{"id", "c"}, {"label", "C"}, {"action", "note"}, {"value", 20}}); }), invalid},
    {"NoteButtonHalf", with(instrumentBase, [](Json& v) { v["buttons"].push_back({{"id", "c"}, {"label", "C"}, {"action", "note"}, {"value", 60.5}}); }), invalid},
    {"NoteButtonOnRace", with(racingBase, [](Json& v) { v["buttons"].push_back({{"id", "c"}, {"label", "C"}, {"action", "note"}, {"value", 60}}); }), invalid},
    {"PlayButtonWithValue", with(instrumentBase, [](Json& v) { v["buttons"].push_back({{"id", "p"}, {"label", "Play"}, {"action", "play"}, {"value", 1}}); }), invalid},
    {"Label80", with(instrumentBase, [](Json& v) { v["controls"].push_back({{"id", "g"}, {"label", std::string(80, 'x')}, {"parameter", "gain"}}); }), ""},
    {"Label81", with(instrumentBase, [](Json& v) { v["controls"].push_back({{"id", "g"}, {"label", std::string(81, 'x')}, {"parameter", "gain"}}); }), invalid},
    {"Label80BytesOfUTF8", with(instrumentBase, [](Json& v) { std::string s; for (int i = 0; i < 40; ++i) s += "\u00e9"; v["controls"].push_back({{"id", "g"}, {"label", s}, {"parameter", "gain"}}); }), ""},
    {"Label82BytesOfUTF8", with(instrumentBase, [](Json& v) { std::string s; for (int i = 0; i < 41; ++i) s += "\u00e9"; v["controls"].push_back({{"id", "g"}, {"label", s}, {"parameter", "gain"}}); }), invalid},
    {"LabelOfSpaces", with(instrumentBase, [](Json& v) { v["controls"].push_back({{"id", "g"}, {"label", "   "}, {"parameter", "gain"}}); }), invalid},
    {"LabelWithTab", with(instrumentBase, [](Json& v) { v["controls"].push_back({{"id", "g"}, {"label", "a\tb"}, {"parameter", "gain"}}); }), invalid},
    {"LabelTrailingSpace", with(instrumentBase, [](Json& v) { v["controls"].push_back({{"id", "g"}, {"label", "Gain "}, {"parameter", "gain"}}); }), ""},
    {"UpperCaseId", with(instrumentBase, [](Json& v) { v["controls"].push_back({{"id", "Engine"}, {"label", "G"}, {"parameter", "gain"}}); }), invalid},
    {"LongId", with(instrumentBase, [](Json& v) { v["controls"].push_back({{"id", std::string(41, 'a')}, {"label", "G"}, {"parameter", "gain"}}); }), invalid},
    {"LonePlayerWithoutOpponent", with(racingBase, [](Json& v) { v["parameters"].push_back({{"id", "opponents"}, {"value", 0}}); }), invalid},
    {"TwoPlayersWithoutOpponent", with(racingBase, [](Json& v) { v["parameters"] = Json::array({{{"id", "opponents"}, {"value", 0}}, {{"id", "players"}, {"value", 2}}}); }), ""},
    {"SevenRacers", with(racingBase, [](Json& v) { v["parameters"] = Json::array({{{"id", "opponents"}, {"value", 4}}, {{"id", "players"}, {"value", 2}}}); }), ""},
    {"HalfAnOpponent", with(racingBase, [](Json& v) { v["parameters"].push_back({{"id", "opponents"}, {"value", 1.5}}); }), invalid},
    {"EffectOnRace", with(racingBase, [](Json& v) { v["effects"].push_back({{"kind", "reverb"}, {"mix", 1}, {"amount", 0}, {"character", 0.5}}); }), invalid},
    {"NoteOnRace", with(racingBase, [](Json& v) { v["sequence"] = notes(1, 0, 1); }), invalid},
    {"PadsOnRace", with(racingBase, [](Json& v) { v["preset"] = "Pads"; }), invalid},
    {"BpmControlOnRace", with(racingBase, [](Json& v) { v["controls"].push_back({{"id", "t"}, {"label", "T"}, {"parameter", "bpm"}}); }), invalid},
    {"CanyonOnInstrument", with(instrumentBase, [](Json& v) { v["preset"] = "canyon"; }), invalid},
    {"EchoEffect", with(instrumentBase, [](Json& v) { v["effects"].push_back({{"kind", "echo"}, {"mix", 1}, {"amount", 0}, {"character", 0.5}}); }), invalid},
    {"MixAboveOne", with(instrumentBase, [](Json& v) { v["effects"].push_back({{"kind", "reverb"}, {"mix", 1.01}, {"amount", 0}, {"character", 0.5}}); }), invalid},
    {"HalfOctave", with(instrumentBase, [](Json& v) { v["parameters"].push_back({{"id", "octave"}, {"value", 3.5}}); }), invalid},
    {"NoteEndsInTheHour", with(instrumentBase, [](Json& v) { v["parameters"].push_back({{"id", "bpm"}, {"value", 60}}); v["sequence"] = notes(1, 3599, 1); }), ""},
    {"NoteEndsAfterTheHour", with(instrumentBase, [](Json& v) { v["parameters"].push_back({{"id", "bpm"}, {"value", 60}}); v["sequence"] = notes(1, 3599, 1.5); }), invalid},
    {"NoteEndsAfterBeat4096", with(instrumentBase, [](Json& v) { v["sequence"] = notes(1, 4090, 7); }), invalid},
    {"DurationTooShort", with(instrumentBase, [](Json& v) { v["sequence"] = notes(1, 0, 0.009); }), invalid},
    {"Duration64", with(instrumentBase, [](Json& v) { v["sequence"] = notes(1, 0, 64); }), ""},
    {"Duration64AndAHalf", with(instrumentBase, [](Json& v) { v["sequence"] = notes(1, 0, 64.5); }), invalid},
    {"VelocityZero", with(instrumentBase, [](Json& v) { v["sequence"] = notes(1, 0, 1); v["sequence"][0]["velocity"] = 0; }), invalid},
    {"Polyphony24", with(instrumentBase, [](Json& v) { v["sequence"] = notes(24, 0, 1); }), ""},
    {"Polyphony25", with(instrumentBase, [](Json& v) { v["sequence"] = notes(25, 0, 1); }), invalid},
    {"TwentyFifthAfterTheOthersEnd", with(instrumentBase, [](Json& v) { v["sequence"] = notes(24, 0, 1); v["sequence"].push_back(notes(1, 1, 1)[0]); }), ""},
    {"BindingOutcome", with(racingBase, [](Json& v) { v["behavior"] = behavior({variable("result", -1, 1)}); v["bindings"].push_back({{"variable", "result"}, {"parameter", "outcome"}}); }), ""},
    {"BindingWiderThanGain", with(instrumentBase, [](Json& v) { v["behavior"] = behavior({variable("level", 0, 2)}); v["bindings"].push_back({{"variable", "level"}, {"parameter", "gain"}}); }), invalid},
    {"BindingWithinGain", with(instrumentBase, [](Json& v) { v["behavior"] = behavior({variable("level", 0, 1)}); v["bindings"].push_back({{"variable", "level"}, {"parameter", "gain"}}); }), ""},
    {"BindingToMissingVariable", with(instrumentBase, [](Json& v) { v["behavior"] = behavior({variable("level", 0, 1)}); v["bindings"].push_back({{"variable", "other"}, {"parameter", "gain"}}); }), unknown},
    {"BindingWithoutBehavior", with(instrumentBase, [](Json& v) { v["bindings"].push_back({{"variable", "level"}, {"parameter", "gain"}}); }), invalid},
    {"TwoBindingsOneParameter", with(instrumentBase, [](Json& v) { v["behavior"] = behavior({variable("level", 0, 1), variable("other", 0, 1)}); v["bindings"] = Json::array({{{"variable", "level"}, {"parameter", "gain"}}, {{"variable", "other"}, {"parameter", "gain"}}}); }), invalid},
    {"TwoBindingsOneVariable", with(instrumentBase, [](Json& v) { v["behavior"] = behavior({variable("level", 0, 1)}); v["bindings"] = Json::array({{{"variable", "level"}, {"parameter", "gain"}}, {{"variable", "level"}, {"parameter", "space"}}}); }), ""},
    {"BindingDrivesOctave", with(instrumentBase, [](Json& v) { v["behavior"] = behavior({variable("level", 1, 7)}); v["bindings"].push_back({{"variable", "level"}, {"parameter", "octave"}}); }), invalid},
    {"BindingReadsReserved", with(instrumentBase, [](Json& v) { v["behavior"] = behavior({variable("engine_note", 0, 1)}); v["bindings"].push_back({{"variable", "engine_note"}, {"parameter", "gain"}}); }), invalid},
    {"ReservedVariableRead", with(racingBase, [](Json& v) { v["behavior"] = behavior({variable("engine_distance", 0, 10000)}); }), ""},
    {"ReservedVariableAsInput", with(racingBase, [](Json& v) { v["behavior"] = behavior({variable("engine_distance", 0, 10000, true)}); }), invalid},
    {"EventButtonWithoutProgramButton", with(instrumentBase, [](Json& v) { v["behavior"] = behavior({variable("level", 0, 1)}); v["buttons"].push_back({{"id", "boost"}, {"label", "Boost"}, {"action", "event"}, {"value", 0}}); }), invalid},
    {"EventButtonWithoutBehavior", with(instrumentBase, [](Json& v) { v["buttons"].push_back({{"id", "boost"}, {"label", "Boost"}, {"action", "event"}, {"value", 0}}); }), invalid},
    {"EventButtonWithProgramButton", with(instrumentBase, [](Json& v) { v["behavior"] = behavior({variable("level", 0, 1)}, Json::array(), Json::array({{{"id", "boost"}, {"label", "Boost"}}})); v["buttons"].push_back({{"id", "boost"}, {"label", "Boost"}, {"action", "event"}, {"value", 0}}); }), ""},
};

// GoogleTest finds this through the namespace of Case and prints the row's name in a failure;
// without it the report would show the raw bytes of the struct.
void PrintTo(const Case& value, std::ostream* out) { *out << value.name; }

// Needs no state of its own: each row brings its definition with it.
class NativeEngineDefinitions : public testing::TestWithParam<Case> {};

// The whole road a section takes: field check, decoding, validation.
std::string outcome(const Json& raw) {
  // Runs on the raw JSON before decoding, so a section with several faults reports its shape or
  // size first. For example, five effects give the budget message even if a later check would
  // refuse them as well.
  if (auto fields = ModuleNativeEngine::checkFields(raw); !fields) return fields.error().message.toStdString();
  // Reached just by sections of the right shape; the types of single values are settled here.
  const auto engine = decodeModuleNativeEngine(raw);
  if (!engine) return "decoding failed";
  // Ranges and cross-references need the decoded engine, so they come last. Passing all three
  // steps gives the empty string that the accepted rows expect.
  if (auto valid = engine->validate(); !valid) return valid.error().message.toStdString();
  return "";
}

// The definition is built here, once per row, and the first message it meets is compared with the
// row's, so a case refused for the wrong reason fails too.
TEST_P(NativeEngineDefinitions, MeetTheirChecks) { EXPECT_EQ(outcome(GetParam().definition()), GetParam().message); }

// The row's own name replaces the default number, so a single case can be picked out by name and
// keeps that name when rows are added above it.
INSTANTIATE_TEST_SUITE_P(Cases, NativeEngineDefinitions, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Looks up parameters that the definition doesn't list, then replaces the list and checks that the
// listed values reach the rally setup.
TEST(NativeEngineDefinition, ValuesComeFromTheListOrTheKindsTable) {
  auto instrument = decodeModuleNativeEngine(instrumentBase());
  auto racing = decodeModuleNativeEngine(racingBase());
  // Both results are dereferenced below, so a failed decode has to stop the test here.
  ASSERT_TRUE(instrument && racing);
  EXPECT_EQ(instrument->value("cutoff"), 0.7);
  // The same name gives 0.7 for the instrument and 0 for the race: an unlisted value depends on
  // the kind.
  EXPECT_EQ(racing->value("cutoff"), 0);
  EXPECT_EQ(racing->value("players"), 1);
  // Compared exactly, digit for digit, so a rounded default in the table would fail.
  EXPECT_EQ(racing->value("maximumSteeringAngle"), 24.637185190625402);
  // Two values are listed and the others are not, so the setup should differ from a default
  // RallySetup in mass and wheelbase alone.
  racing->parameters = {{"mass", 1200}, {"wheelbase", 4}};
  Rally::RallySetup expected;
  expected.mass = 1200;
  expected.wheelbase = 4;
  EXPECT_EQ(racing->rallySetup(), expected);
  // With an empty parameter list, nothing is laid over the defaults of the setup.
  EXPECT_EQ(decodeModuleNativeEngine(racingBase())->rallySetup(), Rally::RallySetup{});
}

// Takes the generated sound first and then the sound with listed values, so the two can be
// compared field by field.
TEST(NativeEngineDefinition, TheSoundIsTheGeneratorsWithTheListedValuesLaidOver) {
  auto engine = *decodeModuleNativeEngine(instrumentBase());
  // Kept from before the parameters are changed, as the reference for values that should stay the
  // generator's own.
  const auto generated = engine.soundParameters();
  ASSERT_TRUE(generated.design);
  EXPECT_TRUE(generated.design->effects.empty());  // the generator's chain is dropped
  EXPECT_EQ(generated.tuningCents, 0);
  EXPECT_EQ(generated.masterGain, 0.72);
  EXPECT_EQ(generated.brightness, 0.48);

  // Attack and tuning are listed and decay is not. Attack must become 2 and tuning -50 cents,
  // while decay must stay what the generator chose.
  engine.parameters = {{"attack", 2}, {"tuning", -50}};
  // Set on the engine directly, without validate(), which refuses "echo" in the table above. This
  // reaches the branch for a kind that isn't known, and the second pedal comes out as a reverb.
  engine.effects = {{"chorus", 0.5, 0.25, 1}, {"echo", 0.1, 0.2, 0.3}};
  const auto laid = engine.soundParameters();
  ASSERT_TRUE(laid.design);
  EXPECT_EQ(laid.design->synthesis.attack, 2);
  EXPECT_EQ(laid.design->synthesis.decay, generated.design->synthesis.decay);  // not the table's 0.3
  EXPECT_EQ(laid.tuningCents, -50);
  // Stops the test before the two effects are indexed.
  ASSERT_EQ(laid.design->effects.size(), 2);
  EXPECT_EQ(laid.design->effects[0].kind, SynthPedalKind::chorus);
  EXPECT_EQ(laid.design->effects[1].kind, SynthPedalKind::reverb);
  // The two pedals of one sound have different ids.
  EXPECT_NE(laid.design->effects[0].id, laid.design->effects[1].id);
  // Ids are made anew on each call, so two sounds from the same engine differ in them. Code that
  // compares sounds can't rely on the ids being equal.
  EXPECT_NE(laid.design->effects[0].id, engine.soundParameters().design->effects[0].id);
}

// Goes from JSON to engine and back, with notes and an effect added so that the nested lists make
// the trip as well.
TEST(NativeEngineDefinition, EncodingKeepsANullBehaviorAndDecodesEqual) {
  Json raw = instrumentBase();
  raw["sequence"] = notes(2, 0, 1);
  raw["effects"].push_back({{"kind", "chorus"}, {"mix", 0.5}, {"amount", 0.2}, {"character", 0.1}});
  const auto engine = decodeModuleNativeEngine(raw);
  ASSERT_TRUE(engine);
  const Json encoded = encodeJSON(*engine);
  // The key has to be there even though its value is null: the encoded form goes through the field
  // check again, and that refuses a section without it.
  ASSERT_TRUE(encoded.contains("behavior"));
  EXPECT_TRUE(encoded["behavior"].is_null());
  EXPECT_TRUE(ModuleNativeEngine::checkFields(encoded));
  // Equality of the decoded engines is what counts, not the text of the JSON, so key order and
  // number format are free to differ.
  EXPECT_EQ(decodeModuleNativeEngine(encoded), engine);
}

// Covers the gap between the field check and validation: the keys and counts are right, but a
// value has a type the decoder can't take.
TEST(NativeEngineDefinition, WrongValueTypesFailDecoding) {
  // The plus sign turns each lambda into a plain function pointer. Without it the three would have
  // three different types and couldn't share one list.
  for (auto change : {+[](Json& v) { v["seed"] = 1.5; }, +[](Json& v) { v["sequence"] = notes(1, 0, 1); v["sequence"][0]["note"] = 60.5; },
                      +[](Json& v) { v["kind"] = 3; }}) {
    Json raw = instrumentBase();
    change(raw);
    // Must pass, or the refusal below would come from the field check and the decoder would not be
    // tested.
    EXPECT_TRUE(ModuleNativeEngine::checkFields(raw));
    const auto decoded = decodeModuleNativeEngine(raw);
    ASSERT_FALSE(decoded) << raw.dump();
    // The recipe is refused with the decoder's own error, not the engine's budget text.
    const auto check = moduleNativeEngineSectionCheck();
    // The section check fails at decoding too, in step with the direct call above.
    EXPECT_FALSE(check.decodeFields(raw, 9));
    // This validate() returns the refusal itself, so a value means failure. That is the reverse of
    // the engine's own validate(), where a true result means it passed.
    const auto refused = check.validate(raw, 9, false);
    ASSERT_TRUE(refused) << raw.dump();
    // The text is compared with that of the direct decode, so the reason travels through the
    // section check unchanged.
    EXPECT_EQ(refused->message.toStdString(), decoded.error().message());
    EXPECT_NE(refused->message.toStdString(), invalid);
  }
}

TEST(NativeEngineLocalTest, SamplesPassAndAFaultingBehaviorIsNamed) {
  // The local check returns a failure or nothing, so false is the good result for both samples.
  for (const auto* kind : {"racing", "instrument"})
    EXPECT_FALSE(checkNativeEngineLocally(encodeJSON(nativeEngineSample(QString::fromLatin1(kind))))) << kind;
  Json faulting = instrumentBase();
  // The single rule fires on every engine tick and divides "level" by an operand whose value is 0.
  // It is well formed, so the fault appears when the rule is run.
  faulting["behavior"] = behavior({variable("level", 0, 1)},
                                  Json::array({{{"event", "engine:tick"}, {"lhs", {{"variable", ""}, {"value", 0}}},
                                                {"comparison", "always"}, {"rhs", {{"variable", ""}, {"value", 0}}},
                                                {"target", "level"}, {"operation", "divide"},
                                                {"operand", {{"variable", ""}, {"value", 0}}}}}));
  // Shows that the field check, decoding and validation all accept this program; the failure below
  // can come from the local run alone.
  ASSERT_EQ(outcome(faulting), "");
  const auto failure = checkNativeEngineLocally(faulting);
  ASSERT_TRUE(failure);
  // Just the start of the message is fixed, which says where the fault was found; the wording
  // after it may change.
  EXPECT_TRUE(failure->message.startsWith(u"Native behavior check: ")) << failure->message.toStdString();
}

// Puts the samples through the same recipe validation as other recipes, with the program checks
// and the engine checks both installed.
TEST(NativeEngineSamples, BothKindsPassTheRecipesAndTheEnginesChecks) {
  // Shared by all the recipes below, so the checks have to be installed before the loop.
  ModuleRecipeSectionChecks checks;
  installModuleProgramChecks(checks);
  installModuleEngineChecks(checks);
  for (const auto* kind : {"racing", "instrument"}) {
    const auto recipe = nativeEngineSampleRecipe(QString::fromLatin1(kind));
    // These two stop the test before the first component and its native section are read.
    ASSERT_EQ(recipe.components.size(), 1);
    ASSERT_TRUE(recipe.components[0].native);
    EXPECT_TRUE(ModuleNativeEngine::checkFields(*recipe.components[0].native)) << kind;
    const auto valid = validate(recipe, checks);
    // The error is read just when validation failed, because a passing result has no error to ask
    // for.
    EXPECT_TRUE(valid) << kind << ": " << (valid ? "" : valid.error().message.toStdString());
  }
  const auto instrument = nativeEngineSample(QStringLiteral("instrument"));
  EXPECT_EQ(instrument.value("cutoff"), 0.7);
  EXPECT_EQ(instrument.value("bpm"), 120);
  // The id and the label carry the same note number, 48, so a button can be traced to its note
  // from either.
  EXPECT_EQ(instrument.buttons.front().id, "note_48");
  EXPECT_EQ(instrument.buttons.front().label, "Note 48");
  const auto racing = nativeEngineSample(QStringLiteral("racing"));
  // The sample lists two players, where a race without that parameter has one.
  EXPECT_EQ(racing.value("players"), 2);
  EXPECT_EQ(racing.value("distance"), 2000);

  // Another kind keeps the instrument's sample with that kind, which no check lets run.
  const auto other = nativeEngineSampleRecipe(QStringLiteral("drum"));
  EXPECT_EQ(other.name, QStringLiteral("Orbital instrument"));
  // The unknown kind isn't caught while the sample is built, so the recipe's validation is what
  // refuses it.
  EXPECT_FALSE(validate(other, checks));
}

}  // namespace
}  // namespace Orvanta
