#include <gtest/gtest.h>

#include <algorithm>

#include "app/synth/studio/SynthTrackStudio.h"
#include "tests/app/support/RealtimeAllocationCounter.h"

namespace {

using namespace Orvanta;

struct SilentPlayer : SynthStudioPlayer {
  int started = 0;
  void startNote(int, const SynthTrackNote&) override { ++started; }
  void controller(int, std::uint8_t, std::uint8_t, std::int64_t) override {}
};

// Four passes of a one-bar loop take with notes, pedals, bends and wheel
// moves held across the loop end, then the limit's stop in the callback:
// nothing allocated, freed or locked on the render thread.
TEST(SynthStudioRealtime, ALongLoopTakeAndItsLimitStopAllocateAndLockNothing) {
  SynthTrackStudio studio;
  studio.songMode = false;
  studio.bars = 1;
  studio.tracks[1].notes = std::make_shared<SynthNoteStorage>(
      std::vector<SynthTrackNote>{{0.5, 0.25, 1, 0, 60, 90, 0, 0}, {2, 1, 2, 0, 64, 90, 0, 0}});
  SynthStudioTake take = SynthTrackStudio::prepareTake();
  ASSERT_TRUE(studio.startMIDIRecording(0, take));
  SilentPlayer player;
  const RealtimeCounts before;
  {
    const RealtimeAudioScope realtime;
    // Held through every pass, so controllers go on being recorded.
    studio.handleMIDIMessage(SynthMIDIMessage::noteOn(1, 30, 90), 1, 0, true);
    for (std::int64_t frame = 0; frame < 4 * 96'000; ++frame) {
      studio.scheduleEvents(player);
      if (frame % 500 == 0) {
        const auto note = static_cast<std::uint8_t>(40 + frame / 500 % 40);
        studio.handleMIDIMessage(SynthMIDIMessage::noteOn(0, note, 90), 1, 0, true);
        studio.handleMIDIMessage(SynthMIDIMessage::controlChange(0, 64, frame % 1'000 == 0 ? 127 : 0), 0, 0, true);
        studio.handleMIDIMessage(SynthMIDIMessage::pitchBend(0, static_cast<int>(frame % 16'384) - 8'192), 0, 0,
                                 true);
      }
      if (frame % 500 == 250)
        studio.handleMIDIMessage(SynthMIDIMessage::noteOff(0, static_cast<std::uint8_t>(40 + frame / 500 % 40), 0),
                                 0, 0, true);
      studio.renderFrame(0.1, 0.1, {});
    }
  }
  // Filled up to the limit outside the callback; the next wheel move stops
  // the take inside it.
  auto& events = studio.tracks[0].controllers;
  const std::size_t recorded = events.size();
  while (events.size() < SynthStudioTrack::maximumControllerEvents) events.push_back(events.back());
  {
    const RealtimeAudioScope realtime;
    studio.handleMIDIMessage(SynthMIDIMessage::controlChange(0, 1, 3), 0, 0, true);
  }
  const RealtimeCounts after;
  EXPECT_FALSE(studio.playing);
  EXPECT_GT(player.started, 0);
  EXPECT_GT(recorded, 900u) << "the pedal and wheel outlive the take's one pass";
  EXPECT_EQ(studio.message, SynthStudioMessage::controllerLimit);
  EXPECT_EQ(after.allocations - before.allocations, 0);
  EXPECT_EQ(after.frees - before.frees, 0);
  EXPECT_EQ(after.locks - before.locks, 0);
}

// A loop take of chords ends, and playback starts with controllers that
// wrap into the loop over 300 passes and a track whose effect has no line
// yet: the notes and the events come out in beat order (ties as recorded)
// and the callback makes no line, allocates, frees and locks nothing.
TEST(SynthStudioRealtime, ATakeEndsAndPlaybackStartsInOrderWithoutAllocating) {
  SynthTrackStudio studio;
  studio.songMode = false;
  studio.bars = 1;
  SynthStudioTake take = SynthTrackStudio::prepareTake();
  ASSERT_TRUE(studio.startMIDIRecording(0, take));
  SilentPlayer player;
  // Two chords: equal beats keep their order of recording.
  const auto takePasses = [&] {
    for (std::int64_t frame = 0; frame < 96'000; ++frame) {
      studio.scheduleEvents(player);
      if (frame % 96'000 == 1'000 || frame % 96'000 == 50'000) {
        for (std::uint8_t note : {60, 64, 67}) studio.handleMIDIMessage(SynthMIDIMessage::noteOn(0, note, 90), 1, 0, true);
      }
      if (frame % 96'000 == 20'000 || frame % 96'000 == 70'000) {
        for (std::uint8_t note : {60, 64, 67}) studio.handleMIDIMessage(SynthMIDIMessage::noteOff(0, note, 0), 0, 0, true);
      }
      studio.renderFrame(0, 0, {});
    }
  };
  SynthPedalSettings reverb;
  reverb.kind = SynthPedalKind::reverb;
  std::vector<SynthMIDIControllerEvent> controllers;
  for (int pass = 0; pass < 300; ++pass)
    for (double beat : {0.5, 1.0, 1.0, 3.5}) controllers.push_back({pass * 4 + beat, 0, 1, pass});
  const RealtimeCounts before;
  {
    const RealtimeAudioScope realtime;
    takePasses();
    studio.stopInCallback();
  }
  const RealtimeCounts ended;
  auto& track = studio.tracks[0];
  ASSERT_TRUE(track.notes);
  const auto notes = track.notes->notes();
  ASSERT_EQ(notes.size(), 2u * 3);
  EXPECT_TRUE(std::ranges::is_sorted(notes, [](const SynthTrackNote& a, const SynthTrackNote& b) {
    return a.beat < b.beat || (a.beat == b.beat && a.id < b.id);
  }));
  EXPECT_EQ(ended.allocations - before.allocations, 0);
  EXPECT_EQ(ended.frees - before.frees, 0);
  EXPECT_EQ(ended.locks - before.locks, 0);

  track.controllers = controllers;
  track.controllerPlayback.reserve(controllers.size());
  track.pedals.emplace_back(reverb, false);
  track.sound.space = 0.5;
  track.spaceEffect.reset();
  {
    const RealtimeAudioScope realtime;
    studio.togglePlayback(true);
  }
  const RealtimeCounts started;
  EXPECT_TRUE(studio.playing);
  EXPECT_FALSE(track.pedals[0].hasDelay()) << "the owner makes the lines";
  EXPECT_FALSE(track.spaceEffect);
  EXPECT_EQ(started.allocations - ended.allocations, 0);
  EXPECT_EQ(started.frees - ended.frees, 0);
  EXPECT_EQ(started.locks - ended.locks, 0);
  auto expected = controllers;
  for (auto& event : expected) event.beat = std::fmod(event.beat, 4.0);
  std::ranges::stable_sort(expected, {}, &SynthMIDIControllerEvent::beat);
  EXPECT_EQ(track.controllerPlayback, expected);
  // Outside a callback the owner's start makes them.
  studio.stop();
  studio.togglePlayback();
  EXPECT_TRUE(track.pedals[0].hasDelay());
  EXPECT_TRUE(track.spaceEffect);
}

}  // namespace
