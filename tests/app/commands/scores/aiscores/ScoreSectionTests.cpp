// Sections of the score tools applied to a score: offsets, motifs and
// patterns with their repeats, transposition and velocity scale, the
// refusals in their order, and the final validation.
#include <gtest/gtest.h>

#include "app/commands/scores/AISynthScoreSection.h"
#include "tests/app/commands/scores/aiscores/ScoreFixtures.h"
#include "tests/app/support/QtPrinters.h"

namespace {

using namespace Orvanta;
using OrvantaTest::outcome;
using OrvantaTest::scoreNote;

// Parses the JSON text and hands it to appendSection on a private copy of the score. The parameter
// is taken by value, so a caller's score stays as it was whether the section is accepted or
// refused, and the same starting score can serve several calls. Without one the section lands in
// an empty score. The result is the extended score or appendSection's own error, passed on
// unchanged so that its text can be compared.
AIAppControlResult<AISynthScore> applied(const char* section, AISynthScore score = {}) {
  if (const auto result = appendSection(score, AIJSONValue::parse(section)); !result) {
    return std::unexpected(result.error());
  }
  return score;
}

TEST(ScoreSection, PlacesNotesAndPatternsFromTheOffset) {
  const auto score = applied(R"({"offset": 8, "title": "Walk", "length_beats": 4, "bpm": 90,
      "notes": [{"note": "C4", "beat": 0, "duration": 1}],
      "tempo_changes": [{"beat": 2, "bpm": 60}], "pedal": [{"beat": 1, "value": 127}]})");
  ASSERT_TRUE(score) << score.error().text.toStdString();
  EXPECT_EQ(score->title, "Walk");
  EXPECT_EQ(score->bpm, 90);
  // The section's length is counted from its offset, so the score ends at 8 + 4 = 12 beats.
  EXPECT_EQ(score->lengthBeats, 12);
  // Beat 0 moves to 8 and C4 is pitch 60. The section names no velocity, channel or instrument, so
  // the note gets velocity 88, channel 0 and no instrument of its own.
  EXPECT_EQ(score->notes, (std::vector{AISynthScore::Note{8, 1, 60, 88, 0, std::nullopt}}));
  // Tempo changes and pedal events shift with the notes: 2 + 8 = 10 here and 1 + 8 = 9 for the
  // pedal.
  EXPECT_EQ(score->tempos[0].beat, 10);
  EXPECT_EQ(score->pedals[0].beat, 9);

  // The pattern gives no length of its own and takes the motif's 2 beats as the distance between
  // repeats. Repeats therefore begin at beats 1, 3, 5 and 7, and the note's own 0.5 is added to
  // each. The four transpose_by_repeat entries are added to pitch 60 in turn, which gives 60, 62,
  // 64 and 65.
  const auto repeated = applied(R"({"motifs": [{"id": "m", "length": 2, "notes": [{"note": 60, "beat": 0.5,
      "duration": 1, "velocity": 3}]}], "patterns": [{"motif": "m", "start": 1, "repeat_count": 4,
      "transpose_by_repeat": [0, 2, 4, 5], "velocity_scale": 0.5, "channel": 2, "instrument": "marimba"}]})");
  ASSERT_TRUE(repeated) << repeated.error().text.toStdString();
  // The loop below indexes four notes, so a shorter result has to end the test here.
  ASSERT_EQ(repeated->notes.size(), 4u);
  const std::vector<std::pair<double, std::int64_t>> expected{{1.5, 60}, {3.5, 62}, {5.5, 64}, {7.5, 65}};
  for (std::size_t index = 0; index < 4; ++index) {
    EXPECT_EQ(repeated->notes[index].beat, expected[index].first);
    EXPECT_EQ(repeated->notes[index].pitch, expected[index].second);
    EXPECT_EQ(repeated->notes[index].velocity, 2) << "1.5 rounds away from zero";
    EXPECT_EQ(repeated->notes[index].channel, 2);
    EXPECT_EQ(repeated->notes[index].instrument, SynthInstrument::marimba);
  }
  // Four repeats of 2 beats from beat 1 end at 1 + 4 × 2 = 9, although the last note already stops
  // at 7.5 + 1 = 8.5.
  EXPECT_EQ(repeated->lengthBeats, 9);

  // Gives the velocity of a single pattern note after scaling. The scale is passed as JSON text
  // and pasted in as written. The result is dereferenced without a check, so the values passed
  // must form a section that is accepted.
  const auto scaled = [](const char* scale, int velocity) {
    const std::string section = std::string(R"({"patterns": [{"length": 1, "velocity_scale": )") + scale +
                                R"(, "notes": [{"note": 60, "beat": 0, "duration": 1, "velocity": )" +
                                std::to_string(velocity) + "}]}]}";
    return applied(section.c_str())->notes[0].velocity;
  };
  // 0.1 × 4 is 0.4, which would round to 0; the velocity is held at 1 at the lowest.
  EXPECT_EQ(scaled("0.1", 4), 1);
  // 4 × 100 is 400, held at 127 at the top.
  EXPECT_EQ(scaled("4", 100), 127);
}

