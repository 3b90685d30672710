// The game mixer's render thread allocates, frees and locks nothing while
// the main thread starts and stops cues and loops, moves their levels,
// places and rates, and frees the sounds the voices let go of.
#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <thread>

#include "app/games/sound/GameVoiceEngine.h"
#include "app/games/sound/GameVoiceMixer.h"
#include "app/games/sound/RallySoundSynthesis.h"
#include "app/platform/audio/AudioOfflineDriver.h"
#include "tests/app/support/RealtimeAllocationCounter.h"

namespace {

using namespace Orvanta;

TEST(GameSoundRealtime, TenSecondsOfMixingWhileCuesComeAndGoAllocateAndLockNothing) {
  GameVoiceMixer mixer({.voices = 6, .masterGain = 0.7f, .output = GameVoiceMixer::Output::none});
  AudioOfflineDriver driver(mixer.engine(), {gameSoundSampleRate, 2}, AudioEngine::streamBlockFrames);
  const std::vector<GameSound> cues{makeGameSound(rallyEffectBuffer("horn", false)),
                                    makeGameSound(rallyEffectBuffer("bump-metal", true)),
                                    makeGameSound(rallyEffectBuffer("light", false))};
  constexpr std::size_t leastFrames = 10 * gameSoundSampleRate;
  std::atomic<bool> mainDone{false};
  std::atomic<std::size_t> framesMade{0};
  const RealtimeCounts before;

  std::thread audio([&] {
    driver.render(std::numeric_limits<std::size_t>::max() / 2, [&](const float*, std::size_t frames) {
      framesMade += frames;
      return !(mainDone.load() && framesMade.load() >= leastFrames);
    });
  });
  // The main thread: each round a fresh loop (made here, freed here once let
  // go of), one-shots over every voice, level, pan and rate moves, stops.
  for (int round = 0; round < 3'000; ++round) {
    const int voice = round % 6;
    if (round % 50 == 0) {
      mixer.play(5, makeGameSound(rallyMotorBuffer()), 0.5f, 0, true, 0.7f + (round % 7) * 0.2f);
    } else if (round % 13 == 0) {
      mixer.stopAll();
    } else if (round % 5 == 0) {
      mixer.stop(voice);
    } else {
      mixer.play(voice, cues[static_cast<std::size_t>(round) % cues.size()], 0.3f, (round % 11) / 5.0f - 1);
    }
    mixer.setGain(5, (round % 10) / 10.0f);
    mixer.setRate(5, 0.5f + (round % 20) / 10.0f);
    mixer.setPan(voice, (round % 3) - 1.0f);
    std::this_thread::yield();
  }
  mainDone.store(true);
  audio.join();
  const RealtimeCounts after;
  EXPECT_GE(framesMade.load(), leastFrames);
  EXPECT_EQ(after.allocations - before.allocations, 0);
  EXPECT_EQ(after.frees - before.frees, 0);
  EXPECT_EQ(after.locks - before.locks, 0);
  // One more block applies the last commands; everything let go of is then
  // freed on this thread.
  driver.render(AudioEngine::streamBlockFrames);
  mixer.setGain(0, 0);
  EXPECT_EQ(mixer.retiredCount(), 0u);
}

}  // namespace
