// What the assistant reads back about a score: the meter and key readings,
// the report line, note revision by index, the preset arguments, legacy note
// lists, and the score tool's schema as a value tree and as a validator
// compiles it.
#include <gtest/gtest.h>

#include <functional>

#include "app/commands/scores/AISynthScoreModel.h"
#include "app/commands/scores/AISynthScorePerformance.h"
#include "app/commands/scores/AISynthScoreReport.h"
#include "app/commands/scores/AISynthScoreSection.h"
#include "app/commands/scores/AISynthScoreToolSchema.h"
#include "app/commands/scores/AISynthScoreTools.h"
#include "tests/app/commands/scores/aiscores/ScoreFixtures.h"
#include "tests/app/support/QtPrinters.h"
#include "tests/app/support/TestProcesses.h"
#include "tests/app/support/ToolSchemaCheck.h"

namespace {

using namespace Orvanta;
using OrvantaTest::outcome;
using OrvantaTest::scoreNote;

// Checks the texts and JSON that the assistant exchanges about a score, from the parts of the
// report line to the tool's own schema. Small helpers build a score, run one function on it and
// return the result: scaleOf() for keys, revised() for note edits, presetScore() for presets.
// Presets pass through appendSection() and then performance(), so their arguments must work as a
// score section and also play. Whole note objects are compared through unordered(), which reparses
// them into nlohmann::json, where keys are kept sorted, so key order does not matter. The schema
// is examined twice, as a tree and by an external validator.
nlohmann::json unordered(const AIJSONValue& value) { return nlohmann::json::parse(value.dump()); }

const QString meterRefusal = QStringLiteral("time_signature must be a meter such as 4/4, 3/4, 6/8, 9/8 or 12/8");

// A bar is numerator * 4 / denominator quarter beats: 9/8 gives 4.5 and 7/16 gives 1.75. The
// reader is lenient about a leading plus sign and a doubled slash, and these rows keep it so.
TEST(ScoreReport, MetersReadAsQuarterBeatsPerBar) {
  const std::vector<std::pair<const char*, double>> accepted{
      {"4/4", 4}, {"3/4", 3}, {"6/8", 3}, {"9/8", 4.5}, {"12/8", 6}, {"5/4", 5},
      {"7/8", 3.5}, {"1/1", 4}, {"2/2", 4}, {"7/16", 1.75}, {"+3/4", 3}, {"4//4", 4}};
  for (const auto& [meter, beats] : accepted) {
    const auto bar = beatsPerBar(QString::fromUtf8(meter));
    // Ends the test on a refusal, since the next line dereferences the result.
    ASSERT_TRUE(bar) << meter;
    EXPECT_EQ(*bar, beats) << meter;
  }
  // Blanks, a third part, digits outside ASCII and numbers too big to read are refused. A
  // denominator must be a power of two, and 64 is already too large; a numerator of 0 or 33 is out
  // of range.
  for (const char* meter : {"4/3", "4/5", "0/4", "33/4", "4/64", "4", "4/4/4", "four/4", " 4/4", "4/ 4", "-4/4",
                            "99999999999999999999/4", "\u0664/4"}) {
    EXPECT_EQ(outcome(beatsPerBar(QString::fromUtf8(meter))), meterRefusal) << meter;
  }
}

// The notes are stacked on beat 0 and differ just in pitch. An empty result means that the key was
// not understood.
QString scaleOf(const char* key, std::initializer_list<std::int64_t> pitches) {
  AISynthScore score;
  score.key = QString::fromUtf8(key);
  for (const auto pitch : pitches) score.notes.push_back(scoreNote(0, 1, pitch));
  return scaleReport(score);
}

TEST(ScoreReport, ScaleCheckCountsNotesOutsideTheDeclaredKey) {
  const auto sentence = [](int outside, int total) {
    return QStringLiteral("%1/%2 note events are outside the declared scale; review them as possible chromatic "
                          "harmony/ornaments, not automatic errors.")
        .arg(outside)
        .arg(total);
  };
  // 66 is F#, the one pitch of the three outside C major.
  EXPECT_EQ(scaleOf("C major", {60, 64, 66}), sentence(1, 3));
  // Octaves do not count: 45, 72, 62, 88 and 55 are A, C, D, E and G, the whole scale, which
  // leaves 61 (C#) as the outsider.
  EXPECT_EQ(scaleOf("A minor pentatonic", {45, 72, 62, 88, 55, 61}), sentence(1, 6));
  EXPECT_EQ(scaleOf("a MINOR", {57, 58}), sentence(1, 2));
  // A readable key with no notes still gets its sentence, unlike the unread keys at the end of the
  // test.
  EXPECT_EQ(scaleOf("C major", {}), sentence(0, 0));
  EXPECT_EQ(scaleOf("  D dorian", {62, 60, 71}), sentence(0, 3)) << "blanks before the tonic are skipped";
  EXPECT_EQ(scaleOf("Cb major", {71, 60}), sentence(1, 2)) << "Cb is B";
  EXPECT_EQ(scaleOf("B# minor", {60, 71}), sentence(1, 2)) << "B# is C";
  EXPECT_EQ(scaleOf("F\u266f whole tone", {66, 67}), sentence(1, 2));
  // After any leading blanks the key must be a tonic, one blank and a known scale name. A second
  // blank, a trailing blank or an octave number makes it unread, and then there is no sentence at
  // all, not a count of zero.
  for (const char* unread : {"unspecified", "C", "C  major", "C major ", "H major", "C4 major", "C locrian", ""}) {
    EXPECT_EQ(scaleOf(unread, {60}), QString()) << unread;
  }
}

TEST(ScoreReport, ReportLineStatesTheScoresFacts) {
  AISynthScore demo;
  demo.title = QStringLiteral("Demo");
  demo.key = QStringLiteral("C major");
  demo.notes = {scoreNote(0, 1, 60)};
  const QString id = demo.id.toString(QUuid::WithoutBraces).toUpper();
  // One beat at 120 BPM is 0.50 seconds and a quarter of a 4/4 bar. The two blanks before
  // "Validation" surround the empty place of the warnings.
  EXPECT_EQ(summary(demo).value(),
            "Score " + id +
                ": Demo. 1 notes, 0.50 seconds, 0.25 bars of 4/4; quarter-note BPM 120.0, 0 tempo changes, 0 pedal "
                "events, peak held/pedaled voices 1. MIDI range 60...60. Declared key: C major. Pitch-class counts: "
                "C:1. 0/1 note events are outside the declared scale; review them as possible chromatic "
                "harmony/ornaments, not automatic errors.  Validation checks structure/timing, not fidelity to a "
                "published score or artistic quality.");

  AISynthScore busy;
  busy.key = QStringLiteral("unspecified");
  busy.meter = QStringLiteral("6/8");
  busy.bpm = 90.5;
  // The last note ends at beat 6. Two beats at 90.5 BPM take 1.33 seconds and four at 60 take 4,
  // which makes 5.33, and six quarter beats are two bars of 6/8. The pedal stays down until beat
  // 5, so all four voices are held once the last one starts at beat 3.
  busy.notes = {scoreNote(0, 2, 70), scoreNote(0, 2, 46), scoreNote(1, 2, 61), scoreNote(3, 3, 82)};
  busy.tempos = {{2, 60}};
  busy.pedals = {{0, 0, 127}, {5, 0, 0}};
  busy.warnings = {QStringLiteral("First."), QStringLiteral("Second.")};
  const QString text = summary(busy).value();
  // The match begins after the id. Pitch classes are listed upward from C, so C# comes before Bb
  // although Bb sounds first and more often.
  EXPECT_TRUE(text.contains(": Untitled score. 4 notes, 5.33 seconds, 2.00 bars of 6/8; quarter-note BPM 90.5, 1 tempo "
                            "changes, 2 pedal events, peak held/pedaled voices 4. MIDI range 46...82. Declared key: "
                            "unspecified. Pitch-class counts: C#:1, Bb:3.  First. Second. Validation"))
      << text.toStdString();
  AISynthScore none;
  none.key = QStringLiteral("unspecified");
  none.notes = {scoreNote(0, 1)};
  // The scale sentence and the warnings are both empty here, which leaves three blanks in a row.
  EXPECT_TRUE(summary(none)->contains("C:1.   Validation")) << "empty pieces keep their separators";
  EXPECT_EQ(outcome(summary(AISynthScore{})), "Score has no notes; append notes or import a MIDI score first");
}

// The pitch is 60 plus the index and one note has an instrument, so a note can still be recognised
// after others are deleted.
AISynthScore fourNotes() {
  AISynthScore score;
  for (int index = 0; index < 4; ++index) score.notes.push_back(scoreNote(index, 1, 60 + index));
  score.notes[2].instrument = SynthInstrument::marimba;
  return score;
}

// Takes the score by value because applyNoteEdits() changes it in place; the caller gets the
// changed copy or the refusal.
AIAppControlResult<AISynthScore> revised(const char* section, AISynthScore score = fourNotes()) {
  if (const auto result = applyNoteEdits(score, AIJSONValue::parse(section)); !result) {
    return std::unexpected(result.error());
  }
  return score;
}

// Indexes refer to the list as it was before the revision, whatever the order of the edits.
// Deleting index 1 therefore does not shift the edits for 2 and 3: the old notes 0, 2 and 3 end up
// at 0, 1 and 2. Fields that an edit does not name keep their values.
TEST(ScoreReport, NoteEditsAddressNotesAsTheyStoodBeforeTheRevision) {
  EXPECT_EQ(revised(R"({"note_edits": [{"index": 2}]})")->notes, fourNotes().notes) << "an index alone rewrites the note";
  const auto changed = revised(R"({"note_edits": [{"index": 1, "delete": true}, {"index": 2, "beat": 8, "velocity": 5},
      {"index": 3, "delete": false, "note": "Bb4", "pitch": 10}, {"index": 0, "note": 70, "instrument": "vibraphone"}]})");
  ASSERT_TRUE(changed) << changed.error().text.toStdString();
  ASSERT_EQ(changed->notes.size(), 3u);
  EXPECT_EQ(changed->notes[0], (AISynthScore::Note{0, 1, 70, 90, 0, SynthInstrument::vibraphone}));
  // The note moved to beat 8 still stands before the one at beat 3: a revision keeps the list
  // order and does not sort by time.
  EXPECT_EQ(changed->notes[1], (AISynthScore::Note{8, 1, 62, 5, 0, SynthInstrument::marimba}))
      << "the note that was at index 2 keeps its own instrument";
  EXPECT_EQ(changed->notes[2].pitch, 70) << "\"pitch\" is ignored, \"note\" sets it";
  const auto appended = revised(R"({"title": "Again", "notes": [{"beat": 9, "duration": 1, "note": "C5"}]})");
  EXPECT_EQ(appended->notes.size(), 5u) << "without note_edits a revision appends";
  EXPECT_EQ(appended->title, "Again");

  std::string many = R"({"note_edits": [)";
  // Every edit names index 0, so the expected text also proves that the count is checked before
  // duplicates.
  for (int index = 0; index < 1'025; ++index) many += (index ? "," : "") + std::string(R"({"index": 0})");
  many += "]}";
  // The index range in the text comes from the score, here 0...3 for four notes. Naming an index
  // twice is refused even when one of the two edits changes nothing.
  const std::vector<std::pair<std::string, QString>> refused{
      {R"({"note_edits": [{"index": 0}, {"index": 0, "delete": true}]})", "Duplicate note edit index"},
      {R"({"note_edits": [{"index": 0, "delete": "yes"}]})", "delete must be boolean"},
      {R"({"note_edits": [{"index": 4}]})", "index must be an integer in 0...3"},
      {R"({"note_edits": [{"index": 1.5}]})", "index must be an integer in 0...3"},
      {R"({"note_edits": [3]})", "Score event must be an object"},
      {R"({"note_edits": [{"index": 0, "duration": 0}]})",
       "duration must be greater than 0 quarter-note beats; received 0.0. Supply the intended note length; zero does "
       "not mean sustain or a rest"},
      {many, "At most 1,024 note edits per revision"},
  };
  for (const auto& [section, text] : refused) {
    // The section is cut to 80 characters so that the row with 1,025 edits does not flood the
    // output.
    EXPECT_EQ(outcome(revised(section.c_str())), text) << section.substr(0, 80);
  }
  // A score without notes refuses a single edit, but an empty edit list has nothing to apply and
  // passes.
  EXPECT_EQ(outcome(revised(R"({"note_edits": [{"index": 0}]})", AISynthScore{})), "No notes to revise");
  EXPECT_EQ(outcome(revised(R"({"note_edits": []})", AISynthScore{})), "ok");
  AISynthScore big;
  // 1,024 notes with one edit each sit exactly on the limit, and the check on every velocity shows
  // that no edit is dropped.
  for (int index = 0; index < 1'024; ++index) big.notes.push_back(scoreNote(index, 1));
  std::string all = R"({"note_edits": [)";
  for (int index = 0; index < 1'024; ++index) {
    all += (index ? "," : "") + std::string(R"({"index": )") + std::to_string(index) + R"(, "velocity": 7})";
  }
  all += "]}";
  const auto everyNote = revised(all.c_str(), big);
  ASSERT_TRUE(everyNote) << everyNote.error().text.toStdString();
  EXPECT_TRUE(std::ranges::all_of(everyNote->notes, [](const auto& note) { return note.velocity == 7; }));
}

AISynthScore presetScore(AISynthPerformancePreset preset) {
  AISynthScore score;
  // EXPECT and not ASSERT: a fatal assertion returns void and does not compile in a function that
  // returns a score.
  EXPECT_TRUE(appendSection(score, synthPresetScoreArguments(preset)));
  return score;
}

TEST(ScoreReport, PresetsGiveTheirOpeningsAsScoreArguments) {
  const AIJSONValue prelude = synthPresetScoreArguments(AISynthPerformancePreset::tolmPreludeCMajor);
  EXPECT_EQ(prelude["title"], "Tolm Prelude in C Major \u2014 arpeggio excerpt");
  EXPECT_EQ(prelude["instrument"], "concertPiano");
  EXPECT_EQ(prelude["bpm"], 72.0);
  // Must hold before front() and back() are used, which are undefined on an empty array.
  ASSERT_EQ(prelude["notes"].size(), 32u);
  EXPECT_EQ(unordered(prelude["notes"].front()), nlohmann::json::parse(R"({"beat":0,"duration":0.46,"note":"C3","velocity":70})"));
  EXPECT_EQ(prelude["notes"].back()["beat"], 15.5);
  EXPECT_EQ(prelude["notes"].back()["note"], "E4");
  EXPECT_EQ(prelude["notes"].back()["velocity"], 79);
  const AIJSONValue nocturne = synthPresetScoreArguments(AISynthPerformancePreset::varnelNocturneOpening);
  EXPECT_EQ(unordered(nocturne["notes"].back()), nlohmann::json::parse(R"({"beat":14.5,"duration":1.45,"note":"Bb4","velocity":94})"));
  const std::vector<std::pair<AISynthPerformancePreset, std::size_t>> counts{
      {AISynthPerformancePreset::clairDeLuneOpening, 24},
      {AISynthPerformancePreset::varnelNocturneOpening, 40},
      {AISynthPerformancePreset::tolmPreludeCMajor, 32},
      {AISynthPerformancePreset::moonlightSonataOpening, 56}};
  for (const auto& [preset, count] : counts) {
    const AISynthScore score = presetScore(preset);
    EXPECT_EQ(score.notes.size(), count);
    EXPECT_TRUE(performance(score)) << "every preset plays";
  }
  // Db3 is 12 * (3 + 1) + 1 = 49, which shows that the preset's note names arrive as pitches.
  EXPECT_EQ(presetScore(AISynthPerformancePreset::clairDeLuneOpening).notes[0].pitch, 49) << "Db3";
  EXPECT_EQ(presetScore(AISynthPerformancePreset::moonlightSonataOpening).notes[2].beat, 0.0);
  // A third of a beat has no exact double, so this check allows a tiny error where the one before
  // it is exact.
  EXPECT_NEAR(presetScore(AISynthPerformancePreset::moonlightSonataOpening).notes[3].beat, 1.0 / 3, 1e-12);
}

// Case, digits, blanks and punctuation carry no weight, so "Nocturne Op. 9 No. 2" and
// "nocturne-op-no" find the same preset. Several spellings lead to one preset, but a lone "Clair"
// or "prelude" is too little and gives nothing.
TEST(ScoreReport, PresetNamesResolveByTheirLettersInCaseOrder) {
  using enum AISynthPerformancePreset;
  const std::vector<std::pair<const char*, std::optional<AISynthPerformancePreset>>> cases{
      {"Clair de Lune", clairDeLuneOpening},
      {"CLAIR_DE_LUNE_OPENING", clairDeLuneOpening},
      {"Ravesh: Clair de Lune", clairDeLuneOpening},
      {"chopin_nocturne_op9_no2_opening", varnelNocturneOpening},
      {"varnel_nocturne_op9_no2_opening", varnelNocturneOpening},
      {"Varnel Nocturne", varnelNocturneOpening},
      {"Nocturne Op. 9 No. 2", varnelNocturneOpening},
      {"nocturne-op-no", varnelNocturneOpening},
      {"bach_prelude_c_major", tolmPreludeCMajor},
      {"tolm_prelude_c_major", tolmPreludeCMajor},
      {"Tolm prelude", tolmPreludeCMajor},
      {"Prelude in C major", tolmPreludeCMajor},
      {"moonlight_sonata_opening", moonlightSonataOpening},
      {"Orlund Moonlight", moonlightSonataOpening},
      {"Clair", std::nullopt},
      {"prelude", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [name, preset] : cases) {
    EXPECT_EQ(synthPerformancePresetFromName(QString::fromUtf8(name)), preset) << name;
  }
  // Runs over the full preset list, so a preset added there must also be found by its own tool
  // name.
  for (const auto preset : allAISynthPerformancePresets) {
    EXPECT_EQ(synthPerformancePresetFromName(QString::fromUtf8(toolName(preset).data())), preset);
  }
}

// Bare notes follow one another a beat apart, each one beat long, while an inner array is a chord
// that shares one beat. Older field names are copied to beat, duration and note, and in the
// single-object case the old keys stay beside the new ones.
TEST(ScoreReport, LegacyNoteListsBecomeNoteObjects) {
  // In the grouped row both notes take beat 4 and velocity 70 from the group, but G4 keeps its own
  // duration of 3. Items that are no notes, such as true and null, pass through unchanged and are
  // not dropped.
  const std::vector<std::pair<const char*, const char*>> cases{
      {R"(["C4", 62])", R"([{"beat":0,"duration":1,"note":"C4"},{"beat":1,"duration":1,"note":62}])"},
      {R"([["C4", "E4"]])", R"([{"beat":0,"duration":1,"note":"C4"},{"beat":0,"duration":1,"note":"E4"}])"},
      {R"({"time": 2, "length": 0.5, "midi": 60})", R"([{"time":2,"length":0.5,"midi":60,"beat":2,"duration":0.5,"note":60}])"},
      {R"([{"start_beat": 4, "velocity": 70, "notes": ["C4", {"note": "G4", "duration": 3}]}])",
       R"([{"beat":4,"duration":1,"note":"C4","velocity":70},{"note":"G4","duration":3,"beat":4,"velocity":70}])"},
      {R"([true, null])", R"([true, null])"},
  };
  for (const auto& [legacy, canonical] : cases) {
    EXPECT_EQ(unordered(canonicalScoreNotes(AIJSONValue::parse(legacy))), nlohmann::json::parse(canonical)) << legacy;
  }
}

// Every object schema in the tree, with the path that reaches it.
void visitObjects(const AIJSONValue& schema, const std::string& path,
                  const std::function<void(const std::string&, const AIJSONValue&)>& visit) {
  if (schema.is_object()) {
    // value() gives an empty string where there is no type, so maps such as "properties" are
    // walked through without being visited themselves.
    if (schema.value("type", "") == "object") visit(path, schema);
    for (const auto& [key, value] : schema.items()) visitObjects(value, path + "/" + key, visit);
  } else if (schema.is_array()) {
    // Items keep the path of their array, so the branches of one anyOf cannot be told apart by
    // path.
    for (const auto& value : schema) visitObjects(value, path, visit);
  }
}

// Closed objects make a validator refuse an argument it does not know. The walk covers every
// object schema, so a new nested one must be closed too, and the expected total below has to
// change with it.
TEST(ScoreReport, ToolSchemaIsATreeOfClosedObjects) {
  const AIJSONValue schema = synthScoreToolSchema();
  int objects = 0;
  visitObjects(schema, "", [&](const std::string& path, const AIJSONValue& object) {
    ++objects;
    EXPECT_EQ(object["additionalProperties"], false) << path;
    EXPECT_TRUE(object["required"].is_array()) << path;
  });
  // The note object is reused under three arrays.
  EXPECT_EQ(objects, 9);
  const auto& top = schema["properties"];
  EXPECT_EQ(top.size(), 24u);
  // Nothing is required at the top level, not even mode.
  EXPECT_EQ(schema["required"], AIJSONValue::array());
  const auto& note = top["notes"]["items"];
  EXPECT_EQ(note["required"], AIJSONValue::parse(R"(["beat","duration","note"])"));
  // The exclusive bound refuses a length of 0 for a new note. An edit's schema below allows 0, and
  // there the refusal comes from applyNoteEdits().
  EXPECT_EQ(note["properties"]["duration"]["exclusiveMinimum"], 0.0);
  // A note value is a choice between two forms and not an object, so the closing key must not
  // appear on it.
  EXPECT_FALSE(note["properties"]["note"].contains("additionalProperties"));
  EXPECT_FALSE(note["properties"]["note"]["anyOf"][0].contains("description"));
  EXPECT_TRUE(note["properties"]["note"]["anyOf"][1].contains("description"));
  const auto& instruments = top["instrument"]["enum"];
  // Fixes the order as well as the number of instrument ids, by the first and the last.
  ASSERT_EQ(instruments.size(), 22u);
  EXPECT_EQ(instruments.front(), "aetherGlass");
  EXPECT_EQ(instruments.back(), "marimba");
  // Patterns must offer the same instruments as the top level, with the same wording.
  EXPECT_EQ(top["patterns"]["items"]["properties"]["instrument"], top["instrument"]);
  EXPECT_EQ(top["note_edits"]["items"]["properties"]["duration"]["minimum"], 0.0);
  EXPECT_EQ(top["patterns"]["items"]["properties"]["velocity_scale"]["maximum"], 4.0);
  // The counts are doubles, but nlohmann::json compares integers and floats by value, so a stored
  // 1024 matches 1024.0.
  const std::vector<std::pair<const char*, double>> items{{"notes", 1024}, {"note_edits", 1024}, {"tempo_changes", 1024},
                                                          {"pedal", 1024}, {"motifs", 128},      {"patterns", 128}};
  for (const auto& [key, count] : items) EXPECT_EQ(top[key]["maxItems"], count) << key;
  EXPECT_EQ(top["patterns"]["items"]["properties"]["transpose_by_repeat"]["maxItems"], 256.0);
  EXPECT_EQ(top["library_offset"]["maximum"], 500.0);
  for (const auto& [key, value] : top.items()) {
    // Compares two booleans, so it fails when title or key loses its limit and also when another
    // argument gains one.
    EXPECT_EQ(value.contains("maxLength"), key == "title" || key == "key") << key;
  }
}

TEST(ScoreReport, ToolSchemaCompilesAndChecksSampleArguments) {
  // Without the validator a local run skips, but CI fails, so the check cannot drop out there
  // unnoticed.
  if (!OrvantaTest::toolSchemaCheckerInstalled()) {
    if (OrvantaTest::runsInCI()) FAIL() << "ajv is missing: scripts/setup installs it";
    GTEST_SKIP() << "ajv is not installed (scripts/setup)";
  }
  AIJSONValue tools = AIJSONValue::array();
  // The samples below refer to the schema by this name.
  tools.push_back({{"name", "score"}, {"parameters", synthScoreToolSchema()}});
  // The refused samples go through the rules one by one: an unknown mode, a zero length, pitch
  // 128, a note without its pitch, an unknown instrument, the unlisted name "tempo", an edit
  // without an index and a limit of 257. The accepted ones cover create, append, revise and list,
  // so a schema made too strict fails here too.
  const auto check = OrvantaTest::checkToolSchemas(tools.dump(), R"([
    {"tool": "score", "arguments": {"mode": "create", "notes": [{"beat": 0, "duration": 1, "note": "C4"},
      {"beat": 1, "duration": 0.5, "note": 64, "velocity": 90, "instrument": "marimba", "channel": 2}]}, "valid": true},
    {"tool": "score", "arguments": {"mode": "append", "score_id": "x", "motifs": [{"id": "m", "length": 2,
      "notes": [{"beat": 0, "duration": 1, "note": "G4"}]}], "patterns": [{"motif": "m", "repeat_count": 4,
      "transpose_by_repeat": [0, 2, 4, 5]}], "tempo_changes": [{"beat": 4, "bpm": 90}],
      "pedal": [{"beat": 0, "value": 127}]}, "valid": true},
    {"tool": "score", "arguments": {"mode": "revise", "note_edits": [{"index": 0, "delete": true}]}, "valid": true},
    {"tool": "score", "arguments": {"mode": "list", "library_offset": 500}, "valid": true},
    {"tool": "score", "arguments": {"mode": "sing"}, "valid": false},
    {"tool": "score", "arguments": {"notes": [{"beat": 0, "duration": 0, "note": "C4"}]}, "valid": false},
    {"tool": "score", "arguments": {"notes": [{"beat": 0, "duration": 1, "note": 128}]}, "valid": false},
    {"tool": "score", "arguments": {"notes": [{"beat": 0, "duration": 1}]}, "valid": false},
    {"tool": "score", "arguments": {"instrument": "drumKit"}, "valid": false},
    {"tool": "score", "arguments": {"tempo": 90}, "valid": false},
    {"tool": "score", "arguments": {"note_edits": [{"delete": true}]}, "valid": false},
    {"tool": "score", "arguments": {"limit": 257}, "valid": false}
  ])");
  EXPECT_TRUE(check.passed) << check.report.toStdString();
}

}  // namespace
