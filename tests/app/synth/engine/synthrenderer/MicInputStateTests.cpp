// The microphone's input state: which chunks it takes, the resampled
// history, the monitor queue and its flushes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "app/synth/engine/SynthMicInputState.h"

namespace {

using Orvanta::RecorderPCMChunk;
using Orvanta::SynthMicInputState;

RecorderPCMChunk chunk(std::size_t frames, std::uint32_t rate, std::uint16_t channels, std::int16_t value = 8'192,
                       int extraBytes = 0) {
  RecorderPCMChunk made;
  made.sampleRate = rate;
  made.channelCount = channels;
  made.pcm16Interleaved.resize(static_cast<qsizetype>(frames * channels * 2 + extraBytes));
  for (std::size_t index = 0; index < frames * channels; ++index)
    std::memcpy(made.pcm16Interleaved.data() + index * 2, &value, 2);
  return made;
}

// Whether any of the next `samples` monitored samples is not silent (the
// resampler starts from 0, so the first one is).
bool hearsSomething(SynthMicInputState& state, int samples = 8) {
  bool heard = false;
  for (int index = 0; index < samples; ++index) heard = heard || state.nextMonitorSample() != 0;
  return heard;
}

TEST(SynthMicInputState, IgnoresChunksThatBreakTheRules) {
  const struct {
    const char* what;
    RecorderPCMChunk chunk;
  } cases[] = {
      {"7999 Hz", chunk(100, 7'999, 1)},       {"192001 Hz", chunk(100, 192'001, 1)},
      {"no channels", chunk(100, 48'000, 0)},  {"33 channels", chunk(100, 48'000, 33)},
      {"16385 frames", chunk(16'385, 48'000, 1)}, {"an odd byte", chunk(100, 48'000, 1, 8'192, 1)},
      {"no frame", chunk(0, 48'000, 1)},
  };
  for (const auto& row : cases) {
    SynthMicInputState state(0);
    state.ingest(row.chunk);
    EXPECT_EQ(state.generation(), 0u) << row.what;
    EXPECT_EQ(state.count(), 0u) << row.what;
  }
  SynthMicInputState state(0);
  state.ingest(chunk(16'384, 8'000, 32));
  EXPECT_EQ(state.generation(), 1u);
}

TEST(SynthMicInputState, KeepsOneSecondAt24kHzAndMeasuresTheLevel) {
  SynthMicInputState state(1);
  // Two channels of 0.25 and -0.25 mix to silence; the level is of the mix.
  RecorderPCMChunk stereo = chunk(480, 48'000, 2, 8'192);
  for (std::size_t frame = 0; frame < 480; ++frame) {
    const std::int16_t negative = -8'192;
    std::memcpy(stereo.pcm16Interleaved.data() + (frame * 2 + 1) * 2, &negative, 2);
  }
  state.ingest(stereo);
  EXPECT_EQ(state.level(), 0);
  // 48 kHz: one history sample per two input frames.
  EXPECT_NEAR(static_cast<double>(state.count()), 240, 1);
  for (int block = 0; block < 150; ++block) state.ingest(chunk(480, 48'000, 1, 16'384));
  EXPECT_EQ(state.count(), SynthMicInputState::historySize);
  EXPECT_NEAR(state.level(), 0.5, 1e-9);
  EXPECT_EQ(state.generation(), 151u);
  const auto recent = state.recentSamples();
  ASSERT_EQ(recent.size(), SynthMicInputState::historySize);
  // The low-pass has settled on the constant input.
  EXPECT_NEAR(recent.back(), 0.5, 1e-4);
}

TEST(SynthMicInputState, TheMonitorPlaysAt48kHzDropsTheOldestAndFlushesOnChanges) {
  SynthMicInputState state(0);
  EXPECT_EQ(state.nextMonitorSample(), 0);
  state.setMonitoring(true, 2.0);
  // 24 kHz in: each queued sample is heard twice as long at 48 kHz.
  state.ingest(chunk(4, 24'000, 1, 16'384));
  EXPECT_TRUE(hearsSomething(state));
  // Fewer than two waiting: silence.
  SynthMicInputState quiet(0);
  quiet.setMonitoring(true, 1);
  quiet.ingest(chunk(1, 48'000, 1));
  EXPECT_EQ(quiet.nextMonitorSample(), 0);

  // A full queue keeps only the newest 8192.
  SynthMicInputState full(0);
  full.setMonitoring(true, 1);
  full.ingest(chunk(16'000, 24'000, 1, 0));
  full.ingest(chunk(9'000, 24'000, 1, 32'767));
  std::size_t heard = 0;
  while (full.nextMonitorSample() != 0 || heard == 0) {
    if (++heard > 3 * SynthMicInputState::queueSize) break;
  }
  EXPECT_GT(heard, 2 * (SynthMicInputState::queueSize - 2));
  EXPECT_LE(heard, 2 * SynthMicInputState::queueSize);

  // A new rate empties the queue and keeps the history.
  SynthMicInputState switching(0);
  switching.setMonitoring(true, 1);
  switching.ingest(chunk(4'800, 48'000, 1));
  const std::size_t kept = switching.count();
  switching.ingest(chunk(1, 44'100, 1));
  EXPECT_GE(switching.count(), kept);
  EXPECT_EQ(switching.nextMonitorSample(), 0);
  // So does switching monitoring off and on; the same flag twice does not.
  switching.ingest(chunk(4'410, 44'100, 1));
  switching.setMonitoring(true, 1);
  EXPECT_TRUE(hearsSomething(switching));
  switching.setMonitoring(false, 1);
  switching.setMonitoring(true, 1);
  EXPECT_FALSE(hearsSomething(switching));
}

}  // namespace
