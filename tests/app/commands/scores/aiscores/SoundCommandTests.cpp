// The assistant's sound commands over a real designer, and sound patches.
#include <gtest/gtest.h>

#include "app/commands/scores/AISynthSoundCommand.h"
#include "app/commands/scores/AISynthSoundPatch.h"
#include "app/interfaces/synth/SynthesizerControlling.h"
#include "app/synth/sound-design/SynthInstrumentDesigner.h"
#include "app/synth/sound-design/SynthSoundDesignCoding.h"
#include "app/support/FakeDesignerHost.h"

namespace {

using namespace Orvanta;

using SoundCommandHost = OrvantaTest::FakeDesignerHost;

// Runs commands against a real designer whose surroundings are a fake host. The tests read the
// effect back from the host: its sound, its visualizer and its count of applied changes. The host
// is declared before the designer, so it is destroyed after it and the designer's pointer stays
// valid for the designer's whole life. Each test gets a fresh pair.
struct SoundCommandTest : ::testing::Test {
  SoundCommandHost host;
  SynthInstrumentDesigner designer;
  SoundCommandTest() { designer.setHost(&host); }

  // Folds both outcomes into one string. A refusal is marked with "error: " in front of its
  // message, so a reply and a refusal with the same words cannot be confused.
  std::string run(const char* command, const AIJSONValue& arguments = AIJSONValue::object()) {
    const auto reply = handleSoundCommand(&designer, QString::fromUtf8(command), arguments);
    return (reply ? *reply : "error: " + message(reply.error())).toStdString();
  }
  // Takes the arguments as JSON source. A string literal picks this overload over the one above,
  // so it is parsed into an object and not turned into a JSON string.
  std::string run(const char* command, const char* arguments) { return run(command, AIJSONValue::parse(arguments)); }
};

// The shared reply of the commands that change the sound: generate, edit, configure, compare and
// undo.
const std::string updated =
    "Sound updated locally. Read synthesizer state or inspect_sound to inspect it; microphone capture was not started.";

TEST_F(SoundCommandTest, TheChecksComeInTheirOrderAndARefusalChangesNothing) {
  // Reads the bare text of the error; going through message, as run does, is what adds prefixes to
  // some kinds.
  EXPECT_EQ(handleSoundCommand(nullptr, "fly", {}).error().text, "Synth unavailable");
  designer.setHost(nullptr);
  EXPECT_EQ(run("fly"), "error: Synth unavailable") << "before the word is looked at";
  designer.setHost(&host);

  // The lock covers changes to the sound. Showing the sound, listing the controls and switching
  // the visualizer still work while it is on.
  host.studioLocked = true;
  EXPECT_EQ(run("configure_visualizer", R"({"mode": "off", "expression": "ribbons"})"),
            "Generated sound visualizer: off, expression: ribbons. Sound and playback preserved.");
  EXPECT_EQ(run("inspect_sound").front(), '{');
  EXPECT_TRUE(run("sound_controls").ends_with("or paths."));
  // The lock is checked before the command word and its arguments: "fly" is not called unknown
  // here, and edit_sound does not complain about its missing patch.
  for (const char* command : {"generate_sound", "edit_sound", "fly"}) {
    EXPECT_EQ(run(command), "error: Finish recording or importing before editing the sound") << command;
  }
  host.studioLocked = false;
  EXPECT_EQ(run("fly"), "error: Invalid app action: Unknown sound command");
  EXPECT_EQ(run("undo_sound"), "error: Invalid app action: No sound change to undo");
  EXPECT_EQ(run("compare_sound"), "error: Invalid app action: No alternate sound to compare");
  EXPECT_EQ(run("inspect_sound", R"({"x": 1})"), "error: Invalid app action: Unsupported field: x");
  // The count covers the whole test, including the visualizer change that succeeded, since that
  // does not apply a sound.
  EXPECT_EQ(host.applies, 0);
}

TEST_F(SoundCommandTest, GenerationReadsItsFieldsStrictlyInOrder) {
  // Of two unknown fields the alphabetically first is named, whatever their order in the text.
  // Seeds stop at 2147483647, so 2147483648 is refused although it would fit 32 unsigned bits. A
  // number written as text and a boolean are not converted. Family names must match in case, which
  // is why "keys" fails. character outside 0...1 gets a text shared with seed and movement, while
  // roughness and attack_character have their own.
  const struct {
    const char* arguments;
    const char* answer;
  } cases[] = {
      {R"({"zeta": 1, "alpha": 2})", "Unsupported field: alpha"},
      {R"({"family": "keys"})", "Unknown sound family"},
      {R"({"family": 3})", "Expected string: family"},
      {R"({"seed": 2147483648})", "Expected nonnegative 32-bit integer: seed"},
      {R"({"seed": -1})", "Expected nonnegative 32-bit integer: seed"},
      {R"({"seed": 1.5})", "Expected nonnegative 32-bit integer: seed"},
      {R"({"seed": "5"})", "Expected finite number: seed"},
      {R"({"movement": true})", "Expected finite number: movement"},
      {R"({"character": 1.2})", "Seed must be nonnegative; character and movement must be 0...1"},
      {R"({"roughness": 1.2})", "roughness must be 0...1"},
      {R"({"attack_character": "x"})", "attack_character must be finite numeric data"},
      {R"({"randomize_effects": 1})", "randomize_effects must be boolean"},
      // attack_character is read before family.
      {R"({"attack_character": 2, "family": "nope"})", "attack_character must be 0...1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(run("generate_sound", c.arguments), std::string("error: Invalid app action: ") + c.answer)
        << c.arguments;
  }
  EXPECT_EQ(designer.family, "Unrestricted") << "a refusal stores no choice";
  EXPECT_EQ(host.applies, 0);

  // Uses the largest seed that is accepted, one below the refused value in the table.
  EXPECT_EQ(run("generate_sound", R"({"family": "Poly & Leads", "seed": 2147483647, "randomize_effects": true})"),
            updated);
  EXPECT_EQ(designer.family, "Poly & Leads");
  // The accepted seed is kept as the designer's choice and also recorded in the design that
  // reached the host.
  EXPECT_EQ(designer.seed(), 2147483647U);
  EXPECT_EQ(host.rememberedRandomize, true);
  ASSERT_TRUE(host.sound.design);
  EXPECT_EQ(host.sound.design->seed, 2147483647U);
  // One generation leaves one step to undo, and the refused calls before it left none.
  EXPECT_EQ(designer.undoList().size(), 1U);

  // Without a seed the stored one is cut to 31 bits, then generation moves on.
  designer.setSeed(0xFFFFFFFF00000005ULL);
  EXPECT_EQ(run("generate_sound"), updated);
  // The low 31 bits of 0xFFFFFFFF00000005 are 5.
  EXPECT_EQ(host.sound.design->seed, 5U);
}

TEST_F(SoundCommandTest, TheVisualizerAndTheHelpTextFollowTheService) {
  // Without arguments the command changes nothing and reports the current settings, here the
  // host's initial ones.
  EXPECT_EQ(run("configure_visualizer"),
            "Generated sound visualizer: terrain, expression: soundDriven. Sound and playback preserved.");
  // Mode names must match exactly; the capital letter alone makes this one unknown.
  EXPECT_EQ(run("configure_visualizer", R"({"mode": "Terrain"})"),
            "error: Invalid app action: Unknown visualizer mode or expression; read sound_controls");
  EXPECT_EQ(run("configure_visualizer", R"({"expression": 1})"), "error: Invalid app action: Expected string: expression");
  EXPECT_EQ(run("configure_visualizer", R"({"mode": "off", "expression": "ribbons"})"),
            "Generated sound visualizer: off, expression: ribbons. Sound and playback preserved.");
  EXPECT_EQ(host.visualizer, SynthGeneratedVisualizer::off);
  EXPECT_EQ(host.applies, 0) << "the sound is not touched";

  // The help text is split by line because its lines are checked by position. The count is
  // asserted first so that the indexing below stays in range.
  const QStringList lines = QString::fromStdString(run("sound_controls")).split('\n');
  ASSERT_EQ(lines.size(), 10);
  EXPECT_TRUE(lines[0].startsWith("generate_sound {family?,seed?,character?,movement?,attack_character?,roughness?,"
                                  "randomize_effects?:boolean}. Families: Unrestricted, Keys, Plucks, Bass, Pads, "
                                  "Poly & Leads, Acoustic, Atmospheres, Soundscapes. Soundscapes"));
  // This line is written from the live settings: it repeats the off and ribbons chosen a few lines
  // up, so it has to be built on each call.
  EXPECT_TRUE(lines[1].endsWith("Current: off, ribbons.")) << lines[1].toStdString();
  // Lists each effect kind with the labels of its two controls, from analogDelay through to
  // reverb.
  EXPECT_TRUE(lines[6].startsWith("analogDelay: Time / Feedback; tapeEcho: Time / Feedback; classicPhaser: Rate / Depth"));
  EXPECT_TRUE(lines[6].endsWith("bitcrusher: Bit depth / Downsample; reverb: Decay / Damping"));
  EXPECT_TRUE(lines[7].contains("source LFO 1, LFO 2, Envelope, Velocity, Pressure, Mod wheel, Key tracking; target "
                                "Cutoff, FM, Sample blend, Pitch, Amplitude."));
  EXPECT_EQ(run("sound_controls", R"({"verbose": true})"), "error: Invalid app action: Unsupported field: verbose");
}

TEST_F(SoundCommandTest, InspectShowsTheLiveChainAndEditsMergeIntoItWithUndo) {
  SynthPedalSettings live;
  live.kind = SynthPedalKind::chorus;
  live.id = QUuid::createUuid();
  // The effects come from the host's running chain, while host.sound has no design yet. Inspecting
  // must therefore combine a default design with the live effects.
  host.liveChain = std::vector{live};
  const std::string inspected = run("inspect_sound");
  const auto object = AIJSONValue::parse(inspected);
  // Parsing the reply and writing it again with sorted keys must give the same bytes, which holds
  // only if the reply was sorted in the first place.
  EXPECT_EQ(KestrelwoodCore::writeJSON(object, {KestrelwoodCore::JSONKeyOrder::sorted}).value(), inspected)
      << "keys sorted at every level";
  ASSERT_EQ(object["effects"].size(), 1U);
  EXPECT_EQ(object["effects"][0]["kind"], "chorus");
  EXPECT_EQ(object["version"], 1) << "without a design the default one";

  EXPECT_EQ(run("edit_sound", R"({"patch": {"synthesis": {"cutoff": 0.5}}})"), updated);
  ASSERT_TRUE(host.sound.design);
  // The expected design is a default one plus the live chain and the new cutoff. The edit thus
  // starts from what inspect_sound shows, and the chorus, with its id, becomes part of the stored
  // design.
  SynthSoundDesign expected;
  expected.effects = {live};
  expected.synthesis.cutoff = 0.5;
  EXPECT_EQ(*host.sound.design, expected) << "one value changed, the live chain kept";
  // The first design does not change which instrument the sound belongs to.
  EXPECT_EQ(host.sound.instrument, SynthInstrument::concertPiano);

  // A misspelled name is refused instead of being dropped, so an edit cannot report success while
  // doing nothing.
  EXPECT_EQ(run("edit_sound", R"({"patch": {"synthesis": {"cutof": 0.5}}})"),
            "error: Invalid app action: Unknown patch field cutof; inspect the current patch first");
  EXPECT_EQ(run("edit_sound", R"({"patch": {}, "extra": 1})"), "error: Invalid app action: Unsupported field: extra");
  // A missing patch is reported without the "Invalid app action: " prefix that the refusals above
  // carry.
  EXPECT_EQ(run("edit_sound"), "error: The app action requires 'patch'.");
  // The successful edit counts once; the three refusals add nothing.
  EXPECT_EQ(host.applies, 1);

  // Comparing swaps the current sound with the alternate. The first call brings back the state
  // before the edit, which had no design, and the second returns the edited one. Undo then goes
  // back to the state without a design.
  EXPECT_EQ(run("compare_sound"), updated);
  EXPECT_FALSE(host.sound.design);
  EXPECT_EQ(run("compare_sound"), updated);
  EXPECT_EQ(host.sound.design, expected);
  EXPECT_EQ(run("undo_sound"), updated);
  EXPECT_FALSE(host.sound.design);
}

TEST_F(SoundCommandTest, ConfigureTakesAWholeDesignAndIgnoresOtherFields) {
  // The design holds a sample so that the later case has an asset id to differ from.
  host.sound.design = SynthSoundDesign{};
  host.sound.design->sample.assetID = QUuid::createUuid();
  // Starts from the inspect_sound reply, which shows that its output is accepted as input once a
  // value is changed.
  AIJSONValue whole = AIJSONValue::parse(run("inspect_sound"));
  whole["synthesis"]["noise"] = 0.25;
  // The extra field is ignored here, whereas edit_sound refuses one.
  EXPECT_EQ(run("configure_sound", AIJSONValue{{"patch", whole}, {"anything", 1}}), updated);
  EXPECT_EQ(host.sound.design->synthesis.noise, 0.25);
  EXPECT_EQ(designer.undoList().size(), 1U);

  // A whole design is decoded as it stands and not merged into the current one, so a missing part
  // is an error and is not filled in from the live sound.
  AIJSONValue partial = whole;
  partial.erase("synthesis");
  EXPECT_EQ(run("configure_sound", AIJSONValue{{"patch", partial}}), "error: No value associated with key \"synthesis\".")
      << "the decoder's own text";
  // A different asset id is refused even though it is well formed, because a patch may not swap
  // the recorded sample.
  AIJSONValue otherAsset = whole;
  otherAsset["sample"]["assetID"] = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
  EXPECT_EQ(run("configure_sound", AIJSONValue{{"patch", otherAsset}}),
            "error: Invalid app action: Invalid patch or changed sample asset; import samples through the native editor");
  // A patch that is not an object gets the same answer as no patch.
  EXPECT_EQ(run("configure_sound", R"({"patch": 3})"), "error: The app action requires 'patch'.");
  EXPECT_EQ(host.applies, 1);
}

// A designer whose generation commits nothing.
struct RefusingDesigner final : SynthInstrumentDesigning {
  bool expandedFeaturesActive() const override { return false; }
  bool showsTracks() const override { return false; }
  // Does nothing, since the command is expected to go through generateFromChoices, whose result it
  // can report.
  void generateSound(std::int64_t) override {}
  // Claims a synthesizer, so that the reply tested below comes from the generation and not from
  // "Synth unavailable".
  bool hasSynthesizer() const override { return true; }
  // Fails with plain text, without one of the app's action errors, so the test can see how such a
  // text travels to the caller.
  std::expected<void, QString> generateFromChoices(std::optional<std::uint64_t>) override {
    return std::unexpected(QStringLiteral("Sound generation failed: the generated sound is not valid."));
  }
};

// The designer's text must arrive word for word, with no prefix and without the success reply.
TEST(SoundCommand, AGenerationThatCommitsNothingSaysSo) {
  RefusingDesigner designer;
  const auto reply = handleSoundCommand(&designer, "generate_sound", AIJSONValue::object());
  ASSERT_FALSE(reply);
  EXPECT_EQ(message(reply.error()), "Sound generation failed: the generated sound is not valid.");
}

// Patches against a design with a sample, an LFO without sync and no source.
struct SoundPatchTest : ::testing::Test {
  // Built once for each test by a lambda called on the spot, with a fresh random asset id. The
  // patches are applied to this design and leave it unchanged; a test that wants to build on a
  // result assigns it back.
  SynthSoundDesign design = [] {
    SynthSoundDesign d;
    d.sample.assetID = QUuid::createUuid();
    return d;
  }();
  // Gives the message, or "accepted" so that a patch which unexpectedly passes fails the
  // comparison readably.
  std::string refusal(const char* patch) {
    const auto result = soundDesignApplyingPatch(AIJSONValue::parse(patch), design, aiSoundPatchChangedAssetText);
    return result ? std::string("accepted") : message(result.error()).toStdString();
  }
  // For patches that should pass. A refusal is recorded with its text and a default design is
  // returned, so the test goes on without reading an error as a value.
  SynthSoundDesign applied(const AIJSONValue& patch) {
    auto result = soundDesignApplyingPatch(patch, design, aiSoundPatchChangedAssetText);
    EXPECT_TRUE(result) << (result ? "" : message(result.error()).toStdString());
    return result.value_or(SynthSoundDesign{});
  }
};

TEST_F(SoundPatchTest, RefusalsAtAnyDepth) {
  // Unknown names are caught at the top, inside lists and inside an effect's modulation. Five
  // effects and nine routes are each one over the limit. A null assetID does not clear the sample:
  // it counts as a changed asset, like another id. A cutoff of 2 has a known name and the right
  // type but is out of range, and gets that same text.
  const struct {
    const char* patch;
    const char* answer;
  } cases[] = {
      {"[]", "Invalid app action: Score event must be an object"},
      {R"({"lfo1": {"rate": 0.2, "wobble": 1}})", "Invalid app action: Unknown patch field wobble; inspect the current patch first"},
      {R"({"effects": [{"kind": "reverb", "wet": 1}]})", "Invalid app action: Unknown patch field wet; inspect the current patch first"},
      {R"({"effects": [{"kind": "reverb", "modulation": {"speed": 1}}]})", "Invalid app action: Unknown patch field speed; inspect the current patch first"},
      {R"({"routes": [{"amount": 1}]})", "Invalid app action: Unknown patch field amount; inspect the current patch first"},
      {R"({"routes": [3]})", "Invalid app action: Score event must be an object"},
      {R"({"effects": {}})", "Invalid app action: effects must be an array of at most 50,000 events"},
      {R"({"effects": [{}]})", "Invalid app action: Effect requires a valid kind"},
      {R"({"effects": [{"kind": "Reverb"}]})", "Invalid app action: Effect requires a valid kind"},
      {R"({"effects": [{"kind": 7}]})", "Invalid app action: kind must be text of at most 200 characters"},
      {R"({"effects": [{"kind":"reverb"},{"kind":"reverb"},{"kind":"reverb"},{"kind":"reverb"},{"kind":"reverb"}]})",
       "Invalid app action: At most four effects per instrument"},
      {R"({"routes": [{},{},{},{},{},{},{},{},{}]})", "Invalid app action: At most eight modulation routes"},
      {R"({"sample": {"assetID": null}})", "Invalid app action: Invalid patch or changed sample asset; use native sample import/record"},
      {R"({"sample": {"assetID": "0F0E8C55-0000-4000-8000-000000000000"}})", "Invalid app action: Invalid patch or changed sample asset; use native sample import/record"},
      {R"({"synthesis": {"cutoff": 2}})", "Invalid app action: Invalid patch or changed sample asset; use native sample import/record"},
  };
  for (const auto& c : cases) EXPECT_EQ(refusal(c.patch), c.answer) << c.patch;
  // A kind's 200 characters are what a reader sees: 101 flags are 202 code points.
  std::string flags;
  for (int i = 0; i < 101; ++i) flags += "\U0001F1EB\U0001F1F7";
  for (const auto& [kind, answer] :
       {std::pair{flags, "Invalid app action: Effect requires a valid kind"},
        std::pair{std::string(201, 'a'), "Invalid app action: kind must be text of at most 200 characters"}}) {
    // Built as a value and then written out, so the flags go through the same parsing as the other
    // patches. The size printed on failure is in bytes: 808 for the flags, at 8 bytes each, and
    // 201 for the letters.
    const AIJSONValue patch{{"effects", {{{"kind", kind}}}}};
    EXPECT_EQ(refusal(patch.dump().c_str()), answer) << kind.size();
  }
}

TEST_F(SoundPatchTest, ArraysReplaceWholeAndNullClearsWhatIsOptional) {
  SynthPedalSettings old;
  old.kind = SynthPedalKind::chorus;
  old.id = QUuid::createUuid();
  SynthPedalSettings older = old;
  older.id = QUuid::createUuid();
  // Two effects are in place so that a patch with one tells replacing apart from merging by
  // position or appending.
  design.effects = {old, older};
  const auto one = applied(AIJSONValue::parse(R"({"effects": [{"kind": "distortion"}]})"));
  ASSERT_EQ(one.effects.size(), 1U);
  const auto& effect = one.effects.front();
  EXPECT_EQ(effect.kind, SynthPedalKind::distortion);
  EXPECT_FALSE(effect.id.isNull());
  // The new effect gets an id of its own and does not inherit that of the effect it displaces.
  EXPECT_NE(effect.id, old.id);
  // An effect given only by kind is completed from defaults, not from the chorus that stood in its
  // place.
  EXPECT_EQ(std::tie(effect.mix, effect.amount, effect.character, effect.bypassed), std::tuple(0.35, 0.4, 0.4, false));
  EXPECT_FALSE(effect.modulation || effect.sidechainTrack || effect.extra);
  // An empty modulation object turns modulation on with default values, unlike a missing one,
  // which leaves it unset.
  const auto modulated = applied(AIJSONValue::parse(R"({"effects": [{"kind": "reverb", "modulation": {}}]})"));
  EXPECT_EQ(modulated.effects.at(0).modulation, (SynthEffectModulation{SynthModulationShape::sine, 0.3, 0, std::nullopt}));
  // An empty list removes the effects; leaving the field out would keep them.
  EXPECT_TRUE(applied(AIJSONValue::parse(R"({"effects": [], "routes": []})")).effects.empty());
  // Eight routes are the most allowed. An empty object is a complete route with defaults, such as
  // the depth of 0.2 checked below.
  const auto routed = applied(AIJSONValue::parse(R"({"routes": [{"target": "Pitch"},{},{},{},{},{},{},{}]})"));
  ASSERT_EQ(routed.routes.size(), 8U);
  EXPECT_EQ(routed.routes[0].target, SynthRouteTarget::pitch);
  EXPECT_EQ(routed.routes[1].depth, 0.2);

  // Each result is stored back as the design, so the null in the next patch has a value to clear.
  design = applied(AIJSONValue::parse(R"({"lfo1": {"beats": 2}})"));
  EXPECT_EQ(design.lfo1.beats, 2.0);
  design = applied(AIJSONValue::parse(R"({"lfo1": {"beats": null}})"));
  EXPECT_FALSE(design.lfo1.beats);

  // The source is encoded inside a whole design and then picked out by name, which gives the patch
  // the writer's own form.
  SynthProceduralSource procedural;
  procedural.partials = {{1, 0.3, 0, 0}, {2, 0.2, 0, 0}, {3, 0.1, 0, 0}};
  // A version 1 design has no source: the patch raises it too.
  design = applied(
      AIJSONValue{{"version", 4}, {"source", encodeJSON(SynthSoundDesign{.source = procedural})["source"]}});
  ASSERT_TRUE(design.source);
  // Names inside source are checked as well, now that the design has one to compare with.
  EXPECT_EQ(refusal(R"({"source": {"journey": {}}})"),
            "Invalid app action: Unknown patch field journey; inspect the current patch first");
  // The result is not stored, so the design still has its source when the next line compares
  // against it.
  EXPECT_FALSE(applied(AIJSONValue::parse(R"({"source": null})")).source);
  EXPECT_EQ(applied(AIJSONValue::object()), design) << "the empty patch decodes the design afresh";
}

TEST_F(SoundPatchTest, TheLimitIs32768BytesOfTheWritersCompactForm) {
  // The sample's name pads the merged design to the byte; the name's own
  // limit then refuses it, so only the size text tells the two apart.
  AIJSONValue merged = encodeJSON(design);
  // These optional values are unset in the design. They are written as null so that their names
  // and the word null are counted, as they are in the merged form whose size is measured.
  merged["lfo1"]["beats"] = nullptr;
  merged["lfo2"]["beats"] = nullptr;
  merged["source"] = nullptr;
  const auto base = soundPatchBytes(merged);
  ASSERT_TRUE(base);
  // Makes a patch whose merged form is total bytes long: the base size is subtracted and the rest
  // filled with letters of one byte each, which need no escaping.
  const auto padded = [&](std::size_t total) {
    AIJSONValue patch{{"sample", {{"name", std::string(total - base->size(), 'a')}}}};
    return refusal(patch.dump().c_str());
  };
  // Exactly 32,768 bytes pass the size check, and the overlong name is then refused with the
  // general text. One byte more is stopped by the size check itself.
  EXPECT_EQ(padded(32'768), "Invalid app action: Invalid patch or changed sample asset; use native sample import/record");
  EXPECT_EQ(padded(32'769), "Invalid app action: Sound patch exceeds 32 KiB");
  // The two quotation marks count: 32,766 letters make 32,768 bytes and fit, 32,767 make one too
  // many.
  EXPECT_TRUE(soundPatchBytes(AIJSONValue(std::string(32'766, 'b'))));
  EXPECT_FALSE(soundPatchBytes(AIJSONValue(std::string(32'767, 'b'))));
}

TEST(InstrumentSettings, ItsMembersInTheirOrder) {
  // The starting sound has a tuning of 12 cents and a design with a source, the generic flag, a
  // sample and an effect. Each case below can then show which of these it keeps and which it
  // drops.
  SynthParameters current{SynthInstrument::concertPiano, 12, 0.4, 0.3, 0.2, 0.1, 0.8, SynthSoundDesign{}};
  current.design->source = SynthProceduralSource{};
  current.design->synthesis.generic = true;
  current.design->sample.assetID = QUuid::createUuid();
  SynthPedalSettings chorus;
  chorus.kind = SynthPedalKind::chorus;
  current.design->effects = {chorus};
  const auto apply = [&](const char* spec, const SynthParameters& base) {
    return applyInstrumentSpec(AIJSONValue::parse(spec), base);
  };
  const auto refusal = [&](const char* spec, const SynthParameters& base) {
    const auto result = apply(spec, base);
    return result ? std::string("accepted") : message(result.error()).toStdString();
  };
  EXPECT_EQ(apply("{}", current), current);
  EXPECT_EQ(apply(R"({"gain": 0.5, "track": 2})", current), current) << "members read elsewhere";
  // drumKit is accepted but leaves the sound alone; the instrument stays concertPiano.
  EXPECT_EQ(apply(R"({"instrument": "drumKit"})", current), current);
  // The first two rows show the order of checks: with drumKit the 3 given for generate is refused
  // for the combination, and without it for not being an object. The seed limit is 2147483647, as
  // for the generate_sound command, but the refusal is worded differently.
  const struct {
    const char* spec;
    const char* answer;
  } refusals[] = {
      {R"({"instrument": "drumKit", "generate": 3})", "Use drum_style/drum_seed for drum kits, not melodic generation"},
      {R"({"generate": 3})", "Score event must be an object"},
      {R"({"generate": {"family": "keys"}})", "Unknown generation family"},
      {R"({"generate": {"seed": 2147483648}})", "seed must be an integer in 0...2147483647"},
      {R"({"generate": {"mood": 1}})", "Unsupported field: mood"},
      {R"({"instrument": "harpsichord"})", "Unknown instrument harpsichord"},
      {R"({"instrument": 5})", "instrument must be text of at most 200 characters"},
      {R"({"macros": {"tuning_cents": 100.5}})", "tuning_cents must be -100...100"},
      {R"({"macros": {"brightness": "x"}})", "brightness must be finite numeric data"},
      {R"({"patch": {"lfo9": {}}})", "Unknown patch field lfo9; inspect the current patch first"},
  };
  for (const auto& r : refusals) EXPECT_EQ(refusal(r.spec, current), std::string("Invalid app action: ") + r.answer) << r.spec;
  // The length counts what a reader sees: 101 flags are 202 code points.
  QString flags;
  // Each flag takes four UTF-16 units, so the size printed on failure is 404, far above 200, yet
  // the name is read and the answer is that the instrument is unknown.
  for (int i = 0; i < 101; ++i) flags += QStringLiteral("\U0001F1EB\U0001F1F7");
  for (const auto& [name, answer] : std::vector<std::pair<QString, QString>>{
           {flags, QStringLiteral("Unknown instrument ") + flags},
           {QString(201, u'a'), QStringLiteral("instrument must be text of at most 200 characters")}}) {
    AIJSONValue spec = AIJSONValue::object();
    spec["instrument"] = name.toStdString();
    const auto result = applyInstrumentSpec(spec, current);
    ASSERT_FALSE(result);
    EXPECT_EQ(message(result.error()), QStringLiteral("Invalid app action: ") + answer) << name.size();
  }
  // The generation family counts alike.
  for (const auto& [family, answer] : std::vector<std::pair<QString, QString>>{
           {flags, QStringLiteral("Unknown generation family")},
           {QString(201, u'a'), QStringLiteral("family must be text of at most 200 characters")}}) {
    const AIJSONValue spec{{"generate", {{"family", family.toStdString()}}}};
    const auto result = applyInstrumentSpec(spec, current);
    ASSERT_FALSE(result);
    EXPECT_EQ(message(result.error()), QStringLiteral("Invalid app action: ") + answer) << family.size();
  }

  // An empty generate object is a full request. Tuning and sample come through from the current
  // sound.
  const auto generated = apply(R"({"generate": {}})", current);
  ASSERT_TRUE(generated && generated->design);
  EXPECT_EQ(generated->tuningCents, 12);
  EXPECT_EQ(generated->design->sample, current.design->sample) << "a recorded sample survives generation";
  // Spells out the defaults behind the empty object. The two results can be equal only because
  // generation gives the same sound for the same seed and choices.
  EXPECT_EQ(*generated, *apply(R"({"generate": {"family": "Unrestricted", "seed": 1, "character": 0.5, "movement": 0.55}})",
                               current));
  // generate takes effect before instrument, so the chosen instrument lands on the new sound.
  // Compare the next case, where instrument alone removes the source.
  const auto marimba = apply(R"({"generate": {}, "instrument": "marimba"})", current);
  EXPECT_EQ(marimba->instrument, SynthInstrument::marimba);
  EXPECT_EQ(marimba->design->source, generated->design->source) << "the generated source stays";

  const auto vibraphone = apply(R"({"instrument": "vibraphone"})", current);
  EXPECT_EQ(vibraphone->instrument, SynthInstrument::vibraphone);
  // Choosing an instrument by itself drops the procedural source and the generic flag, so that the
  // design no longer replaces the instrument named; the effects are kept.
  EXPECT_FALSE(vibraphone->design->source);
  EXPECT_FALSE(vibraphone->design->synthesis.generic);
  EXPECT_EQ(vibraphone->design->effects, current.design->effects);

  // -100 is the lowest tuning allowed. gain is also accepted among the macros.
  EXPECT_EQ(apply(R"({"macros": {"tuning_cents": -100, "gain": 1}})", current)->tuningCents, -100);
  // Macros that are not named take the current value as their default, and that value goes through
  // the same range check. A brightness of 1.5 already in the sound therefore makes even an empty
  // macros object fail.
  SynthParameters bright = current;
  bright.brightness = 1.5;
  EXPECT_EQ(refusal(R"({"macros": {}})", bright), "Invalid app action: brightness must be 0...1") << "the default is checked";
}

}  // namespace
