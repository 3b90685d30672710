// The synthesizer's studio on a private PulseAudio server, with what the
// stream's thread allocates counted.
#include <gtest/gtest.h>

#include "app/synth/service/SynthesizerService.h"
#include "tests/app/support/RealtimeAllocationCounter.h"
#include "tests/app/synth/service/synthservice/SynthSoundFixture.h"

using namespace Orvanta;
using OrvantaTest::SynthServiceOnPrivateSoundServer;

namespace {

// Idle, a recorded track that is not selected gives its effect's line and
// its echo up; Play makes them again before the song sounds, so the loop
// plays through its delay.
TEST_F(SynthServiceOnPrivateSoundServer, PlayGivesAnIdleTracksEffectsBackBeforeItSounds) {
  SynthesizerService synth(*defaults_, false, false);
  ASSERT_NO_FATAL_FAILURE(startOneBarLoop(synth));
  synth.setSelectedTrack(1);
  synth.addStudioPedal(SynthPedalKind::analogDelay);
  ASSERT_EQ(synth.studioStatus().tracks[1].pedals.size(), 1u);
  ASSERT_NO_FATAL_FAILURE(recordOneNote(synth, 1, 100));
  synth.stopStudio();
  synth.setSelectedTrack(0);
  const auto track = [&] { return synth.renderEngine().readout().studio.tracks[1]; };
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        synth.refreshStatus();
        return synth.renderEngine().readout().studio.selected == 0 && track().idleLines == 0 && !track().idleEcho;
      },
      30'000))
      << "the idle trim took nothing";

  const RealtimeCounts before;
  synth.toggleStudioPlayback();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        synth.refreshStatus();
        return synth.renderEngine().readout().studio.playing;
      },
      5'000));
  EXPECT_EQ(track().idleLines, 1u) << "the delay plays without its line";
  EXPECT_TRUE(track().idleEcho) << "the track plays without its echo";
  EXPECT_EQ(realtimeAllocations.load() - before.allocations, 0) << "made on the stream's thread";
  synth.stopStudio();
}

}  // namespace
