/*
 * Feeds a table of keys and note settings to synthChordNotes and compares what comes back, order
 * included, with a hand-written list. Three small builders make the settings, so a row shows only
 * what it varies. The rows share no state, and a failure prints the row's name.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/synth/sound-design/SynthChordNotes.h"

namespace {

using namespace Orvanta;

struct ChordCase {
  std::string name;
  SynthNoteSettings settings;
  std::int64_t key;
  std::vector<int> notes;
};

SynthNoteSettings chord(SynthChordKind kind, std::int64_t inversion = 0, std::int64_t spread = 0) {
  SynthNoteSettings settings;
  settings.chordEnabled = true;
  settings.chord = kind;
  settings.inversion = inversion;
  settings.spread = spread;
  return settings;
}

SynthNoteSettings custom(std::vector<std::int64_t> intervals) {
  auto settings = chord(SynthChordKind::custom);
  settings.intervals = std::move(intervals);
  return settings;
}

// The scale's root stays at its default here; the D minor case moves it to 2 afterwards.
SynthNoteSettings snapping(bool minor, bool chordEnabled = false) {
  SynthNoteSettings settings;
  settings.chordEnabled = chordEnabled;
  settings.scaleAware = true;
  settings.minorScale = minor;
  return settings;
}

// Inversion lifts the lowest notes an octave, so 60 64 67 at inversion 1 is 64 67 72. Spread lifts
// every second note by that many octaves: the ninth on 60 at spread 2 takes 64 to 88 and 70 to 94.
// Notes off the keyboard are dropped, as 129 and 132 are for the triad on 125.
TEST(SynthChordNotes, KeysBecomeTheirChordsInversionsSpreadsAndScales) {
  auto dMinorSnap = snapping(true, true);
  dMinorSnap.root = 2;
  // The interval 1 << 62 has only zeros in its low 32 bits, so a sum cut down to int before the
  // range check would come out as 60 instead of nothing.
  const std::vector<ChordCase> cases{
      {"no chord", SynthNoteSettings{}, 60, {60}},
      {"major triad", chord(SynthChordKind::major), 60, {60, 64, 67}},
      {"first inversion", chord(SynthChordKind::major, 1), 60, {64, 67, 72}},
      {"inversion 3 raises a whole triad", chord(SynthChordKind::major, 3), 60, {72, 76, 79}},
      {"inversion 7 as 3 on a triad", chord(SynthChordKind::major, 7), 60, {72, 76, 79}},
      {"spread 1", chord(SynthChordKind::major, 0, 1), 60, {60, 67, 76}},
      {"ninth spread 2", chord(SynthChordKind::ninth, 0, 2), 60, {60, 67, 74, 88, 94}},
      {"fifth", chord(SynthChordKind::fifth), 48, {48, 55}},
      {"custom repeats sound once", custom({0, 12, 12}), 60, {60, 72}},
      {"custom below the keyboard", custom({-36}), 20, {}},
      {"custom far beyond the keyboard", custom({std::int64_t{1} << 62}), 60, {}},
      {"top of the keyboard", chord(SynthChordKind::major), 125, {125}},
      {"C sharp snaps down to C", snapping(false), 61, {60}},
      {"F sharp snaps down to F", snapping(false), 66, {65}},
      {"E in C minor becomes E flat", snapping(true), 64, {63}},
      {"128 snaps onto the keyboard", snapping(false), 128, {127}},
      // In D minor, E G sharp B on E becomes E G B flat (the lower of two as near).
      {"chord on a minor scale root 2", dMinorSnap, 64, {64, 67, 70}},
  };
  for (const auto& entry : cases) {
    const auto notes = synthChordNotes(entry.settings, entry.key);
    EXPECT_EQ(std::vector<int>(notes.values().begin(), notes.values().end()), entry.notes) << entry.name;
  }
}

}  // namespace
