// The lander's sounds on a hand-driven clock, the mixer rendered by no one:
// the four buffers, the loops' requests, the impact and its release, stop.
#include <gtest/gtest.h>

#include <cmath>

#include "app/games/moon-lander/session/LunarLanderAudio.h"
#include "tests/app/support/ManualClock.h"

namespace {

using Orvanta::GameVoiceMixer;
using Orvanta::LunarLanderAudio;
using Effect = LunarLanderAudio::Effect;

// GoogleTest builds a new fixture for each TEST_F, so no voice, command count or clock time
// carries over from one test to the next.
struct LunarLanderAudioTest : ::testing::Test {
  std::shared_ptr<OrvantaTest::ManualClock> clock = std::make_shared<OrvantaTest::ManualClock>();
  // Must stay declared after clock: members initialise in declaration order, and this initialiser
  // reads the pointer.
  LunarLanderAudio audio{clock, GameVoiceMixer::Output::none};
};

TEST(LunarLanderSounds, EachBufferHasItsLengthStartsAtZeroAndEndsNearZero) {
  const std::pair<Effect, std::size_t> table[] = {
      {Effect::engine, 6'000}, {Effect::rcs, 2'880}, {Effect::leg, 5'760}, {Effect::breakup, 4'320}};
  for (const auto& [effect, frames] : table) {
    const auto samples = LunarLanderAudio::makeBuffer(effect);
    ASSERT_EQ(samples.size(), frames);
    EXPECT_EQ(samples.front(), 0.0f);
    // The first sample must be exactly zero, but the last may be up to 0.01 off, as a decay need
    // not reach zero.
    EXPECT_LT(std::fabs(samples.back()), 0.01f);
    float peak = 0;
    for (float sample : samples) peak = std::max(peak, std::fabs(sample));
    // The two bounds rule out a silent buffer and one that reaches full scale.
    EXPECT_GT(peak, 0.01f);
    EXPECT_LT(peak, 1.0f);
    // A second build must match sample for sample, so nothing in a buffer may vary between calls.
    EXPECT_EQ(LunarLanderAudio::makeBuffer(effect), samples);
  }
  EXPECT_DOUBLE_EQ(LunarLanderAudio::releaseWait(Effect::leg), 0.29);
  EXPECT_DOUBLE_EQ(LunarLanderAudio::releaseWait(Effect::engine), 0.30);
}

TEST_F(LunarLanderAudioTest, TheSameRequestTwiceRestartsNothingAndSilencePauses) {
  audio.setThrust(true, false);
  EXPECT_TRUE(audio.isMainOn());
  EXPECT_TRUE(audio.mixer().loops(LunarLanderAudio::mainVoice));
  const auto sent = audio.mixer().commandsSent();
  audio.setThrust(true, false);
  // An unchanged command count is the proof that the repeated request left the running loop alone.
  EXPECT_EQ(audio.mixer().commandsSent(), sent);
  audio.setThrust(true, true);
  EXPECT_TRUE(audio.isRCSOn());
  audio.setThrust(false, false);
  EXPECT_FALSE(audio.mixer().isRunning());
  EXPECT_EQ(audio.mixer().sound(LunarLanderAudio::mainVoice), nullptr);
}

TEST_F(LunarLanderAudioTest, AnImpactEndsAfterItsReleaseWaitAndASecondOneIsNotCutShortByTheFirst) {
  audio.setThrust(true, false);
  audio.playImpact(false);
  // The impact silences the loops first.
  EXPECT_FALSE(audio.isMainOn());
  EXPECT_TRUE(audio.isImpacting());
  // 5'760 frames is the leg buffer's length, so false picks leg; true below gives 4'320, the
  // break-up.
  EXPECT_EQ(audio.mixer().sound(LunarLanderAudio::impactVoice)->frameLength(), 5'760u);
  clock->advance(0.28);
  EXPECT_TRUE(audio.isImpacting());
  // 0.28 falls short of the leg's 0.29 wait; 0.28 + 0.02 = 0.30 is past it.
  clock->advance(0.02);
  EXPECT_FALSE(audio.isImpacting());
  EXPECT_FALSE(audio.mixer().isRunning());

  audio.playImpact(false);
  clock->advance(0.2);
  audio.playImpact(true);
  // Counted from the first impact this is 0.2 + 0.15 = 0.35, beyond its 0.29, yet only 0.15 into
  // the second.
  clock->advance(0.15);
  // The first impact's release time has passed: the break-up still plays.
  EXPECT_TRUE(audio.isImpacting());
  EXPECT_EQ(audio.mixer().sound(LunarLanderAudio::impactVoice)->frameLength(), 4'320u);
  // Called mid-sound with no clock advance after it, so the voice must be dropped at once, not at
  // its release.
  audio.stop();
  EXPECT_FALSE(audio.isImpacting());
  EXPECT_EQ(audio.mixer().sound(LunarLanderAudio::impactVoice), nullptr);
  EXPECT_FALSE(audio.mixer().isRunning());
}

}  // namespace
