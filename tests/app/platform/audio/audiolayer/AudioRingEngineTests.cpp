// The ring engine the player's sound runs on: it waits until primed, plays
// what the producer wrote at the volume set, counts a short ring as an
// underrun only while playing and before the end, and a reset empties it.
#include <gtest/gtest.h>

#include <vector>

#include "app/platform/audio/AudioOfflineDriver.h"
#include "app/platform/audio/AudioRingEngine.h"

namespace {

using namespace Orvanta;

TEST(AudioRingEngine, WaitsUntilPrimedThenPlaysAndCountsAShortRingOnlyWhilePlayingBeforeTheEnd) {
  AudioRingEngine ring(8'192, 2);
  AudioOfflineDriver driver(ring, {48'000, 2}, 1'024);
  ring.setPlaying(true);
  ring.setVolume(0.5F);
  const std::vector<float> sound(2 * 1'000, 0.8F);

  // Not primed (4,096 frames): a short ring gives what it has, no silence,
  // and asks to be filled once it has more.
  ASSERT_EQ(ring.write(sound), 1'000U);
  EXPECT_EQ(driver.render(1'024).size(), 2U * 1'000U);
  EXPECT_TRUE(ring.takeFillRequest());
  EXPECT_FALSE(ring.takeFillRequest());
  EXPECT_TRUE(driver.render(1'024).empty());
  EXPECT_EQ(ring.underrunCount(), 0U);

  for (int i = 0; i < 5; ++i) ring.write(sound);
  // Primed: the fill request says so.
  EXPECT_TRUE(ring.takeFillRequest());
  // Five blocks: the last is 120 frames short.
  const std::vector<float> heard = driver.render(5'120);
  ASSERT_EQ(heard.size(), 2U * 5'120U);
  EXPECT_FLOAT_EQ(heard.front(), 0.4F);
  EXPECT_FLOAT_EQ(heard[2 * 4'999], 0.4F);
  // The rest of the last block is silence: one underrun (they count blocks),
  // and silence that is heard.
  EXPECT_FLOAT_EQ(heard[2 * 5'000], 0.0F);
  EXPECT_EQ(ring.underrunCount(), 1U);
  EXPECT_EQ(ring.silenceFrames(), 120);

  // Paused, silence is not an underrun.
  ring.setPlaying(false);
  driver.render(1'024);
  EXPECT_EQ(ring.underrunCount(), 1U);

  // After the end, silence for as long as asked and nothing counted.
  ring.setPlaying(true);
  ring.markEnded();
  EXPECT_EQ(driver.render(3'000).size(), 2U * 3'000U);
  EXPECT_EQ(ring.underrunCount(), 1U);
  EXPECT_EQ(ring.silenceFrames(), 120);

  // A reset empties the ring and waits for priming again.
  ring.write(sound);
  ring.reset();
  EXPECT_EQ(ring.writableFrames(), ring.capacity());
  EXPECT_EQ(ring.silenceFrames(), 0);
  EXPECT_TRUE(driver.render(1'024).empty());
}

TEST(AudioRingEngine, KeepsItsFramesInOrderAcrossTheRingsEnd) {
  AudioRingEngine ring(1'024, 1);
  AudioOfflineDriver driver(ring, {48'000, 1}, 300);
  ring.setPlaying(true);
  std::vector<float> next(700);
  float value = 0;
  std::vector<float> heard;
  for (int round = 0; round < 6; ++round) {
    for (float& sample : next) sample = value++;
    ASSERT_EQ(ring.write(next), 700U);
    const auto out = driver.render(700);
    heard.insert(heard.end(), out.begin(), out.end());
  }
  ASSERT_EQ(heard.size(), 6U * 700U);
  for (std::size_t i = 0; i < heard.size(); ++i) ASSERT_EQ(heard[i], static_cast<float>(i));
}

}  // namespace
