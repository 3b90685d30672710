/*
 * Drives the multitrack studio frame by frame without audio hardware and checks its recording,
 * playback, looping, quantizing, mixing and note storage. Most transport tests arm a take or
 * toggle playback, feed MIDI messages between runs of frames, and then read the studio's tracks or
 * what the recording player was told to start. Time is counted in frames at 48,000 a second, so at
 * the default 120 bpm one beat is 24,000 frames and the default four-bar loop is 384,000. The
 * tests rely on those defaults, so a change to tempo or bar count shifts nearly every number here.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

#include "app/synth/studio/SynthTrackStudio.h"

namespace {

using namespace Orvanta;

struct RecordingPlayer : SynthStudioPlayer {
  struct Started {
    int track;
    std::int64_t frame;
    SynthTrackNote note;
  };
  std::vector<Started> notes;
  std::vector<SynthMIDIControllerEvent> controllers;
  // Not owned, and null until runFrames sets it. startNote reads through it, so a player must be
  // driven by runFrames and not handed to scheduleEvents directly.
  const SynthTrackStudio* studio = nullptr;
  void startNote(int track, const SynthTrackNote& note) override {
    // Stamps the note with the running frame count, which does not wrap at the loop end, so a note
    // at beat 1 on the second pass is stamped 408,000 and not 24,000.
    notes.push_back({track, studio->elapsedFrames, note});
  }
  void controller(int, std::uint8_t channel, std::uint8_t controller, std::int64_t value) override {
    controllers.push_back({0, channel, controller, value});
  }
};

// One frame as the renderer drives it.
void runFrames(SynthTrackStudio& studio, RecordingPlayer& player, std::int64_t frames) {
  player.studio = &studio;
  for (std::int64_t frame = 0; frame < frames; ++frame) {
    // Events are scheduled before the frame is rendered, because rendering moves the position on;
    // the other way round, each start would be stamped a frame late.
    studio.scheduleEvents(player);
    studio.renderFrame(0, 0, {});
  }
}

SynthMIDIMessage on(std::uint8_t note, std::uint8_t velocity = 100) { return SynthMIDIMessage::noteOn(0, note, velocity); }
SynthMIDIMessage off(std::uint8_t note) { return SynthMIDIMessage::noteOff(0, note, 0); }

SynthTrackStudio loopStudio() {
  SynthTrackStudio studio;
  // A new studio is in song mode, where the end follows the content; with it off, the transport
  // wraps at the bar count.
  studio.songMode = false;
  return studio;
}

// Returns whether the studio accepted the take. An accepted take on a stopped studio also starts
// the transport, so tests need no togglePlayback after it.
bool arm(SynthTrackStudio& studio, int track) {
  SynthStudioTake take = SynthTrackStudio::prepareTake();
  return studio.startMIDIRecording(track, take);
}

TEST(SynthQuantization, SnapsByGridAndStrength) {
  struct Case {
    SynthQuantizeGrid grid;
    double strength, beat, expected;
  };
  // The beat moves towards its nearest grid line by the strength: 1.2 on sixteenths has its line
  // at 1.25, and half the distance gives 1.225. Ties go up, so 0.25 on eighths becomes 0.5.
  // Strengths 2 and -1 act as 1 and 0, NaN leaves the beat alone, and -0.6 would snap to -1 but is
  // held at 0.
  for (const Case& c : {Case{SynthQuantizeGrid::sixteenth, 0.5, 1.1, 1.05},
                        Case{SynthQuantizeGrid::sixteenth, 0.5, 1.2, 1.225},
                        Case{SynthQuantizeGrid::eighth, 1, 0.25, 0.5},
                        Case{SynthQuantizeGrid::eighth, 1, 0.75, 1.0},
                        Case{SynthQuantizeGrid::triplet, 1, 0.5, 0.6666666666666666},
                        Case{SynthQuantizeGrid::quarter, 2, 1.4, 1.0},
                        Case{SynthQuantizeGrid::quarter, -1, 1.4, 1.4},
                        Case{SynthQuantizeGrid::quarter, NAN, 1.4, 1.4},
                        Case{SynthQuantizeGrid::quarter, 1, -0.6, 0.0}}) {
    const SynthQuantization quantization{true, c.grid, c.strength};
    EXPECT_DOUBLE_EQ(quantization.apply(c.beat), c.expected) << c.beat << " strength " << c.strength;
  }
  // Quantization is off by default and then returns its input exactly, even a negative beat that
  // the enabled path would raise to 0.
  EXPECT_EQ(SynthQuantization{}.apply(-0.3), -0.3);
  EXPECT_EQ(synthGridFromSpacing(0.3), std::nullopt);
  EXPECT_EQ(synthGridFromSpacing(0.3333333333333333), SynthQuantizeGrid::triplet);
}

TEST(SynthTrackStudio, ANewStudioAndItsLength) {
  SynthTrackStudio studio;
  EXPECT_EQ(studio.bpm, 120);
  EXPECT_EQ(studio.bars, 4);
  EXPECT_TRUE(studio.songMode);
  EXPECT_EQ(studio.lengthBeats(), 16);
  EXPECT_FALSE(studio.needsProcessing());
  studio.togglePlayback();
  EXPECT_FALSE(studio.playing) << "nothing to play";
  // Content shorter than the bars does not shorten the song: the length is the larger of 4 bars of
  // 4 beats and the furthest content end.
  studio.tracks[1].contentEndBeat = 10;
  EXPECT_EQ(studio.lengthBeats(), 16);
  studio.tracks[2].contentEndBeat = 40;
  EXPECT_EQ(studio.lengthBeats(), 40);
  EXPECT_EQ(loopStudio().loopFrames(), 384'000);
}

TEST(SynthTrackStudio, TempoAndBarsStayWhatASessionMayHold) {
  // Fractions round to a whole tempo between 60 and 180, and NaN falls back to the default 120.
  for (auto [given, expected] : {std::pair{20.0, 60}, {61.4, 61}, {500.0, 180}, {NAN, 120}})
    EXPECT_EQ(SynthTrackStudio::clampedBpm(given), expected) << given;
  // Bar counts go down to the nearest of 1, 2, 4 and 8, so 3 gives 2 and 7 gives 4; values outside
  // that range take the nearest end.
  for (auto [given, expected] : {std::pair{0, 1}, {1, 1}, {3, 2}, {4, 4}, {7, 4}, {100, 8}})
    EXPECT_EQ(SynthTrackStudio::clampedBars(given), expected) << given;
}

TEST(SynthTrackStudio, SeekClampsInLoopModeAndIsRefusedWhilePlaying) {
  SynthTrackStudio studio = loopStudio();
  // Seek takes beats. Beat 100 lies past the 16-beat loop, so the position lands 25 frames short
  // of the end, still inside the loop; landing on the end itself would already be the next pass.
  studio.seek(100);
  EXPECT_EQ(studio.position, 383'975);
  EXPECT_EQ(studio.elapsedFrames, 383'975);
  // NaN leaves the position where it was instead of resetting it.
  studio.seek(NAN);
  EXPECT_EQ(studio.position, 383'975);
  studio.seek(-3);
  EXPECT_EQ(studio.position, 0);
  ASSERT_TRUE(arm(studio, 0));
  studio.seek(4);
  EXPECT_EQ(studio.position, 0) << "ignored while playing";
}

TEST(SynthTrackStudio, ALoopTakeEndsAtTheLoopEndAndPlaysBackOnTheNextPass) {
  SynthTrackStudio studio = loopStudio();
  RecordingPlayer player;
  ASSERT_TRUE(arm(studio, 0));
  EXPECT_TRUE(studio.tracks[0].recording);
  runFrames(studio, player, 24'000);  // beat 1
  // The second argument is the note's seed; 77 is looked for again when the note plays back.
  studio.handleMIDIMessage(on(60), 77, 0, true);
  EXPECT_DOUBLE_EQ(studio.tracks[0].notes->note(0).duration, 15) << "provisional: to the loop end";
  runFrames(studio, player, 12'000);
  studio.handleMIDIMessage(off(60), 0, 0, true);
  EXPECT_DOUBLE_EQ(studio.tracks[0].notes->note(0).duration, 0.5);
  // 36,000 frames have already run, so this stops on the loop's last frame, with the take still
  // open. The single frame after it has to do the wrap and end the take.
  runFrames(studio, player, 384'000 - 36'000 - 1);
  EXPECT_EQ(studio.position, 383'999);
  EXPECT_TRUE(studio.tracks[0].recording);
  runFrames(studio, player, 1);
  EXPECT_EQ(studio.position, 0);
  EXPECT_FALSE(studio.tracks[0].recording);
  // A loop take's content is the whole 16-beat loop, although its only note ends at beat 1.5.
  EXPECT_EQ(studio.tracks[0].contentEndBeat, 16);
  EXPECT_TRUE(player.notes.empty()) << "a recording track plays nothing back";
  runFrames(studio, player, 30'000);
  ASSERT_EQ(player.notes.size(), 1u);
  // The position went back to 0 but the elapsed count ran on: one full pass plus the note's beat.
  EXPECT_EQ(player.notes[0].frame, 384'000 + 24'000);
  EXPECT_EQ(player.notes[0].note.seed, 77u);
  EXPECT_EQ(player.notes[0].note.pitch, 60);
}

TEST(SynthTrackStudio, ATakeArmedMidLoopWaitsForTheLoopStart) {
  SynthTrackStudio studio = loopStudio();
  RecordingPlayer player;
  ASSERT_TRUE(arm(studio, 0));
  runFrames(studio, player, 10);
  studio.handleMIDIMessage(on(60), 1, 0, true);
  studio.handleMIDIMessage(off(60), 0, 0, true);
  // Completes the first pass, which ends the take on track 0 and leaves the loop playing, so the
  // next take can be armed in the middle of it.
  runFrames(studio, player, 384'000 - 10);
  runFrames(studio, player, 6 * 24'000);  // beat 6
  ASSERT_TRUE(arm(studio, 1));
  EXPECT_TRUE(studio.tracks[1].queued);
  studio.handleMIDIMessage(on(62), 1, 0, true);
  // A queued take already has its note store, but notes played before the loop start are not
  // written to it.
  EXPECT_EQ(studio.tracks[1].notes->count(), 0u);
  // Runs out the pass and then one frame more, since the queued take begins with the new pass. The
  // next note therefore sits at 1/24,000 of a beat, about 0.00004, which the tolerance below
  // allows for.
  runFrames(studio, player, 384'000 - 6 * 24'000 + 1);
  EXPECT_TRUE(studio.tracks[1].recording);
  studio.handleMIDIMessage(on(64), 1, 0, true);
  EXPECT_EQ(studio.tracks[1].notes->count(), 1u);
  EXPECT_NEAR(studio.tracks[1].notes->note(0).beat, 0, 1e-4);
  EXPECT_FALSE(arm(studio, 2)) << "while another track records";
  studio.stop();
  // Track 0 still holds its first take, so it is refused even with the transport stopped, while
  // the empty track 2 is accepted.
  EXPECT_FALSE(arm(studio, 0)) << "a take never overdubs";
  EXPECT_TRUE(arm(studio, 2));
}

TEST(SynthTrackStudio, HeldNotesAndKeysEndWhereTheyShould) {
  SynthTrackStudio studio;
  RecordingPlayer player;
  ASSERT_TRUE(arm(studio, 0));
  studio.handleMIDIMessage(on(60), 1, 0, true);
  runFrames(studio, player, 12'000);
  studio.handleMIDIMessage(on(60), 2, 0, true);  // struck again without a release
  runFrames(studio, player, 6'000);
  studio.handleMIDIMessage(on(60, 0), 0, 0, true);  // velocity 0 releases
  auto& notes = *studio.tracks[0].notes;
  ASSERT_EQ(notes.count(), 2u);
  // The second strike at beat 0.5 closes the first note there, so one key never leaves two notes
  // open.
  EXPECT_DOUBLE_EQ(notes.note(0).duration, 0.5);
  EXPECT_DOUBLE_EQ(notes.note(1).duration, 0.25);
  // The on-screen keys hold by voice: a key of its own, released on the
  // track that recorded it after the selection moved.
  studio.handleMIDIMessage(on(60), 3, 9, false);
  studio.handleMIDIMessage(on(60), 4, 0, true);
  studio.selected = 2;
  runFrames(studio, player, 2'400);
  // Two notes of pitch 60 are held now. The 9 picks the on-screen one, note 2, after 2,400 frames
  // or 0.1 beat, and the keyboard's note 3 stays pending until stop.
  studio.handleMIDIMessage(off(60), 0, 9, false);
  EXPECT_DOUBLE_EQ(notes.note(2).duration, 0.1);
  EXPECT_EQ(studio.tracks[0].pendingCount, 1u);
  studio.stop();
  EXPECT_EQ(studio.tracks[0].pendingCount, 0u);
  EXPECT_DOUBLE_EQ(notes.note(3).duration, 0.1) << "stop gives a held note its real length";
}

TEST(SynthTrackStudio, StopDropsQueuedTakesAndTrimsPages) {
  SynthTrackStudio studio = loopStudio();
  RecordingPlayer player;
  studio.tracks[2].notes = std::make_shared<SynthNoteStorage>();
  for (int page = 0; page < 4; ++page) studio.tracks[2].notes->addPage();
  for (std::size_t index = 0; index < 1'500; ++index)
    studio.tracks[2].notes->set({double(index) / 100, 0.1, std::uint32_t(index + 1), 0, 60, 90, 0, 0}, index);
  // Notes written with set do not count until setCount covers them, so the pages are filled first.
  studio.tracks[2].notes->setCount(1'500);
  studio.tracks[3].notes = std::make_shared<SynthNoteStorage>();
  // The transport must already be running past the loop start; armed while stopped, the take would
  // begin at once and not be queued.
  studio.togglePlayback();
  runFrames(studio, player, 100);
  ASSERT_TRUE(arm(studio, 1));
  ASSERT_TRUE(studio.tracks[1].queued);
  studio.stop();
  EXPECT_FALSE(studio.playing);
  EXPECT_EQ(studio.tracks[1].notes, nullptr);
  // A page holds 1,024 notes, so 1,500 notes need two of the four pages and stop gives back the
  // rest.
  EXPECT_EQ(studio.tracks[2].notes->pageCount(), 2u);
  EXPECT_EQ(studio.tracks[3].notes, nullptr) << "an empty store is removed";
}

TEST(SynthTrackStudio, StorageFullStopsTheTakeAndKeepsItsNotes) {
  struct Case {
    std::size_t pages, fits;
  };
  for (const Case& c : {Case{2, 2'048}, Case{SynthNoteStorage::maximumPages, SynthNoteStorage::maximumNotes}}) {
    SynthTrackStudio studio;
    // The store gets all its pages before recording starts. Incoming notes do not add pages, so
    // the two-page case fills at 2,048 even though the overall maximum is higher.
    SynthStudioTake take = SynthTrackStudio::prepareTake();
    while (take.notes->pageCount() < c.pages) take.notes->addPage();
    ASSERT_TRUE(studio.startMIDIRecording(0, take));
    for (std::size_t index = 0; index < c.fits; ++index) {
      studio.handleMIDIMessage(on(60), 0, 0, true);
      studio.handleMIDIMessage(off(60), 0, 0, true);
    }
    // Filling the last slot is allowed; it is the next note that finds no room and stops the
    // transport.
    EXPECT_TRUE(studio.playing);
    studio.handleMIDIMessage(on(61), 0, 0, true);
    EXPECT_FALSE(studio.playing) << c.pages;
    EXPECT_EQ(studio.message, SynthStudioMessage::storageFull);
    EXPECT_EQ(studio.tracks[0].notes->count(), c.fits);
    EXPECT_EQ(synthStudioMessageText(studio.message),
              "MIDI storage is full. Recording stopped; recorded notes are preserved.");
  }
}

TEST(SynthTrackStudio, TheControllerLimitStopsTheTransport) {
  SynthTrackStudio studio;
  ASSERT_TRUE(arm(studio, 0));
  studio.handleMIDIMessage(SynthMIDIMessage::pitchBend(0, -8192), 0, 0, true);
  studio.handleMIDIMessage(SynthMIDIMessage::channelPressure(0, 90), 0, 0, true);
  const auto& events = studio.tracks[0].controllers;
  // Pitch bend and channel pressure share the controller list under numbers 128 and 129, just
  // above the 0 to 127 of real control changes, so they cannot be mistaken for one. Bend keeps its
  // sign.
  EXPECT_EQ(events[0], (SynthMIDIControllerEvent{0, 0, 128, -8192}));
  EXPECT_EQ(events[1], (SynthMIDIControllerEvent{0, 0, 129, 90}));
  while (events.size() < SynthStudioTrack::maximumControllerEvents)
    studio.handleMIDIMessage(SynthMIDIMessage::controlChange(0, 1, 5), 0, 0, true);
  EXPECT_TRUE(studio.playing);
  studio.handleMIDIMessage(SynthMIDIMessage::controlChange(0, 1, 6), 0, 0, true);
  EXPECT_FALSE(studio.playing);
  EXPECT_EQ(studio.message, SynthStudioMessage::controllerLimit);
  EXPECT_EQ(events.size(), SynthStudioTrack::maximumControllerEvents);
  // The event over the limit, with value 6, was dropped and did not replace an earlier one.
  EXPECT_EQ(events.back().value, 5);
}

TEST(SynthTrackStudio, LoopTakesKeepThePlaybackListAsAStableSortWouldAndSustainOutlivesTheTake) {
  // The fixed seed makes each run use the same event times, so a failure can be repeated.
  std::mt19937 random(7);
  for (int round = 0; round < 3; ++round) {
    SynthTrackStudio studio = loopStudio();
    studio.bars = 1;
    RecordingPlayer player;
    ASSERT_TRUE(arm(studio, 0));
    studio.handleMIDIMessage(on(60), 0, 0, true);  // held past the take, keeps controllers recording
    studio.handleMIDIMessage(SynthMIDIMessage::controlChange(0, 64, 127), 0, 0, true);
    // About three passes of the loop, with runs of events on equal beats.
    for (int event = 0; event < 300; ++event) {
      // About a third of the steps run no frames, which puts neighbouring events on exactly the
      // same beat; without such ties the order of equal beats would go untested.
      runFrames(studio, player, random() % 3 == 0 ? 0 : random() % 2'000);
      studio.handleMIDIMessage(SynthMIDIMessage::controlChange(0, 1, random() % 128), 0, 0, true);
    }
    EXPECT_FALSE(studio.tracks[0].recording);
    auto expected = studio.tracks[0].controllers;
    // Recorded beats run on past the loop end while the note is held, so they are folded into the
    // 4-beat loop: 5.5 becomes 1.5. The copy is folded, not the track's own list.
    for (auto& event : expected) event.beat = std::fmod(event.beat, 4.0);
    // The sort must be stable, since equal beats have to keep the order they arrived in: a
    // controller's last value on a beat is the one that remains in force.
    std::ranges::stable_sort(expected, {}, &SynthMIDIControllerEvent::beat);
    EXPECT_EQ(studio.tracks[0].controllerPlayback, expected);
  }
}

TEST(SynthTrackStudio, PlaybackTimingCases) {
  // A note at 15.99 snapped to the quarter grid is held just inside the loop.
  {
    SynthTrackStudio studio = loopStudio();
    studio.tracks[0].notes = std::make_shared<SynthNoteStorage>(
        std::vector<SynthTrackNote>{{15.99, 0.1, 1, 0, 60, 90, 0, 0}});
    // Snapping 15.99 to quarters gives 16, the loop end, which playback never reaches, so the
    // start is held 25 frames before it.
    studio.tracks[0].quantization = {true, SynthQuantizeGrid::quarter, 1};
    RecordingPlayer player;
    studio.togglePlayback();
    runFrames(studio, player, 384'000);
    ASSERT_EQ(player.notes.size(), 1u);
    EXPECT_EQ(player.notes[0].frame, 383'975);
  }
  // A seek into a long note does not start it; the next note plays.
  {
    SynthTrackStudio studio;
    studio.tracks[0].notes = std::make_shared<SynthNoteStorage>(
        std::vector<SynthTrackNote>{{1, 8, 1, 0, 60, 90, 0, 0}, {4, 1, 2, 0, 62, 90, 0, 0}});
    // Seeking comes before playback because it is refused while the transport runs.
    studio.seek(2);
    RecordingPlayer player;
    studio.togglePlayback();
    runFrames(studio, player, 3 * 24'000);
    ASSERT_EQ(player.notes.size(), 1u);
    EXPECT_EQ(player.notes[0].note.id, 2u);
  }
  // Song mode stops by itself past the content's end plus 16 beats.
  {
    SynthTrackStudio studio;
    studio.tracks[0].notes = std::make_shared<SynthNoteStorage>(
        std::vector<SynthTrackNote>{{0, 40, 1, 0, 60, 90, 0, 0}});
    studio.tracks[0].contentEndBeat = 40;
    RecordingPlayer player;
    studio.togglePlayback();
    // The content ends at beat 40 and 16 more beats are allowed, so after 56 beats of frames the
    // song is still playing and one further frame ends it.
    runFrames(studio, player, 56 * 24'000);
    EXPECT_TRUE(studio.playing);
    runFrames(studio, player, 1);
    EXPECT_FALSE(studio.playing);
    EXPECT_TRUE(studio.completedNaturally);
    studio.togglePlayback();
    // Starting again after a natural end goes back to the beginning instead of resuming past the
    // content.
    EXPECT_EQ(studio.position, 0);
  }
}

TEST(SynthTrackStudio, MixGainsLoopAudioAndMetronome) {
  SynthTrackStudio studio;
  studio.tracks[2].solo = true;
  std::pair<double, double> mixed;
  // Each track feeds in 1, so the result is the soloed track's 1 plus what is left of the three
  // fading gains; a sum of exactly 1 would mean that they were cut.
  for (int frame = 0; frame < 2'000; ++frame) mixed = studio.renderFrame(0, 0, {{{1, 1}, {1, 1}, {1, 1}, {1, 1}}});
  EXPECT_GT(mixed.first, 1.0) << "track 2 stays; the others fade, not cut";
  EXPECT_LT(mixed.first, 1.1);
  EXPECT_LT(studio.tracks[0].smoothedGain, 0.05);
  EXPECT_GT(studio.tracks[0].smoothedGain, 0.0);

  SynthTrackStudio looped;
  looped.metronome = true;
  looped.tracks[0].audio = std::make_shared<SynthLoopAudio>(1'000);
  std::ranges::fill(looped.tracks[0].audio->samples(), 0.5f);
  looped.tracks[0].muted = false;
  looped.togglePlayback();
  std::vector<double> left;
  for (int frame = 0; frame < 48'000; ++frame) left.push_back(looped.renderFrame(0, 0, {}).first);
  // The expected metronome click: a sine that starts at 0.09 and falls by a factor of e every 160
  // frames, at 1,320 Hz on the first beat and 880 Hz on the second.
  auto click = [](double offset, double frequency) {
    return std::sin(frequency * 2 * offset * std::numbers::pi / 48'000) * std::exp(offset / -160.0) * 0.09;
  };
  // Loop audio fades in linearly over 96 frames, so at frame 48 the constant 0.5 is at half level,
  // 0.25, with the click added.
  EXPECT_NEAR(left[48], 0.5 * 48 / 96 + click(48, 1'320), 1e-6) << "faded in";
  EXPECT_NEAR(left[500], 0.5 + click(500, 1'320), 1e-6);
  // The audio ends at frame 1,000. Frame 1,200 is 33 whole cycles into the 1,320 Hz click, where
  // its sine is zero, so the fading click cannot disturb the tight tolerance.
  EXPECT_NEAR(left[1'200], 0, 1e-12) << "silent past the buffer";
  EXPECT_NEAR(left[24'010], click(10, 880), 1e-9);
}

TEST(SynthTrackStudio, AnAudioTakeStopsAtItsBufferEnd) {
  SynthTrackStudio studio;
  studio.tracks[1].audio = std::make_shared<SynthLoopAudio>(100);
  studio.selected = 1;
  studio.togglePlayback();
  studio.tracks[1].recording = true;
  for (int frame = 0; frame < 100; ++frame) studio.renderFrame(0.25, -0.25, {});
  EXPECT_FALSE(studio.tracks[1].recording);
  EXPECT_EQ(studio.tracks[1].recordedFrames, 100);
  // Samples are interleaved left and right, so 100 frames take 200 values and index 199 is the
  // right channel of the last frame.
  EXPECT_EQ(studio.tracks[1].audio->samples()[199], -0.25f);
}

TEST(SynthTrackStudio, SpaceEchoIsMadeOnceAndOnlyWithSpace) {
  SynthStudioTrack dry;
  dry.sound.space = 0;
  dry.prepareEffects();
  EXPECT_FALSE(dry.spaceEffect);
  SynthStudioTrack wide;
  wide.sound.space = 1;
  wide.prepareEffects();
  ASSERT_TRUE(wide.spaceEffect);
  const QUuid first = wide.spaceEffect->settings().id;
  wide.prepareEffects();
  // The same id after a second call shows the effect was kept; a rebuilt one would carry a new id
  // and lose its running echo.
  EXPECT_EQ(wide.spaceEffect->settings().id, first);
  EXPECT_DOUBLE_EQ(wide.spaceEffect->settings().mix, 0.28);
}

TEST(SynthNoteStorage, SortByBeatRestoresOrderAndPageEnds) {
  SynthNoteStorage storage;
  storage.addPage();
  storage.addPage();
  std::vector<double> beats;
  std::mt19937 random(3);
  for (std::size_t index = 0; index < 1'500; ++index) {
    // Beats fall on 400 quarter steps from 0 to 99.75, so 1,500 notes are bound to share some, and
    // the sort has to move notes across the page boundary.
    beats.push_back(double(random() % 400) / 4);
    storage.set({beats.back(), 1, std::uint32_t(index + 1), 0, 60, 90, 0, 0}, index);
  }
  storage.setCount(1'500);
  storage.sortByBeat();
  const auto notes = storage.notes();
  EXPECT_TRUE(std::ranges::is_sorted(notes, {}, &SynthTrackNote::beat));
  for (std::size_t index = 1; index < notes.size(); ++index)
    if (notes[index].beat == notes[index - 1].beat) {
      // Ids were given in insertion order, so rising ids on equal beats show that the sort is
      // stable.
      EXPECT_LT(notes[index - 1].id, notes[index].id);
    }
  // Notes still sounding at the window's start count too: with a length of 1, one at 97.25 is
  // included, but one at 97 ends exactly at 98 and is not.
  EXPECT_EQ(storage.notes(98, 200, 10'000).size(),
            std::size_t(std::ranges::count_if(beats, [](double beat) { return beat + 1 > 98; })));
}

}  // namespace
