// Level samples of captured buffers, their blocks and the dBFS form.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "app/platform/audio/RecorderLevelSample.h"

namespace {

using namespace Orvanta;

TEST(RecorderLevelSample, DecibelsHaveAFloorOfMinusSixty) {
  struct Case {
    double linear;
    double decibels;
  };
  // The form is 20 * log10: 0.5 gives -6.0206 and 0.001 gives exactly -60. 0.0005 would be about
  // -66 and is held at the floor, as are 0, negative values and NaN. There is no ceiling, so 2
  // gives +6.0206.
  const std::vector<Case> cases{{0, -60},   {1, 0},       {0.5, -6.0206},  {0.001, -60}, {0.0005, -60},
                                {-1, -60},  {std::nan(""), -60}, {2, 6.0206}};
  for (const auto& c : cases) EXPECT_NEAR(levelDecibels(c.linear), c.decibels, 1e-4) << c.linear;
}

TEST(RecorderLevelSample, MeasuresInt16AndFloatChannelsBothLayouts) {
  // Interleaved stereo 16-bit: left at full negative scale, right at half.
  const std::vector<std::int16_t> interleaved{-32768, 16384, 0, -16384};
  const std::int16_t* shared[] = {interleaved.data()};
  const auto int16Sample = RecorderLevelSample::measure({48'000, 2, 2, true, shared, {}});
  EXPECT_EQ(int16Sample.peak, 1.0);
  // Samples are divided by 32,768, so -32768 becomes 1 and 16384 becomes 0.5, whose square is
  // 0.25. The count covers both channels, 2 * 2 = 4, but the duration counts the 2 frames only.
  EXPECT_DOUBLE_EQ(int16Sample.squareSum, 1.0 + 0.25 + 0 + 0.25);
  EXPECT_EQ(int16Sample.sampleCount, 4);
  EXPECT_DOUBLE_EQ(int16Sample.duration, 2 / 48'000.0);

  // Separate float channels: one with a NaN, one with infinity, one good.
  const std::vector<float> good{0.5F, -0.25F};
  const std::vector<float> nan{0.1F, std::numeric_limits<float>::quiet_NaN()};
  const std::vector<float> infinite{std::numeric_limits<float>::infinity(), 0.1F};
  // One non-finite sample rules out its whole channel, including the good 0.1 beside it. Only 0.5
  // and -0.25 remain: 0.25 + 0.0625 = 0.3125.
  const float* channels[] = {nan.data(), good.data(), infinite.data()};
  const auto floatSample = RecorderLevelSample::measure({48'000, 2, 3, false, {}, channels});
  EXPECT_EQ(floatSample.peak, 0.5);
  EXPECT_DOUBLE_EQ(floatSample.squareSum, 0.3125);
  EXPECT_EQ(floatSample.sampleCount, 2) << "only the finite channel counts";
  EXPECT_DOUBLE_EQ(floatSample.duration, 2 / 48'000.0);

  const float* nothing[] = {nullptr};
  // Rate 0, no frames, a NaN rate and no channel pointers each have to give a default sample, with
  // no division by the rate.
  for (const RecorderCapturedBuffer& unmeasurable :
       {RecorderCapturedBuffer{0, 2, 2, true, shared, {}}, RecorderCapturedBuffer{48'000, 0, 2, true, shared, {}},
        RecorderCapturedBuffer{std::nan(""), 2, 2, true, shared, {}}, RecorderCapturedBuffer{48'000, 2, 2, true, {}, {}}}) {
    EXPECT_EQ(RecorderLevelSample::measure(unmeasurable), RecorderLevelSample{});
  }
  EXPECT_EQ(RecorderLevelSample::measure({48'000, 2, 1, false, {}, nothing}).sampleCount, 0);
}

TEST(RecorderMeterAccumulator, EmitsBlocksOfAtLeastATenthOfASecond) {
  struct Case {
    std::uint32_t frames;
    int buffersPerBlock;
  };
  // A tenth of a second at 48 kHz is 4,800 frames. Four buffers of 1,024 make 4,096, so the fifth
  // completes the block at 5,120; one of 4,800 is enough by itself.
  for (const auto [frames, buffersPerBlock] : {Case{1024, 5}, Case{4800, 1}}) {
    const std::vector<float> samples(frames, 0.25F);
    const float* channels[] = {samples.data()};
    const auto measured = RecorderLevelSample::measure({48'000, frames, 1, false, {}, channels});
    RecorderMeterAccumulator accumulator;
    std::vector<int> emittedAfter;
    for (int buffer = 1; buffer <= 3 * buffersPerBlock; ++buffer) {
      // Added before every real buffer, it must not change the block counts or boundaries checked
      // below.
      accumulator.add(RecorderLevelSample{});  // a buffer that could not be measured
      if (const auto block = accumulator.add(measured)) {
        emittedAfter.push_back(buffer);
        EXPECT_EQ(block->sampleCount, std::int64_t{frames} * buffersPerBlock);
        EXPECT_EQ(block->peak, 0.25);
      }
    }
    EXPECT_EQ(emittedAfter, (std::vector<int>{buffersPerBlock, 2 * buffersPerBlock, 3 * buffersPerBlock}))
        << frames << "-frame buffers";
    // The 320 frames past 4,800 went out with the block they completed, so nothing is carried into
    // the next one.
    EXPECT_EQ(accumulator.sample(), RecorderLevelSample{});
  }
}

}  // namespace
