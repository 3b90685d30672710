// The system-audio tap's work per block, its failure texts and its idle stop.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "app/platform/audio/FrequencyBandLevels.h"
#include "app/platform/audio/SystemAudioTap.h"

namespace {

using namespace Orvanta;

TEST(SystemAudioTapError, Messages) {
  using Kind = SystemAudioTapError::Kind;
  EXPECT_EQ(message({Kind::failed, "record the default output's monitor", 1, "Access denied"}),
            "System audio recording permission was not granted.");
  EXPECT_EQ(message({Kind::failed, "record the default output's monitor", 5, "No such entity"}),
            "Orvanta could not record the default output's monitor (sound server error: No such entity).");
  EXPECT_EQ(message({Kind::unsupportedFormat, "read the system-audio format", 0, {}}),
            "The audio capture uses an unsupported PCM format.");
}

// Interleaved stereo float32: a 500 Hz tone on the left, `right` on the right.
std::vector<float> stereoBlock(std::size_t frames, float right) {
  std::vector<float> block;
  for (std::size_t frame = 0; frame < frames; ++frame) {
    block.push_back(static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 500 * frame / 48'000.0)));
    block.push_back(right);
  }
  return block;
}

// The mono samples the tap analyses: each frame's channels averaged, after
// the trip through 16 bits.
std::vector<float> monoOf(const RecorderPCMChunk& chunk, std::size_t firstFrame) {
  std::vector<float> mono;
  const auto* samples = reinterpret_cast<const std::int16_t*>(chunk.pcm16Interleaved.constData());
  for (std::size_t frame = firstFrame; frame < chunk.frameCount(); ++frame) {
    mono.push_back((samples[2 * frame] * 3.0517578125e-5F + samples[2 * frame + 1] * 3.0517578125e-5F) / 2.0F);
  }
  return mono;
}

TEST(SystemAudioBlockAnalysis, EveryBlockGoesOutAndLevelsAtMostEveryThirtiethOfASecond) {
  std::vector<RecorderPCMChunk> chunks;
  std::vector<std::vector<double>> levels;
  SystemAudioBlockAnalysis analysis([&](std::span<const double> bands) { levels.emplace_back(bands.begin(), bands.end()); },
                                    [&](const RecorderPCMChunk& chunk) { chunks.push_back(chunk); });
  const auto small = stereoBlock(100, 0.25F);
  const auto large = stereoBlock(1024, -0.125F);
  const std::int64_t start = 5'000'000'000;
  analysis.receive(std::as_bytes(std::span(small)), start);
  analysis.receive(std::as_bytes(std::span(small)), start + 10'000'000);
  ASSERT_EQ(chunks.size(), 2U);
  ASSERT_EQ(levels.size(), 1U) << "the second block came 10 ms later";
  EXPECT_EQ(chunks[0].sampleRate, 48'000U);
  EXPECT_EQ(chunks[0].channelCount, 2);
  EXPECT_EQ(chunks[0].frameCount(), 100U);
  EXPECT_EQ(levels[0], spectrumBandLevels(monoOf(chunks[0], 0), 28, 48'000)) << "100 frames are analysed whole";

  analysis.receive(std::as_bytes(std::span(large)), start + SystemAudioBlockAnalysis::analysisIntervalNs);
  ASSERT_EQ(levels.size(), 2U);
  EXPECT_EQ(levels[1], spectrumBandLevels(monoOf(chunks[2], 1024 - 256), 28, 48'000)) << "only the newest 256 frames";

  // Each block is analysed by itself: a short one after a long one takes
  // nothing of the frames heard before it.
  const auto tiny = stereoBlock(2, 0.5F);
  analysis.receive(std::as_bytes(std::span(tiny)), start + 2 * SystemAudioBlockAnalysis::analysisIntervalNs);
  ASSERT_EQ(levels.size(), 3U);
  EXPECT_EQ(levels[2], spectrumBandLevels(monoOf(chunks[3], 0), 28, 48'000)) << "the two frames alone";
  analysis.receive(std::as_bytes(std::span(small)), start + 3 * SystemAudioBlockAnalysis::analysisIntervalNs);
  ASSERT_EQ(levels.size(), 4U);
  EXPECT_EQ(levels[3], spectrumBandLevels(monoOf(chunks[4], 0), 28, 48'000)) << "100 frames after 1024, whole";

  // Bytes that are no whole frame make neither audio nor levels.
  const std::vector<std::byte> broken(12);
  analysis.receive(broken, start + 10 * SystemAudioBlockAnalysis::analysisIntervalNs);
  EXPECT_EQ(chunks.size(), 5U);
  EXPECT_EQ(levels.size(), 4U);
}

// The first block makes a line, then every thirtieth: how many blocks came
// since the last line, their largest sample, and the last block's shape.
TEST(SystemAudioBlockAnalysis, DiagnosticLinesCountTheBlocksAndTheirPeakSinceTheLastLine) {
  SystemAudioBlockAnalysis analysis({}, {});
  const auto loud = stereoBlock(480, -1.0F);  // the right channel at -32768 counts as 32767
  const auto quiet = stereoBlock(256, -0.75F);
  std::int64_t now = 0;
  const auto feed = [&](const std::vector<float>& block, int times) {
    for (int i = 0; i < times; ++i) analysis.receive(std::as_bytes(std::span(block)), now += 1'000'000);
  };
  feed(loud, 1);
  auto lines = analysis.takeDiagnostics();
  ASSERT_EQ(lines.size(), 1U);
  EXPECT_EQ(diagnosticText(lines[0]), "System audio callbacks=1 peak=32767 frames=480 channels=2");
  feed(quiet, 29);
  EXPECT_TRUE(analysis.takeDiagnostics().empty()) << "29 blocks since the first line";
  feed(quiet, 1);
  lines = analysis.takeDiagnostics();
  ASSERT_EQ(lines.size(), 1U);
  // The loud block's peak went with the first line.
  EXPECT_EQ(diagnosticText(lines[0]), "System audio callbacks=30 peak=24576 frames=256 channels=2");
  // Lines nobody took yet wait for the next take.
  feed(quiet, 60);
  EXPECT_EQ(analysis.takeDiagnostics().size(), 2U);
  // A new start logs its first block again.
  analysis.reset();
  feed(quiet, 1);
  EXPECT_EQ(analysis.takeDiagnostics().size(), 1U);
}

TEST(SystemAudioTap, StopBeforeAnyStartDoesNothing) {
  SystemAudioTap tap({}, {});
  tap.stop();
  tap.stop();
  EXPECT_FALSE(tap.isRunning());
}

}  // namespace
