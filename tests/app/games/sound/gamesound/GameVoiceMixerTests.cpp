// The voice mixer rendered offline: levels, places, loops, rates, stops, the
// sounds kept until the render thread lets go, and the cue bank's budget.
#include <gtest/gtest.h>

#include <cmath>

#include "app/games/sound/GameSoundBank.h"
#include "app/games/sound/GameVoiceEngine.h"
#include "app/games/sound/GameVoiceMixer.h"
#include "app/platform/audio/AudioOfflineDriver.h"

namespace {

using namespace Orvanta;

// Plays constant and ramp sounds through a mixer that has no output device and checks the samples
// that come out. Commands given to the mixer take effect in the output when the driver renders, so
// the order of play, render and stop decides what each block holds. An expected sample is the
// source value times the voice's gain times the master gain of 0.5, with one side lowered by the
// pan. The bank test stands apart and counts how often its maker runs.
GameSound constant(float value, std::size_t frames) { return makeGameSound(std::vector<float>(frames, value)); }

struct Render {
  std::vector<float> left, right;
};

struct MixerTest : ::testing::Test {
  GameVoiceMixer mixer{{.voices = 3, .masterGain = 0.5f, .output = GameVoiceMixer::Output::none}};
  AudioOfflineDriver driver{mixer.engine(), {gameSoundSampleRate, 2}, 256};

  Render render(std::size_t frames) {
    const auto interleaved = driver.render(frames);
    Render out;
    for (std::size_t i = 0; i + 1 < interleaved.size(); i += 2) {
      out.left.push_back(interleaved[i]);
      out.right.push_back(interleaved[i + 1]);
    }
    return out;
  }
};

TEST_F(MixerTest, AVoicePlaysItsSoundOnceAtItsGainAndPanUnderTheMasterGain) {
  mixer.start();
  mixer.play(0, constant(0.5f, 1'000), 0.8f, 0.5f);
  const Render out = render(2'048);
  // Pan right keeps the right side whole and halves the left.
  EXPECT_NEAR(out.right[500], 0.5f * 0.8f * 0.5f, 1e-6);
  EXPECT_NEAR(out.left[500], 0.5f * 0.8f * 0.5f * 0.5f, 1e-6);
  // Frame 1,200 lies past the sound's 1,000 frames, and a voice that does not loop leaves exact
  // silence behind it.
  EXPECT_EQ(out.right[1'200], 0.0f);
  EXPECT_FALSE(mixer.engine().isSounding(0));
}

TEST_F(MixerTest, LoopsWrapAndTheRateResamples) {
  std::vector<float> ramp(100);
  for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<float>(i) / 100;
  mixer.play(1, makeGameSound(ramp), 1, 0, true, 2);
  const Render out = render(512);
  // Two source frames per output frame: the 100-frame loop comes round every 50.
  EXPECT_NEAR(out.left[10], 0.5f * 0.20f, 1e-6);
  // Output frame 60 reads source frame 120, which wraps to 20, the same one that frame 10 read:
  // 0.20 x 0.5 = 0.10.
  EXPECT_NEAR(out.left[60], 0.5f * 0.20f, 1e-6);
  EXPECT_TRUE(mixer.engine().isSounding(1));
  mixer.stop(1);
  const Render after = render(256);
  EXPECT_EQ(after.left[10], 0.0f);
}

TEST_F(MixerTest, ASoundLetGoOfStaysAliveUntilTheRenderThreadHasAppliedTheStop) {
  GameSound first = constant(0.3f, 10'000);
  const std::weak_ptr<const GameSoundBuffer> watched = first;
  // The move matters: a copy left in the test would keep the buffer alive and the weak pointer
  // could never expire.
  mixer.play(0, std::move(first), 1, 0, true);
  render(256);
  mixer.play(0, constant(0.1f, 10'000), 1, 0, true);
  // Not yet applied: the render thread may still be reading it.
  EXPECT_FALSE(watched.expired());
  render(256);
  // Rendering alone frees nothing here; the next call on the mixer's own side collects what the
  // render thread has let go of.
  mixer.setGain(0, 0.5f);
  EXPECT_TRUE(watched.expired());
  EXPECT_EQ(mixer.retiredCount(), 0u);
}

TEST_F(MixerTest, StoppingAnIdleVoiceSendsNothing) {
  mixer.stop(2);
  mixer.stopAll();
  EXPECT_EQ(mixer.commandsSent(), 0u);
  mixer.play(2, constant(0.1f, 10), 1);
  mixer.stopAll();
  // The voice was already stopped by stopAll, so the count stays at one play and one stop, though
  // no block was rendered in between.
  mixer.stop(2);
  EXPECT_EQ(mixer.commandsSent(), 2u);
}

TEST_F(MixerTest, AGainStepGlidesOverOneBlock) {
  mixer.play(0, constant(1, 10'000), 0, 0, true);
  render(256);
  mixer.setGain(0, 1);
  const Render out = render(256);
  EXPECT_GT(out.left[0], 0.0f);
  // A straight glide stands near 101/256 x 0.5 = 0.2 here; a jump would already give 0.5.
  EXPECT_LT(out.left[100], 0.5f * 0.5f);
  EXPECT_NEAR(out.left[255], 0.5f, 1e-5);
}

TEST(GameSoundBank, KeepsWithinItsBudgetOldestFirstAndMakesAnEvictedSoundAgain) {
  GameSoundBank bank({.sounds = 3, .frames = 250});
  int made = 0;
  const auto maker = [&](std::size_t frames) {
    return [&made, frames] {
      ++made;
      return makeGameSound(std::vector<float>(frames));
    };
  };
  const GameSound a = bank.sound("a", maker(100));
  EXPECT_EQ(bank.sound("a", maker(100)), a);
  bank.sound("b", maker(100));
  // Over the frame budget: "a" goes.
  bank.sound("c", maker(100));
  EXPECT_FALSE(bank.contains("a"));
  EXPECT_EQ(bank.cachedFrames(), 200u);
  bank.sound("d", maker(10));
  bank.sound("e", maker(10));
  // Over the count: "b" goes.
  EXPECT_FALSE(bank.contains("b"));
  EXPECT_EQ(bank.count(), 3u);
  // The test still holds the first "a", so a newly made buffer cannot share its address.
  EXPECT_NE(bank.sound("a", maker(100)), a);
  EXPECT_EQ(made, 6);
  // A maker may return null: the caller gets the null and nothing is stored under the name.
  EXPECT_EQ(bank.sound("none", [] { return GameSound(); }), nullptr);
  EXPECT_FALSE(bank.contains("none"));
}

}  // namespace
