// The score's limits in their checking order, its tempo map and end, the
// note readers of the score tools, note names, and the JSON form.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "app/commands/control/AIControlArguments.h"
#include "app/commands/scores/AISynthScoreModel.h"
#include "tests/app/commands/scores/aiscores/ScoreFixtures.h"
#include "tests/app/support/QtPrinters.h"

namespace {

using namespace Orvanta;
using OrvantaTest::outcome;
using OrvantaTest::scoreNote;

// Pins down the score model mostly through tables of input and expected text: validate() on
// altered scores, the tempo map and end beat, note names, the readers that turn tool JSON into
// notes, and the JSON round trip. outcome() folds a result into "ok" or its error text, so one
// column can state success or refusal. Texts are compared word for word, so rewording a refusal
// means changing the strings here as well. In the JSON test two layers meet: decoding refuses
// malformed fields, while a readable value that is out of range, such as velocity 0, is left to
// validate().
const QString limitsText =
    QStringLiteral("Score limits: BPM 10...600, 50,000 notes, 10,000 tempo changes, 50,000 pedal events");
const QString meterText = QStringLiteral("time_signature must be a meter such as 4/4, 3/4, 6/8, 9/8 or 12/8");
// One text answers for notes, tempo changes and pedals alike, so a row shows that an event is
// refused but not which field did it.
const QString eventText =
    QStringLiteral("Invalid score event: check finite nonnegative beats, positive durations, pitches, channels and tempo");
const QString hourText = QStringLiteral("Score exceeds the one-hour performance limit");

struct ValidationCase {
  const char* name;
  // Edits a newly built score in place, so a row states just its departure from the defaults.
  std::function<void(AISynthScore&)> change;
  QString expected;
};

// validate() reports the first stage that fails, so a score with several faults gets the earliest
// text. The limits are inclusive: 600 BPM, 50,000 notes, 10,000 tempo changes and exactly 3,600
// seconds pass.
TEST(ScoreValidation, ChecksLimitsThenMeterThenEventsThenTheHour) {
  const double inf = std::numeric_limits<double>::infinity();
  // A note must end later than it starts in double arithmetic. 1e17 + 1 rounds back to 1e17, so
  // that note is refused, while the smallest subnormal added to beat 0 still gives a larger number
  // and passes. Negative zero compares equal to zero and so counts as nonnegative.
  const std::vector<ValidationCase> cases{
      {"new score", [](AISynthScore&) {}, "ok"},
      {"bpm 600", [](AISynthScore& s) { s.bpm = 600; }, "ok"},
      {"bpm 600.5", [](AISynthScore& s) { s.bpm = 600.5; }, limitsText},
      {"bpm 9.99", [](AISynthScore& s) { s.bpm = 9.99; }, limitsText},
      {"bpm nan", [](AISynthScore& s) { s.bpm = std::nan(""); }, limitsText},
      {"length -0", [](AISynthScore& s) { s.lengthBeats = -0.0; }, "ok"},
      {"length -1", [](AISynthScore& s) { s.lengthBeats = -1; }, limitsText},
      {"50,000 notes", [](AISynthScore& s) { s.notes.assign(50'000, scoreNote(0, 1)); }, "ok"},
      {"50,001 notes", [](AISynthScore& s) { s.notes.assign(50'001, scoreNote(0, 1)); }, limitsText},
      {"10,000 tempos", [](AISynthScore& s) { s.tempos.assign(10'000, {0, 120}); }, "ok"},
      {"10,001 tempos", [](AISynthScore& s) { s.tempos.assign(10'001, {0, 120}); }, limitsText},
      {"50,001 pedals", [](AISynthScore& s) { s.pedals.assign(50'001, {0, 0, 0}); }, limitsText},
      {"meter 6/8", [](AISynthScore& s) { s.meter = "6/8"; }, "ok"},
      {"meter 32/32", [](AISynthScore& s) { s.meter = "32/32"; }, "ok"},
      {"meter 4/5", [](AISynthScore& s) { s.meter = "4/5"; }, meterText},
      {"meter 0/4", [](AISynthScore& s) { s.meter = "0/4"; }, meterText},
      {"meter 33/4", [](AISynthScore& s) { s.meter = "33/4"; }, meterText},
      {"meter with blanks", [](AISynthScore& s) { s.meter = "4 / 4"; }, meterText},
      {"meter before a bad note",
       [](AISynthScore& s) {
         // Both the meter and the note's beat are bad; the expected meter text proves which stage
         // runs first.
         s.meter = "4/5";
         s.notes = {scoreNote(-1, 1)};
       },
       meterText},
      {"beat -0", [](AISynthScore& s) { s.notes = {scoreNote(-0.0, 1)}; }, "ok"},
      {"beat -1", [](AISynthScore& s) { s.notes = {scoreNote(-1, 1)}; }, eventText},
      {"infinite duration", [=](AISynthScore& s) { s.notes = {scoreNote(0, inf)}; }, eventText},
      {"duration lost beside its beat", [](AISynthScore& s) { s.notes = {scoreNote(1e17, 1)}; }, eventText},
      {"smallest subnormal duration",
       [](AISynthScore& s) { s.notes = {scoreNote(0, std::numeric_limits<double>::denorm_min())}; }, "ok"},
      {"pitch 128", [](AISynthScore& s) { s.notes = {scoreNote(0, 1, 128)}; }, eventText},
      {"pitch -1", [](AISynthScore& s) { s.notes = {scoreNote(0, 1, -1)}; }, eventText},
      {"velocity 0", [](AISynthScore& s) { s.notes = {scoreNote(0, 1, 60, 0, 0)}; }, eventText},
      {"velocity 128", [](AISynthScore& s) { s.notes = {scoreNote(0, 1, 60, 0, 128)}; }, eventText},
      {"channel 16", [](AISynthScore& s) { s.notes = {scoreNote(0, 1, 60, 16)}; }, eventText},
      {"tempo bpm 5", [](AISynthScore& s) { s.tempos = {{1, 5}}; }, eventText},
      {"pedal value 128", [](AISynthScore& s) { s.pedals = {{0, 0, 128}}; }, eventText},
      {"an hour at 120", [](AISynthScore& s) { s.lengthBeats = 7200; }, "ok"},
      {"past the hour", [](AISynthScore& s) { s.lengthBeats = 7200.5; }, hourText},
      {"an hour with a change to 240",
       [](AISynthScore& s) {
         // 3,600 beats at 120 BPM take 1,800 seconds and the other 7,200 at 240 take 1,800 more,
         // exactly an hour. At 120 throughout, the same length would take 5,400 seconds, so the
         // hour is measured through the tempo map.
         s.lengthBeats = 10800;
         s.tempos = {{3600, 240}};
       },
       "ok"},
  };
  for (const auto& testCase : cases) {
    // A new score per row keeps one row's change out of the next.
    AISynthScore score;
    testCase.change(score);
    EXPECT_EQ(outcome(validate(score)), testCase.expected) << testCase.name;
  }
}

// Seconds add up step by step over the tempo map: the beats inside a step times 60 over its BPM.
TEST(ScoreTiming, TempoMapStepsAndEnd) {
  AISynthScore score;
  EXPECT_DOUBLE_EQ(secondsAtBeat(score, 4), 2.0);
  score.tempos = {{2, 60}};
  // Two beats at 120 give 1 second, and the third beat at 60 gives another.
  EXPECT_DOUBLE_EQ(secondsAtBeat(score, 3), 2.0);
  // A change at beat 0 sets the opening tempo; the later of two at one beat holds.
  score.tempos = {{0, 60}, {4, 30}, {4, 240}};
  // Three changes leave two steps, 60 from beat 0 and 240 from beat 4, because the 30 is replaced
  // before it covers any time.
  ASSERT_EQ(tempoMap(score).size(), 2u);
  EXPECT_DOUBLE_EQ(secondsAtBeat(score, 4), 4.0);
  // The first four beats take 4 seconds at 60 BPM, the next four take 1 second at 240.
  EXPECT_DOUBLE_EQ(secondsAtBeat(score, 8), 5.0);
  // The change at beat 0 replaces the opening tempo in the map alone; the score's own field keeps
  // its value.
  EXPECT_EQ(score.bpm, 120);

  AISynthScore ends;
  ends.lengthBeats = 2;
  ends.notes = {scoreNote(1, 3)};
  // The note ends at 1 + 3 = 4, past the stated length of 2, so the length extends a score but
  // does not cut it off.
  EXPECT_EQ(endBeat(ends), 4);
  ends.pedals = {{6, 0, 0}};
  ends.tempos = {{5, 90}};
  // A pedal event at beat 6 moves the end even though the last note stopped at 4.
  EXPECT_EQ(endBeat(ends), 6);
  // A bar is counted in quarter notes whatever the meter's denominator: 6 * 4 / 8 = 3.
  EXPECT_EQ(beatsPerBar("6/8").value(), 3);
  EXPECT_EQ(beatsPerBar("12/8").value(), 6);
  EXPECT_EQ(beatsPerBar("4/4").value(), 4);
}

// The number is 12 * (octave + 1) plus the letter's step and the accidental, and the range applies
// to that sum. B#-2 is -1 + 1 = 0 and passes, although its octave lies below the range; Cb-1 gives
// -1 and G#9 gives 128, so both are refused. The letter may be lower case, but a capital B is not
// read as a flat. Blanks around a name are dropped, a blank inside it is not, and the octave may
// have a sign and leading zeros.
TEST(ScoreNoteNames, LettersAccidentalsAndOctaves) {
  const std::vector<std::pair<const char*, std::optional<int>>> cases{
      {"C4", 60},     {"c4", 60},         {" C4 ", 60},         {"A4", 69},        {"Bb3", 58},
      {"B#3", 60},    {"B#-2", 0},        {"C-1", 0},           {"G9", 127},       {"C\u266F4", 61},
      {"D\u266D4", 61}, {"G#9", std::nullopt}, {"Cb-1", std::nullopt}, {"60", std::nullopt}, {"H4", std::nullopt},
      {"C", std::nullopt}, {"C 4", std::nullopt}, {"C10b", std::nullopt}, {"", std::nullopt}, {"CB4", std::nullopt},
      {"C0004", 60},  {"C+0004", 60},     {"Db-0001", 1},       {"C0011", std::nullopt},
      {"C99999999999", std::nullopt},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(midiNoteNumber(QString::fromUtf8(name)), expected) << name;

  // A number written as a string is neither a MIDI integer nor a note name, so "60" is refused
  // although 60 is accepted.
  const std::vector<std::pair<const char*, QString>> arguments{
      {R"({"note": 60})", "60"},
      {R"({"note": "G9"})", "127"},
      {R"({"note": 128})", "'note' must be between 0 and 127"},
      {R"({"note": -1})", "'note' must be between 0 and 127"},
      {R"({"note": "60"})", "'note' must be a MIDI integer 0...127 or a note name such as C4"},
      {R"({"note": true})", "'note' must be a MIDI integer 0...127 or a note name such as C4"},
      {R"({})", "note"},
  };
  for (const auto& [json, expected] : arguments) {
    const auto result = midiNoteArgument("note", AIJSONValue::parse(json));
    // For an absent argument the text is just the argument's name; the kind checked after the loop
    // is what marks it as missing.
    EXPECT_EQ(result ? QString::number(*result) : result.error().text, expected) << json;
  }
  EXPECT_EQ(midiNoteArgument("note", AIJSONValue::parse(R"({})")).error().kind, AIAppControlError::Kind::missing);
}

// The offset is added to the event's beat before the sign is checked: -4.5 with offset 4 is
// refused as -0.5, and beat 0 with offset 4 becomes 4.0. Left-out fields give velocity 88, channel
// 0 and no instrument; the fixture's scoreNote() defaults to velocity 90 instead, so the two are
// not interchangeable.
TEST(ScoreNoteEvent, ReadsNotesWithTheirExactRefusals) {
  const auto show = [](const AIAppControlResult<AISynthScore::Note>& note) {
    if (!note) return note.error().text;
    // The instrument brings its own leading blank, so the text of a note without one ends right
    // after the channel.
    return QStringLiteral("%1 %2 %3 v%4 c%5%6")
        .arg(assistantNumberText(note->beat), assistantNumberText(note->duration))
        .arg(note->pitch)
        .arg(note->velocity)
        .arg(note->channel)
        .arg(note->instrument ? QStringLiteral(" ") + rawValueString(*note->instrument) : QString());
  };
  // The large beat repeats the rule that a note must have an end of its own: 1e16 + 0.001 rounds
  // back to 1e16. A duration of 0 gets a longer text of its own, because it has to say what zero
  // does not mean.
  const std::vector<std::tuple<const char*, double, QString>> cases{
      {R"({"note": "C4", "beat": 1, "duration": 0.5})", 0, "1.0 0.5 60 v88 c0"},
      {R"({"note": 64, "beat": 0, "duration": 2, "velocity": 100, "channel": 3, "instrument": "marimba"})", 4,
       "4.0 2.0 64 v100 c3 marimba"},
      {R"({"note": "H2", "beat": 0, "duration": 1})", 0, "note must be finite numeric data"},
      {R"({"note": 60.5, "beat": 0, "duration": 1})", 0, "note must be an integer in 0...127"},
      {R"({"pitch": 60, "beat": 0, "duration": 1})", 0, "Missing score field 'note'"},
      {R"({"note": 60, "duration": 1})", 0, "Missing score field 'beat'"},
      {R"({"note": 60, "beat": "1", "duration": 1})", 0, "beat must be finite numeric data"},
      {R"({"note": 60, "beat": 0, "duration": 1, "channel": 16})", 0, "channel must be an integer in 0...15"},
      {R"({"note": 60, "beat": 0, "duration": 1, "velocity": 0})", 0, "velocity must be an integer in 1...127"},
      {R"({"note": 60, "beat": -4.5, "duration": 1})", 4, "beat must be nonnegative; received -0.5"},
      {R"({"note": 60, "beat": 0, "duration": 0})", 0,
       "duration must be greater than 0 quarter-note beats; received 0.0. Supply the intended note length; zero does "
       "not mean sustain or a rest"},
      {R"({"note": 60, "beat": 1e16, "duration": 0.001})", 0, "duration is outside representable timing precision"},
      {R"({"note": 60, "beat": 0, "duration": 1, "instrument": "piano"})", 0,
       "Unknown instrument 'piano'; use an instrument ID from the tool schema"},
      {R"({"note": 60, "beat": 0, "duration": 1, "instrument": 5})", 0,
       "instrument must be text of at most 200 characters"},
      {R"([60])", 0, "Score event must be an object"},
  };
  for (const auto& [json, offset, expected] : cases) {
    EXPECT_EQ(show(scoreNoteEvent(AIJSONValue::parse(json), offset)), expected) << json;
  }
  // An instrument's length counts what a reader sees: 101 flags are 202
  // code points but 101 characters.
  QString flags;
  // A flag takes four UTF-16 units, so size() is 404 here. A limit counted in units or code points
  // would answer with the length text instead of the unknown-instrument one.
  for (int i = 0; i < 101; ++i) flags += QStringLiteral("\U0001F1EB\U0001F1F7");
  // One letter past the limit; the first 200 sit exactly on it and get as far as the instrument
  // lookup.
  const QString letters(201, QLatin1Char('a'));
  for (const auto& [instrument, expected] :
       std::vector<std::pair<QString, QString>>{
           {flags, QStringLiteral("Unknown instrument '%1'; use an instrument ID from the tool schema").arg(flags)},
           {letters.left(200), QStringLiteral("Unknown instrument '%1'; use an instrument ID from the tool schema")
                                   .arg(letters.left(200))},
           {letters, QStringLiteral("instrument must be text of at most 200 characters")}}) {
    AIJSONValue event = AIJSONValue::parse(R"({"note": 60, "beat": 0, "duration": 1})");
    // The name is set on a parsed event, not pasted into the JSON text, so the long strings need
    // no quoting.
    event["instrument"] = instrument.toStdString();
    EXPECT_EQ(show(scoreNoteEvent(event, 0)), expected) << instrument.size();
  }
  // An absent array reads as an empty one, while a value of another type is refused.
  EXPECT_TRUE(scoreEventArray(AIJSONValue::parse("{}"), "notes").value().empty());
  EXPECT_EQ(scoreEventArray(AIJSONValue::parse(R"({"notes": "x"})"), "notes").error().text,
            "notes must be an array of at most 50,000 events");
}

TEST(ScoreJSON, RoundTripsAndRefusesWhatItCannotRead) {
  AISynthScore score;
  score.title = "Étude";
  score.notes = {scoreNote(0, 1), scoreNote(1, 0.5, 64, 2, 100)};
  score.notes[1].instrument = SynthInstrument::vibraphone;
  score.tempos = {{2, 90}};
  score.pedals = {{0, 0, 127}};
  score.warnings = {"imported"};
  // Optional fields that are unset are left out of the JSON, not written as null.
  const AIJSONValue plain = encodeJSON(score);
  EXPECT_FALSE(plain.contains("parentLibraryID"));
  EXPECT_FALSE(plain.contains("sound"));
  EXPECT_FALSE(plain["notes"][0].contains("instrument"));
  EXPECT_EQ(plain["id"].get<std::string>(), score.id.toString(QUuid::WithoutBraces).toUpper().toStdString());
  // Going through dump and parse tests the written text itself, including the accented title, and
  // not just the value tree in memory.
  EXPECT_EQ(decodeAISynthScore(nlohmann::json::parse(plain.dump())).value(), score);

  score.parentLibraryID = QUuid::createUuid();
  // The second round trip fills the two optional fields that the first one left unset.
  score.sound = SynthParameters{SynthInstrument::warmCello, 5, 0.4, 0.3, 0.2, 0.1, 0.8, std::nullopt};
  EXPECT_EQ(decodeAISynthScore(nlohmann::json::parse(encodeJSON(score).dump())).value(), score);

  const auto without = [&](const char* key) {
    // Parsed again on each call, so an erased key does not carry over to the next check.
    nlohmann::json json = nlohmann::json::parse(plain.dump());
    json.erase(key);
    return decodeAISynthScore(json).has_value();
  };
  // Unlike the optional fields, these lists are required: a score without the key is refused and
  // not read as having an empty list.
  EXPECT_FALSE(without("warnings"));
  EXPECT_FALSE(without("pedals"));
  const auto withNote = [&](const char* key, nlohmann::json value) {
    nlohmann::json json = nlohmann::json::parse(plain.dump());
    json["notes"][0][key] = std::move(value);
    return decodeAISynthScore(json);
  };
  EXPECT_FALSE(withNote("velocity", 300));
  // A fractional pitch is refused and not rounded.
  EXPECT_FALSE(withNote("pitch", 60.5));
  EXPECT_FALSE(withNote("instrument", "piano"));
  // Null is accepted for an absent instrument, although the encoder leaves the key out.
  EXPECT_TRUE(withNote("instrument", nullptr));
  // Velocity 0 reads, and only validation refuses it.
  const auto silent = withNote("velocity", 0);
  ASSERT_TRUE(silent);
  EXPECT_EQ(outcome(validate(*silent)), eventText);
}

}  // namespace
