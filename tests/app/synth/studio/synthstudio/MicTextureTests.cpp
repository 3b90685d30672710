/*
 * Builds microphone textures from generated sine tones and checks what is accepted, how the
 * samples are levelled, how playback positions wrap, and how the file form is validated. Textures
 * come from make or read, and both give an empty result for input they refuse, so a test
 * dereferences one only where success is expected. The file test patches one file step by step,
 * and each patch stays in place until a later one overwrites it.
 */
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "app/synth/studio/SynthMicTexture.h"

namespace {

using namespace Orvanta;
namespace fs = std::filesystem;

// A sine of the given level around offset. Its period is about 126 samples (2 pi / 0.05), so even
// 240 samples contain a full positive and negative peak.
std::vector<float> tone(std::size_t count, float level, float offset = 0) {
  std::vector<float> samples(count);
  for (std::size_t index = 0; index < count; ++index)
    samples[index] = offset + level * static_cast<float>(std::sin(0.05 * static_cast<double>(index)));
  return samples;
}

TEST(SynthMicTexture, ItIsMadeCentredAndNormalisedFromUsableSamplesOnly) {
  // 239 and 24,001 samples are both refused while 240 is accepted below. The third tone has an
  // accepted length but is too faint to use.
  EXPECT_FALSE(SynthMicTexture::make(tone(239, 0.5)));
  EXPECT_FALSE(SynthMicTexture::make(tone(24'001, 0.5)));
  EXPECT_FALSE(SynthMicTexture::make(tone(1'000, 0.0001F)));
  auto notFinite = tone(1'000, 0.5);
  notFinite[3] = std::nanf("");
  EXPECT_FALSE(SynthMicTexture::make(notFinite));

  // The offset of 0.3 must be removed before scaling: the 0.5 swing is then raised to a peak near
  // 0.8, a gain of about 1.6.
  const auto texture = SynthMicTexture::make(tone(240, 0.5F, 0.3F));
  ASSERT_TRUE(texture);
  const auto samples = (*texture)->samples();
  double mean = 0;
  float peak = 0;
  for (const float x : samples) {
    mean += x;
    peak = std::max(peak, std::abs(x));
  }
  EXPECT_NEAR(mean / static_cast<double>(samples.size()), 0, 0.02);
  EXPECT_NEAR(peak, 0.8, 0.05);
  EXPECT_EQ((*texture)->rootNote(), 60);
  EXPECT_NEAR((*texture)->playbackRatio(), 91.73415439131432, 1e-9);
  // A quiet sound is raised at most four times.
  const auto quiet = SynthMicTexture::make(tone(1'000, 0.01F));
  ASSERT_TRUE(quiet);
  EXPECT_NEAR(*std::ranges::max_element((*quiet)->samples()), 0.04, 0.002);
}

TEST(SynthMicTexture, ItLoopsThroughItsCrossfade) {
  const auto texture = *SynthMicTexture::make(tone(1'000, 0.5));
  // fade = min(1000 / 4, 240) = 240, the loop start.
  EXPECT_DOUBLE_EQ(texture->advance(10, 5), 15);
  // 998 + 4 = 1002 is 2 past the end of 1,000, and that excess carries on from the loop start.
  EXPECT_DOUBLE_EQ(texture->advance(998, 4), 240 + 2);
  // Positions outside the samples are clamped to the first or last one, and a fractional position
  // is interpolated linearly between its neighbours.
  EXPECT_DOUBLE_EQ(texture->sample(-5), texture->samples()[0]);
  EXPECT_DOUBLE_EQ(texture->sample(2000), texture->samples()[999]);
  const double half = texture->sample(10.5);
  EXPECT_NEAR(half, (texture->samples()[10] + texture->samples()[11]) / 2.0, 1e-7);
  // At the end the crossfade has become the loop start.
  EXPECT_NEAR(texture->crossfadedSample(1000), texture->sample(240), 1e-7);
  EXPECT_DOUBLE_EQ(texture->crossfadedSample(100), texture->sample(100));
}

TEST(SynthMicTexture, ItsFileReadsBackAndEachCheckRefusesADamagedOne) {
  QTemporaryDir folder;
  const fs::path file = fs::path(folder.path().toStdString()) / "mic-1.texture";
  const auto texture = *SynthMicTexture::make(tone(500, 0.5));
  ASSERT_TRUE(texture->write(file));
  // A 12-byte header followed by one 4-byte float per sample, 2,012 bytes here.
  EXPECT_EQ(fs::file_size(file), 12u + 4 * 500);
  const auto read = SynthMicTexture::read(file, 500);
  ASSERT_TRUE(read);
  EXPECT_TRUE(std::ranges::equal((*read)->samples(), texture->samples()));
  // The caller passes the sample count it expects, and an intact file of another length is
  // refused.
  EXPECT_FALSE(SynthMicTexture::read(file, 499));
  EXPECT_FALSE(SynthMicTexture::read(file, 100));

  // Opening for both input and output keeps the existing contents, so only the given bytes change.
  // Opening for output alone would empty the file.
  auto patched = [&](std::size_t offset, const void* bytes, std::size_t size) {
    std::fstream io(file, std::ios::binary | std::ios::in | std::ios::out);
    io.seekp(static_cast<std::streamoff>(offset));
    io.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(size));
  };
  patched(0, "KST1", 4);
  EXPECT_TRUE(SynthMicTexture::read(file, 500));
  const std::uint32_t root = 128;
  // The root note sits at offset 8 and 128 is one past the highest MIDI note, 127.
  patched(8, &root, 4);
  EXPECT_FALSE(SynthMicTexture::read(file, 500));
  const std::uint32_t middle = 60;
  // A valid root goes back first, so that the next refusal comes from the sample and not from the
  // header.
  patched(8, &middle, 4);
  const float loud = 1.5F;
  // Sample 7 starts at byte 12 + 4 * 7 = 40. The value 1.5 is finite but too loud to be accepted.
  patched(12 + 4 * 7, &loud, 4);
  EXPECT_FALSE(SynthMicTexture::read(file, 500));
  patched(0, "XXXX", 4);
  EXPECT_FALSE(SynthMicTexture::read(file, 500));
}

}  // namespace
