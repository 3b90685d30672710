// One studio track's notes replaced or appended to on a copy of the studio:
// ids continuing after the largest, the id and note limits, controllers
// merged stably, lengths, and everything else carried over.
#include <gtest/gtest.h>

#include "app/commands/scores/AISynthSong.h"

namespace {

using namespace Orvanta;

// Builds a four-track studio whose second track already holds notes and controllers, passes it
// with JSON arguments to writeStudioTrack, and checks the returned snapshot or the refusal text.
// The track argument counts from 1, so track 2 is index 1 in the document, note and controller
// arrays. Expected ids, lengths and counts follow from the few notes a test puts in, which keeps
// the results traceable by hand.
SynthTrackNote storedNote(double beat, std::uint32_t id) { return {beat, 0.5, id, 7, 60, 90, 0, 0}; }

// Four template tracks; track 2 holds `notes` and a recorded pitch bend.
SynthStudioSnapshot studioWith(std::vector<SynthTrackNote> notes, double length = 8) {
  SynthStudioSnapshot snapshot;
  snapshot.document.tracks.assign(4, aiSongTrackTemplate());
  auto& second = snapshot.document.tracks[1];
  second.gain = 0.4;
  second.instrumentID = QStringLiteral("marimba");
  second.lengthBeats = length;
  // The count has to be taken before the next statement moves the vector into the shared storage,
  // because its size cannot be relied on afterwards.
  second.noteCount = static_cast<std::int64_t>(notes.size());
  snapshot.notes[1] = std::make_shared<SynthNoteStorage>(std::move(notes));
  // Beat comes first and value last. The second event sits at beat 4, the same beat as the pedal
  // event appended in a later test, so that the merge order of equal beats can be seen.
  snapshot.controllers[1] = {{2, 0, 128, 100}, {4, 0, 64, 127}};
  return snapshot;
}

// A null mode leaves the field out, which writeStudioTrack takes as replace. An empty pedal list
// is left out as well.
AIJSONValue written(const char* mode, AIJSONValue notes, AIJSONValue pedal = AIJSONValue::array()) {
  AIJSONValue arguments{{"track", 2}, {"notes", std::move(notes)}};
  if (mode != nullptr) arguments["mode"] = mode;
  if (!pedal.empty()) arguments["pedal"] = std::move(pedal);
  return arguments;
}

// Success becomes the word "written", so one string comparison covers both outcomes. It uses the
// bare error text, without the prefix that message() puts in front.
std::string refusalOf(const AIJSONValue& arguments, const SynthStudioSnapshot& current) {
  const auto result = writeStudioTrack(arguments, current);
  return result ? std::string("written") : result.error().text.toStdString();
}

TEST(TrackWriting, ReplaceTakesTheNewNotesControllersAndLengthOnly) {
  const SynthStudioSnapshot current = studioWith({storedNote(0, 5), storedNote(6, 9)}, 12);
  const auto result = writeStudioTrack(written(nullptr, {{{"beat", 1}, {"duration", 2}, {"note", "A4"}}}), current);
  ASSERT_TRUE(result) << message(result.error()).toStdString();
  const auto notes = result->notes[1]->notes();
  ASSERT_EQ(notes.size(), 1U);
  EXPECT_EQ(notes[0].id, 1U);
  EXPECT_EQ(notes[0].pitch, 69);
  EXPECT_TRUE(result->controllers[1].empty()) << "recorded controllers of any number are gone";
  // The single new note starts at beat 1 and lasts 2, so the track ends at 3 and the earlier
  // length of 12 is dropped.
  EXPECT_EQ(result->document.tracks[1].lengthBeats, 3.0) << "shorter than before after a replace";
  EXPECT_EQ(result->document.tracks[1].noteCount, 1);
  EXPECT_EQ(result->document.tracks[1].gain, 0.4);
  EXPECT_EQ(result->document.tracks[1].instrumentID, "marimba");
  for (std::size_t track : {0U, 2U, 3U}) EXPECT_EQ(result->document.tracks[track], current.document.tracks[track]);
  // Note storage is held through a shared pointer, so a copied snapshot points at the same notes.
  // Editing them in place instead of installing new storage would show up here.
  EXPECT_EQ(current.notes[1]->count(), 2U) << "the current studio is a copy's source, never changed";
}

TEST(TrackWriting, AppendContinuesIdsMergesPedalsStablyAndNeverShortens) {
  const SynthStudioSnapshot current = studioWith({storedNote(0, 5), storedNote(6, 9)}, 12);
  const auto result = writeStudioTrack(
      written("append", {{{"beat", 4}, {"duration", 1}, {"note", 62}}, {{"beat", 8}, {"duration", 1}, {"note", 64}}},
              {{{"beat", 4}, {"value", 0}}}),
      current);
  ASSERT_TRUE(result) << message(result.error()).toStdString();
  const auto notes = result->notes[1]->notes();
  ASSERT_EQ(notes.size(), 4U);
  // The largest stored id is 9, so the new notes get 10 and 11. In beat order 0, 4, 6, 8 that
  // reads 5, 10, 9, 11: stored notes keep their ids even when a new one lands between them.
  EXPECT_EQ((std::vector{notes[0].id, notes[1].id, notes[2].id, notes[3].id}), (std::vector<std::uint32_t>{5, 10, 9, 11}));
  // This note has id 10 on the track, yet its seed is one step, as for the first written note.
  // Renumbering must not derive the seed again from the new id.
  EXPECT_EQ(notes[1].seed, 1 * aiSongNoteSeedStep) << "the written note keeps its own seed";
  ASSERT_EQ(result->controllers[1].size(), 3U);
  EXPECT_EQ(result->controllers[1][1], (SynthMIDIControllerEvent{4, 0, 64, 127})) << "the earlier event first";
  EXPECT_EQ(result->controllers[1][2], (SynthMIDIControllerEvent{4, 0, 64, 0}));
  // The last appended note ends at 8 + 1 = 9, before the existing end at 12, so the longer length
  // stays.
  EXPECT_EQ(result->document.tracks[1].lengthBeats, 12.0);
  EXPECT_EQ(result->document.tracks[1].noteCount, 4);

  // With no stored notes there is no largest id to continue from, and numbering starts at 1.
  const auto onEmpty = writeStudioTrack(written("append", {{{"beat", 0}, {"duration", 1}, {"note", 60}}}),
                                        studioWith({}, 0));
  ASSERT_TRUE(onEmpty);
  EXPECT_EQ(onEmpty->notes[1]->notes().at(0).id, 1U);
}

// Appended notes given out of time order are numbered in the order the track
// stores them, each keeping the seed it was written with.
TEST(TrackWriting, AppendNumbersNotesGivenOutOfOrderByTheirPlaceOnTheTrack) {
  const SynthStudioSnapshot current = studioWith({storedNote(0, 5), storedNote(6, 9)}, 12);
  const AIJSONValue late{{"beat", 8}, {"duration", 1}, {"note", 64}};
  const AIJSONValue early{{"beat", 4}, {"duration", 1}, {"note", 62}};
  // The same two notes written in replace mode serve as the reference for the seeds expected after
  // the append.
  const auto replaced = writeStudioTrack(written(nullptr, {late, early}), current);
  ASSERT_TRUE(replaced);
  const auto result = writeStudioTrack(written("append", {late, early}), current);
  ASSERT_TRUE(result) << message(result.error()).toStdString();
  const auto notes = result->notes[1]->notes();
  ASSERT_EQ(notes.size(), 4U);
  EXPECT_EQ((std::vector{notes[0].id, notes[1].id, notes[2].id, notes[3].id}), (std::vector<std::uint32_t>{5, 10, 9, 11}));
  EXPECT_EQ(notes[1].pitch, 62);
  EXPECT_EQ(notes[3].pitch, 64);
  const auto seedAt = [](const std::vector<SynthTrackNote>& list, double beat) {
    // Looks notes up by beat because their indexes differ between the two results: 0 and 1 after
    // the replace, 1 and 3 after the append. The beat must be present in the list, as the iterator
    // is dereferenced directly.
    return std::ranges::find(list, beat, &SynthTrackNote::beat)->seed;
  };
  // From here on this local hides the helper function of the same name, so calls to the helper
  // have to come earlier in the test.
  const auto written = replaced->notes[1]->notes();
  EXPECT_EQ(seedAt(notes, 4), seedAt(written, 4));
  EXPECT_EQ(seedAt(notes, 8), seedAt(written, 8));
  // Rules out a constant seed, which would satisfy both equalities above.
  EXPECT_NE(seedAt(notes, 4), seedAt(notes, 8));
}

TEST(TrackWriting, RefusalsAndTheirLimits) {
  const AIJSONValue one = {{{"beat", 0}, {"duration", 1}, {"note", 60}}};
  const AIJSONValue two = {{{"beat", 0}, {"duration", 1}, {"note", 60}}, {{"beat", 1}, {"duration", 1}, {"note", 62}}};
  SynthStudioSnapshot audio = studioWith({});
  audio.document.tracks[1].hasAudio = true;
  // One id is left below the 32-bit maximum: a single note takes 4294967295, while a second would
  // have no id to take.
  const auto nearLast = studioWith({storedNote(0, 4294967294U)});
  EXPECT_EQ(refusalOf(written("append", one), nearLast), "written");
  EXPECT_EQ(refusalOf(written("append", two), nearLast), "Track note IDs exhausted; replace the track notes");
  EXPECT_EQ(refusalOf(written("Append", one), studioWith({})),
            "write_track mode must be replace/append and target a MIDI track");
  EXPECT_EQ(refusalOf(written(nullptr, one), audio), "write_track mode must be replace/append and target a MIDI track");
  // Built by hand because the helper accepts the mode only as text.
  EXPECT_EQ(refusalOf({{"track", 2}, {"mode", 3}, {"notes", one}}, studioWith({})),
            "mode must be text of at most 200 characters");
  EXPECT_EQ(refusalOf({{"track", 2}, {"gain", 0.5}, {"notes", one}}, studioWith({})), "Unsupported field: gain");
  EXPECT_EQ(refusalOf({{"notes", one}}, studioWith({})), "Missing score field 'track'");
  // A pedal list alone is not enough; the notes field is still required.
  EXPECT_EQ(refusalOf({{"track", 2}, {"pedal", {{{"beat", 0}, {"value", 127}}}}}, studioWith({})),
            "Each track needs notes; set instrument on the track, not notes/patterns");
}

TEST(TrackWriting, AppendStopsAtFiftyThousandNotesOnTheTrack) {
  // 30,000 written notes: a motif of 100 repeated 300 times.
  AIJSONValue motif = AIJSONValue::array();
  // The last note starts at 9.9 and ends at 9.95, inside the motif length of 10.
  for (int k = 0; k < 100; ++k) motif.push_back({{"beat", k * 0.1}, {"duration", 0.05}, {"note", 60}});
  // The first pattern covers 256 × 10 = 2560 beats and the second begins exactly there, giving 256
  // + 44 = 300 repeats.
  AIJSONValue arguments{{"track", 2},
                        {"mode", "append"},
                        {"motifs", {{{"id", "m"}, {"length", 10}, {"notes", motif}}}},
                        {"patterns", {{{"motif", "m"}, {"start", 0}, {"repeat_count", 256}},
                                      {{"motif", "m"}, {"start", 2560}, {"repeat_count", 44}}}}};
  std::vector<SynthTrackNote> many;
  // 20,001 stored plus 30,000 written makes 50,001, one over the limit. Removing one note below
  // reaches exactly 50,000, which is still allowed.
  for (std::uint32_t id = 1; id <= 20'001; ++id) many.push_back(storedNote(id * 0.1, id));
  EXPECT_EQ(refusalOf(arguments, studioWith(many)), "Track exceeds 50,000 notes");
  many.pop_back();
  EXPECT_NE(refusalOf(arguments, studioWith(many)), "Track exceeds 50,000 notes");
}

}  // namespace
