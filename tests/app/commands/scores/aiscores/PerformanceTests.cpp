// Rendering a score into playing-order events: timing, the closing pedal
// releases, voice ids, the voice count under the pedal and the refusals.
#include <gtest/gtest.h>

#include "app/commands/scores/AISynthScorePerformance.h"
#include "tests/app/commands/scores/aiscores/ScoreFixtures.h"
#include "tests/app/support/QtPrinters.h"

namespace {

using namespace Orvanta;
using OrvantaTest::outcome;
using OrvantaTest::scoreNote;
using Event = SynthPerformance::Event;

// Builds small scores in memory, renders them with performance() and compares the events, duration
// and voice counts, or the refusal text, with values worked out by hand. Scores start at 120 BPM,
// so a beat lasts half a second until a tempo change. Events that share a time are ordered pedal,
// note off, note on, and the peak voice counts depend on that order. A note on a channel whose
// pedal is down keeps its voice after its off event.
TEST(ScorePerformance, OneNoteThenTheClosingPedalReleases) {
  AISynthScore score;
  score.lengthBeats = 4;
  score.notes = {scoreNote(0, 1, 62, 0, 70)};
  const auto rendered = performance(score);
  ASSERT_TRUE(rendered) << rendered.error().text.toStdString();
  ASSERT_EQ(rendered->events.size(), 18u);
  EXPECT_EQ(rendered->events[0], (Event{0, SynthPerformance::On{1, 62, 70, 0}}));
  EXPECT_EQ(rendered->events[1], (Event{0.5, SynthPerformance::Off{1}}));
  for (std::uint8_t channel = 0; channel < 16; ++channel) {
    EXPECT_EQ(rendered->events[2 + channel], (Event{2.0, SynthPerformance::Pedal{channel, 0}}));
  }
  EXPECT_EQ(rendered->duration, 2.0);
  EXPECT_EQ(rendered->noteCount, 1);
  EXPECT_EQ(rendered->peakVoices, 1);
}

TEST(ScorePerformance, VoiceIdsFollowNoteOrderAndEventsTheClock) {
  AISynthScore score;
  // Beats 0 to 2 take 1 second at 120 BPM and beat 3 comes 1 second later at 60, hence the On at
  // 2.0 for the note listed first. Ids are list positions counted from 1, so the first note to
  // sound is voice 2.
  score.tempos = {{2, 60}};
  score.notes = {scoreNote(3, 1, 72), scoreNote(0, 1, 60), scoreNote(1, 1, 64)};
  score.notes[0].instrument = SynthInstrument::marimba;
  const auto rendered = performance(score);
  ASSERT_TRUE(rendered);
  EXPECT_EQ(rendered->events[0], (Event{0, SynthPerformance::On{2, 60, 90, 0}}));
  // The first note's end and the second's start coincide: off before on.
  EXPECT_EQ(rendered->events[1], (Event{0.5, SynthPerformance::Off{2}}));
  EXPECT_EQ(rendered->events[2], (Event{0.5, SynthPerformance::On{3, 64, 90, 0}}));
  EXPECT_EQ(rendered->events[4], (Event{2.0, SynthPerformance::On{1, 72, 90, 0}}));
  EXPECT_EQ(rendered->peakVoices, 1);
  // Voices without an instrument of their own get no entry.
  EXPECT_EQ(rendered->instruments, (std::map<std::uint64_t, SynthInstrument>{{1, SynthInstrument::marimba}}));
}

TEST(ScorePerformance, CountsPedaledVoicesAndRefusesPastTheLimit) {
  // Notes of one pitch laid end to end: without a pedal no two overlap and the peak is 1.
  const auto notes = [](int count, std::uint8_t channel) {
    std::vector<AISynthScore::Note> list;
    for (int index = 0; index < count; ++index) list.push_back(scoreNote(index * 0.25, 0.25, 60, channel));
    return list;
  };
  struct Case {
    const char* name;
    std::vector<AISynthScore::Note> notes;
    std::vector<AISynthScore::Pedal> pedals;
    QString expected;
    std::int64_t peak;
  };
  const QString tooMany = "Score needs 129 held/pedaled voices; limit is 128. Shorten pedal spans or reduce overlap; "
                          "notes were not silently dropped.";
  // In the lifted case 63 frees the voices of the first phrase and 64 presses again, both at beat
  // 16. The note from 15.75 to 16 ends after that press and stays held, so together with the 65
  // notes from beat 16 on the peak is 66.
  const std::vector<Case> cases{
      {"128 under the pedal", notes(128, 0), {{0, 0, 127}}, "ok", 128},
      {"129 under the pedal", notes(129, 0), {{0, 0, 127}}, tooMany, 0},
      {"129 with the pedal lifted between phrases", notes(129, 0), {{0, 0, 127}, {16, 0, 63}, {16, 0, 64}}, "ok", 66},
      {"another channel's pedal", notes(129, 0), {{0, 3, 127}}, "ok", 1},
      {"a press as a note ends sustains it", {scoreNote(0, 1), scoreNote(2, 1, 62)}, {{1, 0, 64}}, "ok", 2},
      {"a release as a note ends does not",
       {scoreNote(0, 1), scoreNote(2, 1, 62)},
       {{0, 0, 64}, {1, 0, 0}},
       "ok",
       1},
  };
  for (const auto& testCase : cases) {
    AISynthScore score;
    score.notes = testCase.notes;
    score.pedals = testCase.pedals;
    const auto rendered = performance(score);
    EXPECT_EQ(outcome(rendered), testCase.expected) << testCase.name;
    // A refused score has no peak, so the 0 in that row is not compared.
    if (rendered) {
      EXPECT_EQ(rendered->peakVoices, testCase.peak) << testCase.name;
    }
  }
}

TEST(ScorePerformance, RefusesInOrder) {
  AISynthScore empty;
  empty.pedals = {{0, 0, 64}};
  empty.tempos = {{1, 90}};
  EXPECT_EQ(outcome(performance(empty)), "Score has no notes; append notes or import a MIDI score first");
  // The score now breaks two rules, and the limits text shows that limits are checked before
  // missing notes.
  empty.bpm = 1;
  EXPECT_EQ(outcome(performance(empty)),
            "Score limits: BPM 10...600, 50,000 notes, 10,000 tempo changes, 50,000 pedal events");

  // Valid in beats (one ulp past beat 7), but the end rounds onto the start in seconds.
  AISynthScore fine;
  // At 360 BPM the note lasts about 1.5e-16 seconds, less than the 2.2e-16 step between doubles
  // near 1.17.
  fine.bpm = 360;
  fine.notes = {scoreNote(7, 8.881784197001252e-16)};
  EXPECT_EQ(outcome(performance(fine)), "Note duration is below representable score timing precision");
}

}  // namespace