TEST(ScoreSection, RefusesWithTheFieldsRule) {
  // One text answers several faults: a note that starts at or after the pattern's end, an empty
  // note list, and too many notes once the repeats are written out.
  const QString patternText =
      "patterns need positive length, notes starting inside that length, and at most 50,000 expanded notes";
  // Some accepted rows mark the edges of the rules. A motif with an incomplete note passes while
  // no pattern uses it. An empty transpose_by_repeat counts as none given. A note at 0.999 in a
  // pattern of length 1 passes although it sounds for 3 beats, because its start is what must lie
  // inside. Transposing 60 by 100 gives 160, beyond the pitch range, and is answered with the text
  // for invalid events and not the pattern's.
  const std::vector<std::pair<const char*, QString>> cases{
      {R"({})", "ok"},
      {R"({"key": "D minor"})", "ok"},
      {R"({"offset": -1})", "offset must be nonnegative quarter-note beats"},
      {R"({"title": 5})", "title must be text of at most 200 characters"},
      {R"({"length_beats": -2})", "length_beats must be nonnegative"},
      {R"({"notes": [{"note": 60, "beat": 0, "duration": 1}, {"note": 62, "beat": 1, "duration": 1},
          {"note": 64, "beat": 2}]})",
       "notes[2]: Missing score field 'duration'"},
      {R"({"motifs": [{"id": "a"}, {"id": "a"}]})", "Motif IDs must be unique, nonempty and at most 80 characters"},
      {R"({"motifs": [{"notes": []}]})", "Each motif requires an id"},
      {R"({"motifs": [{"id": "bad", "notes": [{"beat": 0}]}]})", "ok"},
      {R"({"patterns": [{"motif": "elsewhere", "length": 1}]})",
       "Pattern motif must reference a definition in this request; do not also supply notes"},
      {R"({"motifs": [{"id": "m", "length": 1, "notes": [{"note": 60, "beat": 0, "duration": 1}]}],
          "patterns": [{"motif": "m", "notes": []}]})",
       "Pattern motif must reference a definition in this request; do not also supply notes"},
      {R"({"patterns": [{"length": 2, "repeat_count": 4, "transpose_by_repeat": [1, 2, 3],
          "notes": [{"note": 60, "beat": 0, "duration": 1}]}]})",
       "transpose_by_repeat needs one integer per repetition"},
      {R"({"patterns": [{"length": 2, "repeat_count": 2, "transpose_by_repeat": [],
          "notes": [{"note": 60, "beat": 0, "duration": 1}]}]})",
       "ok"},
      {R"({"patterns": [{"length": 1, "velocity_scale": 0, "notes": [{"note": 60, "beat": 0, "duration": 1}]}]})",
       "velocity_scale must be greater than 0 and at most 4"},
      {R"({"patterns": [{"length": 1, "notes": [{"note": 60, "beat": 1, "duration": 1}]}]})", patternText},
      {R"({"patterns": [{"length": 1, "notes": [{"note": 60, "beat": 0.999, "duration": 3}]}]})", "ok"},
      {R"({"patterns": [{"length": 1, "notes": []}]})", patternText},
      {R"({"patterns": [{"notes": [{"note": 60, "beat": 0, "duration": 1}]}]})", "Missing score field 'length'"},
      {R"({"patterns": [{"length": 1, "transpose": 100, "notes": [{"note": 60, "beat": 0, "duration": 1}]}]})",
       "Invalid score event: check finite nonnegative beats, positive durations, pitches, channels and tempo"},
      {R"({"tempo_changes": [{"beat": 1}]})", "Missing score field 'bpm'"},
      {R"({"pedal": [{"beat": 1, "value": 128}]})", "value must be an integer in 0...127"},
      {R"({"time_signature": "4/5"})", "time_signature must be a meter such as 4/4, 3/4, 6/8, 9/8 or 12/8"},
  };
  for (const auto& [section, expected] : cases) EXPECT_EQ(outcome(applied(section)), expected) << section;

  // The room left in the score bounds a pattern's repeats.
  AISynthScore nearlyFull;
  // With 49,990 notes in place there is room for 10 more. Three repeats of five notes would make
  // 50,005 and are refused; two make exactly 50,000 and pass.
  nearlyFull.notes.assign(49'990, scoreNote(0, 1));
  const char* fiveNotes = R"({"patterns": [{"length": 1, "repeat_count": %1, "notes": [
      {"note": 60, "beat": 0, "duration": 1}, {"note": 61, "beat": 0, "duration": 1},
      {"note": 62, "beat": 0, "duration": 1}, {"note": 63, "beat": 0, "duration": 1},
      {"note": 64, "beat": 0, "duration": 1}]}]})";
  // The temporary byte array behind constData lives until the whole expression ends, so the
  // pointer is valid throughout the call. nearlyFull is copied in, so the next line starts from
  // 49,990 notes again.
  EXPECT_EQ(outcome(applied(QString::fromUtf8(fiveNotes).arg(3).toUtf8().constData(), nearlyFull)), patternText);
  EXPECT_EQ(outcome(applied(QString::fromUtf8(fiveNotes).arg(2).toUtf8().constData(), nearlyFull)), "ok");
}

