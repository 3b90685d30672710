// The offline driver: any engine rendered without a device, in blocks, in
// either layout, and stopped where the engine runs short.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/platform/audio/AudioOfflineDriver.h"
#include "tests/app/platform/audio/audiolayer/ToneEngine.h"

namespace {

using namespace Orvanta;

// Writes each frame's index since the start on channel 0, and its negation
// on channel 1; makes only `limit` frames in all.
class CountingEngine final : public AudioEngine {
 public:
  CountingEngine(AudioLayout layout, std::size_t limit) : layout_(layout), limit_(limit) {}
  AudioLayout layout() const override { return layout_; }
  void prepare(const AudioFormat& format) override { prepared = format; }
  std::size_t process(const AudioBlock& block) noexcept override {
    largestBlock = std::max(largestBlock, block.frames());
    // The remainder cannot wrap below zero, since made_ grows by no more than this minimum. Once
    // the limit is reached, each further call makes 0 frames.
    const std::size_t frames = std::min(block.frames(), limit_ - made_);
    for (std::size_t frame = 0; frame < frames; ++frame) {
      block.at(0, frame) = static_cast<float>(made_ + frame);
      block.at(1, frame) = -static_cast<float>(made_ + frame);
    }
    made_ += frames;
    // Accumulated with &&, so a single block processed off a real-time thread leaves it false for
    // good.
    realtimeWhileProcessing = realtimeWhileProcessing && isRealtimeAudioThread();
    return frames;
  }

  // Zeros until prepare() runs, so a sample rate of 44,100 read before the first render shows that
  // the driver's constructor prepared the engine.
  AudioFormat prepared{0, 0};
  std::size_t largestBlock = 0;
  bool realtimeWhileProcessing = true;

 private:
  AudioLayout layout_;
  std::size_t limit_;
  std::size_t made_ = 0;
};

TEST(AudioOfflineDriver, RendersEitherLayoutInterleavedInBlocksAndStopsWhereTheEngineRunsShort) {
  struct Case {
    AudioLayout layout;
    std::size_t blockFrames;
    std::size_t asked;
    std::size_t limit;
    std::size_t expectedBlockFrames;
  };
  // The second case is the one that runs short: blocks of 300, 300 and then 100 frames reach the
  // limit of 700, so 1,000 asked gives 700 frames, or 1,400 samples. The last case raises a block
  // size of 0 to 1.
  for (const Case& c : {Case{AudioLayout::interleaved, 1'024, 10'000, 100'000, 1'024},
                        Case{AudioLayout::planar, 300, 1'000, 700, 300},
                        // Past the engines' scratch: clamped to it.
                        Case{AudioLayout::interleaved, 100'000, 9'000, 100'000, 4'096},
                        Case{AudioLayout::planar, 0, 5, 100, 1}}) {
    CountingEngine engine(c.layout, c.limit);
    AudioOfflineDriver driver(engine, {44'100, 2}, c.blockFrames);
    EXPECT_EQ(driver.blockFrames(), c.expectedBlockFrames);
    EXPECT_EQ(engine.prepared.sampleRate, 44'100);
    const std::vector<float> out = driver.render(c.asked);
    const std::size_t made = std::min(c.asked, c.limit);
    ASSERT_EQ(out.size(), made * 2) << int(c.layout) << " " << c.blockFrames;
    bool ordered = true;
    for (std::size_t frame = 0; frame < made; ++frame) {
      // Exact comparison is fine: floats hold whole numbers this small exactly, and frame 0's -0.0
      // equals 0.0.
      ordered = ordered && out[frame * 2] == static_cast<float>(frame) && out[frame * 2 + 1] == -out[frame * 2];
    }
    EXPECT_TRUE(ordered) << int(c.layout) << " " << c.blockFrames;
    EXPECT_LE(engine.largestBlock, c.expectedBlockFrames);
    EXPECT_TRUE(engine.realtimeWhileProcessing);
  }
  // The real-time mark is gone from this thread once the renders have returned.
  EXPECT_FALSE(isRealtimeAudioThread());
}

TEST(AudioOfflineDriver, ASinkThatSaysStopEndsTheRenderAfterItsBlock) {
  OrvantaTest::ToneEngine tone(1'000);
  AudioOfflineDriver driver(tone, {48'000, 1}, 480);
  int blocks = 0;
  // The sink returns true for blocks 1 and 2 and false for block 3, which still counts: 1,440
  // frames of the 48,000 asked.
  const std::size_t made = driver.render(48'000, [&](const float*, std::size_t frames) {
    EXPECT_EQ(frames, 480U);
    return ++blocks < 3;
  });
  EXPECT_EQ(made, 3U * 480U);
}

TEST(AudioOfflineDriver, CommandsQueuedBeforeABlockAreHeardFromThatBlock) {
  OrvantaTest::ToneEngine tone(1'000, AudioLayout::planar);
  AudioOfflineDriver driver(tone, {48'000, 2}, 256);
  ASSERT_TRUE(tone.controlCommands.push({1'000, 0.0F}));
  // As long as one driver block, so a command pushed between the two renders can only take effect
  // at the start of the second.
  const auto silent = driver.render(256);
  ASSERT_TRUE(tone.automationCommands.push({1'000, 0.25F}));
  const auto loud = driver.render(256);
  float silentPeak = 0;
  float loudPeak = 0;
  for (const float sample : silent) silentPeak = std::max(silentPeak, std::abs(sample));
  for (const float sample : loud) loudPeak = std::max(loudPeak, std::abs(sample));
  EXPECT_EQ(silentPeak, 0.0F);
  // A 1,000 Hz tone has 48 samples a period at 48,000 Hz, so 256 frames span over five periods and
  // some sample lands close to the true peak.
  EXPECT_NEAR(loudPeak, 0.25F, 0.01F);
  // One command from each of the two queues.
  EXPECT_EQ(tone.commandsApplied, 2U);
}

}  // namespace
