// Songs and track settings as the studio commands will hand them over.
#include <gtest/gtest.h>

#include "app/commands/scores/AISynthSong.h"
#include "app/interfaces/synth/SynthesizerControlling.h"

namespace {

using namespace Orvanta;

// Builds count notes of one beat each, one after the other from start, so the last one ends at
// start + count. Pitches climb from 60 to 71 and then begin again, which keeps them in range for
// long lists such as the 1024 notes used below.
AIJSONValue noteList(int count, double start = 0) {
  AIJSONValue notes = AIJSONValue::array();
  for (int index = 0; index < count; ++index) {
    notes.push_back({{"beat", start + index}, {"duration", 1}, {"note", 60 + index % 12}});
  }
  return notes;
}

// Reduces makeSong's result to "made" or the full message, including the "Invalid app action: "
// prefix that the error's kind adds.
std::string songRefusalOf(const AIJSONValue& song) {
  const auto made = makeSong(song);
  return made ? std::string("made") : message(made.error()).toStdString();
}

TEST(Song, OneSectionFillsTrackOneAndTheRestStayTemplates) {
  const auto song = makeSong({{"tracks", {{{"notes", noteList(3)}}}}});
  ASSERT_TRUE(song) << message(song.error()).toStdString();
  EXPECT_EQ(song->document.bpm, 120);
  EXPECT_EQ(song->document.songMode, true);
  const auto& first = song->document.tracks.at(0);
  EXPECT_EQ(first.instrumentID, "aetherGlass");
  // The length follows from the notes, as none is given: the third note starts at beat 2 and lasts
  // 1.
  EXPECT_EQ(first.lengthBeats, 3.0);
  EXPECT_EQ(first.noteCount, 3);
  EXPECT_EQ(first.drumVariation, 0.35);
  // The three tracks without a section must equal the template in full and hold no notes.
  for (std::size_t track = 1; track < 4; ++track) {
    EXPECT_EQ(song->document.tracks[track], aiSongTrackTemplate());
    EXPECT_TRUE(song->notes[track].empty());
  }
  ASSERT_EQ(song->notes[0].size(), 3U);
  EXPECT_EQ(song->notes[0][0].id, 1U);
  // Each seed is the note's position, counted from 1, times 2654435761, cut to 32 bits. For the
  // second note 5308871522 - 4294967296 = 1013904226. Seeds are thus repeatable from one build of
  // a song to the next.
  EXPECT_EQ((std::vector{song->notes[0][0].seed, song->notes[0][1].seed, song->notes[0][2].seed}),
            (std::vector<std::uint32_t>{2654435761U, 1013904226U, 3668339987U}));
}

TEST(Song, RefusalsInTheirOrder) {
  const AIJSONValue notes = noteList(1);
  // The song limit is in time, not beats: 7200.5 beats at the default 120 bpm last 3600.25
  // seconds, and 3601 beats at 60 bpm last 3601. In the duplicate case the second section has no
  // number and takes 2 from its place in the list, which the first has already claimed. "lofi" is
  // a known style, so that case gets past the name check and fails on the missing drumKit. Null
  // for muted and the text "0.5" for gain are refused, not converted or treated as absent.
  const struct {
    AIJSONValue song;
    const char* answer;
  } cases[] = {
      {{{"tracks", {{{"notes", notes}}}}, {"title", 1}}, "Unsupported field: title"},
      {{{"tracks", {{{"notes", notes}}}}, {"replace_existing", 1}}, "replace_existing must be boolean"},
      {{{"tracks", {{{"notes", notes}}}}, {"bpm", 59}}, "bpm must be an integer in 60...180"},
      {{{"tracks", {{{"notes", notes}}}}, {"bpm", 181}}, "bpm must be an integer in 60...180"},
      {{{"tracks", {{{"notes", notes}}}}, {"bpm", 120.5}}, "bpm must be an integer in 60...180"},
      {{{"tracks", {{{"notes", notes}}}}, {"length_beats", 7200.5}}, "Song length must be 0...one hour"},
      {{{"tracks", {{{"notes", notes}}}}, {"length_beats", 3601}, {"bpm", 60}}, "Song length must be 0...one hour"},
      {{{"tracks", {{{"notes", notes}}}}, {"length_beats", -1}}, "Song length must be 0...one hour"},
      {{{"tracks", AIJSONValue::array()}}, "Supply one to four tracks with actual notes/patterns"},
      {{{"tracks", {{{"notes", notes}}, {{"notes", notes}}, {{"notes", notes}}, {{"notes", notes}}, {{"notes", notes}}}}},
       "Supply one to four tracks with actual notes/patterns"},
      {{{"tracks", {3}}}, "Score event must be an object"},
      {{{"tracks", {{{"notes", notes}, {"title", 1}, {"key", 2}}}}}, "Unsupported field: key"},
      {{{"tracks", {{{"notes", notes}, {"track", 2}}, {{"notes", notes}}}}}, "Duplicate track number"},
      {{{"tracks", {{{"notes", noteList(1025)}}}}}, "Too many notes in one track section"},
      {{{"tracks", {{{"pedal", {{{"beat", 0}, {"value", 127}}}}}}}},
       "Each track needs notes; set instrument on the track, not notes/patterns"},
      {{{"tracks", {{{"notes", notes}, {"drum_style", "jazz"}}}}}, "Unknown drum_style"},
      {{{"tracks", {{{"notes", notes}, {"drum_style", "lofi"}}}}}, "Drum settings require instrument drumKit"},
      {{{"tracks", {{{"notes", notes}, {"instrument", "drumKit"}, {"drum_seed", 4294967296LL}}}}},
       "drum_seed must be an integer in 0...4294967295"},
      {{{"tracks", {{{"notes", notes}, {"gain", 1.01}}}}}, "gain must be 0...1"},
      {{{"tracks", {{{"notes", notes}, {"gain", "0.5"}}}}}, "gain must be finite numeric data"},
      {{{"tracks", {{{"notes", notes}, {"muted", nullptr}}}}}, "muted must be boolean"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(songRefusalOf(c.song), std::string("Invalid app action: ") + c.answer) << c.song.dump();
  }
  // The 200 characters are what a reader sees: 101 flags are 202 code points.
  std::string flags;
  // The flag text passes the length check and fails on the style lookup; 201 plain letters fail on
  // length first.
  for (int i = 0; i < 101; ++i) flags += "\U0001F1EB\U0001F1F7";
  EXPECT_EQ(songRefusalOf({{"tracks", {{{"notes", notes}, {"drum_style", flags}}}}}),
            "Invalid app action: Unknown drum_style");
  EXPECT_EQ(songRefusalOf({{"tracks", {{{"notes", notes}, {"drum_style", std::string(201, 'a')}}}}}),
            "Invalid app action: drum_style must be text of at most 200 characters");
  // Both values sit on their upper limits, 1024 notes and 180 bpm, and are accepted together.
  EXPECT_EQ(songRefusalOf({{"tracks", {{{"notes", noteList(1024)}}}}, {"bpm", 180}}), "made");
  // 7200 beats at 120 bpm last exactly 3600 seconds, so the hour itself is allowed.
  EXPECT_EQ(songRefusalOf({{"tracks", {{{"notes", notes}}}}, {"length_beats", 7200}}), "made");
  // The largest 32-bit value is accepted; the refused seed above is one more.
  EXPECT_EQ(songRefusalOf({{"tracks", {{{"notes", notes}, {"instrument", "drumKit"}, {"drum_seed", 4294967295LL}}}}}), "made");
}

TEST(Song, TrackSettingsKeepWhatTheyDoNotName) {
  // The base differs from the template in instrument, note count, mute and pedals, so a setting
  // that fell back to its default would show up in the comparison.
  SynthTrackInfoDocument base = aiSongTrackTemplate();
  base.instrumentID = "marimba";
  base.noteCount = 7;
  base.muted = true;
  SynthPedalSettings chorus;
  chorus.kind = SynthPedalKind::chorus;
  base.pedals = {chorus};
  // track is accepted as a field but leaves no trace in the returned settings.
  const auto applied = applyTrackSettings({{"track", 1}, {"gain", 0.5}}, base);
  ASSERT_TRUE(applied);
  // Comparing whole documents catches changes to fields that the request did not name. Besides the
  // gain, drumVariation is expected to be written as 0.35 although the request is silent about it.
  SynthTrackInfoDocument expected = base;
  expected.gain = 0.5;
  expected.drumVariation = 0.35;
  EXPECT_EQ(*applied, expected);

  // The patch's effects list replaces the base's: the chorus goes and a single reverb remains.
  const auto patched = applyTrackSettings({{"patch", {{"effects", {{{"kind", "reverb"}}}}}}}, base);
  // The && stops before the pedals are read if the call was refused.
  ASSERT_TRUE(patched && patched->pedals.size() == 1);
  EXPECT_EQ(patched->pedals[0].kind, SynthPedalKind::reverb);
  // After generation the track's instrument must be the one the new sound uses, so the base's
  // marimba does not simply carry over.
  const auto generated = applyTrackSettings({{"generate", AIJSONValue::object()}}, base);
  ASSERT_TRUE(generated);
  EXPECT_EQ(generated->instrumentID, rawValueString(generated->sound->instrument));
}

}  // namespace