// The limits count letters as a reader sees them: "é" written as e and a
// combining accent is one character, though two code points.
TEST(ScoreSection, TextLimitsCountUserPerceivedCharacters) {
  const auto accented = [](int count) { return QStringLiteral(u"e\u0301").repeated(count); };
  // Sets the text on a parsed value instead of pasting it into JSON source, so the accents need no
  // escaping.
  const auto section = [](const char* key, const QString& text) {
    AIJSONValue value = AIJSONValue::parse("{}");
    value[key] = text.toStdString();
    return value;
  };
  // The empty note list does no harm, since no pattern refers to the motif and the id is what gets
  // judged.
  const auto motif = [](const QString& id) {
    AIJSONValue value = AIJSONValue::parse(R"({"motifs": [{"notes": []}]})");
    value["motifs"][0]["id"] = id.toStdString();
    return value;
  };
  // Same purpose as the file's applied helper, but for a value that is already built and with the
  // answer reduced to "ok" or the refusal's text.
  const auto result = [](const AIJSONValue& value) {
    AISynthScore score;
    const auto applied = appendSection(score, value);
    return applied ? QStringLiteral("ok") : applied.error().text;
  };
  EXPECT_EQ(result(section("title", accented(150))), "ok") << "300 code points, 150 characters";
  EXPECT_EQ(result(section("title", accented(200))), "ok");
  // One character past the limit that the line above reaches exactly; key is held to the same 200
  // characters as title.
  EXPECT_EQ(result(section("key", accented(201))), "key must be text of at most 200 characters");
  EXPECT_EQ(result(motif(accented(80))), "ok") << "160 code points, 80 characters";
  EXPECT_EQ(result(motif(accented(81))), "Motif IDs must be unique, nonempty and at most 80 characters");
  // A pattern's motif name is read under a wider limit than the 80 characters of a motif's id. The
  // answer for 150 characters is therefore the failed lookup and not a complaint about length.
  AIJSONValue pattern = AIJSONValue::parse(R"({"patterns": [{"length": 1}]})");
  pattern["patterns"][0]["motif"] = accented(150).toStdString();
  EXPECT_EQ(result(pattern), "Pattern motif must reference a definition in this request; do not also supply notes")
      << "a motif name of 150 characters is read, then not found";
}

}  // namespace
