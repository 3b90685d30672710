/*
 * Checks the voice processor from outside, with signals made here so that the right answer is
 * known beforehand. A test builds tone and noise, feeds them through in 10 ms frames that are
 * processed in place, and compares the energy at chosen frequencies before and after. Only the
 * last second is measured, because the processor adapts as it hears more. Other tests compare
 * 16-bit samples exactly, or check that bad frames, bad settings and bad module files are refused
 * with the right error. A processor carries state from frame to frame, so a test that compares two
 * runs gives each its own.
 */
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <span>
#include <vector>

#include "app/platform/audio/VoiceProcessor.h"

namespace {

using Orvanta::NoiseSuppressionLevel;
using Orvanta::VoiceFrameCutter;
using Orvanta::VoiceProcessingError;
using Orvanta::VoiceProcessingSettings;
using Orvanta::VoiceProcessor;

constexpr int voiceTestRate = 48'000;
// Samples per channel in 10 ms: 48,000 / 100 = 480. A stereo frame holds twice as many.
constexpr std::size_t voiceTestFrame = voiceTestRate / 100;

// A fixed generator, so that every run hears the same noise.
class NoiseSource {
 public:
  // Uniform in [-1, 1).
  float next() {
    // A xorshift step: it maps zero to zero, so the starting state must not be zero.
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    // The top 24 bits, 0 to 2^24 - 1, divided by 2^23 give 0 up to just under 2, then shifted down
    // by 1. A float holds 24 bits exactly, so rounding never yields 1.0.
    return static_cast<float>(state_ >> 40) / static_cast<float>(1 << 23) - 1.0F;
  }

 private:
  std::uint64_t state_ = 0x9E3779B97F4A7C15ULL;
};

// A 1 kHz tone sounding 300 ms of every 600, as syllables do (a suppressor
// rightly takes a tone that never stops for noise), in steady white noise.
std::vector<float> syllableToneInNoise(int seconds, float toneAmplitude, float noiseAmplitude) {
  // Built afresh on each call, so two calls draw the same noise sequence and differ only in its
  // amplitude.
  NoiseSource noise;
  std::vector<float> samples(static_cast<std::size_t>(seconds * voiceTestRate));
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // The sample index in milliseconds, within a 600 ms cycle: i = 14,400 is 300 ms, where the
    // tone falls silent, and i = 28,800 is 600 ms, where it sounds again.
    const bool sounding = (i * 1'000 / voiceTestRate) % 600 < 300;
    const double phase = 2.0 * std::numbers::pi * 1'000.0 * static_cast<double>(i) / voiceTestRate;
    samples[i] = (sounding ? toneAmplitude * static_cast<float>(std::sin(phase)) : 0.0F) + noiseAmplitude * noise.next();
  }
  return samples;
}

// Energy at one frequency over `samples` (Goertzel).
double binEnergy(std::span<const float> samples, double hz) {
  // The result is not divided by the length, so it grows with the number of samples: compare only
  // spans of equal length.
  const double coefficient = 2.0 * std::cos(2.0 * std::numbers::pi * hz / voiceTestRate);
  double previous = 0.0;
  double earlier = 0.0;
  for (const float sample : samples) {
    // A resonator tuned to `hz`; its last two outputs are all that the energy formula below needs.
    const double current = sample + coefficient * previous - earlier;
    earlier = previous;
    previous = current;
  }
  return previous * previous + earlier * earlier - coefficient * previous * earlier;
}

// Energy of the bins every `stepHz` from `lowHz` to `highHz`.
double bandEnergy(std::span<const float> samples, int lowHz, int highHz, int stepHz) {
  double energy = 0.0;
  // Over one second whole frequencies are exact bins, 1 Hz apart, so a step of 7 or 37 samples the
  // band rather than summing all of it.
  for (int hz = lowHz; hz <= highHz; hz += stepHz) energy += binEnergy(samples, hz);
  return energy;
}

// A ratio of energies, hence 10 and not 20: -3 dB is about half the energy, -6 a quarter, -10 a
// tenth and -15 about a thirtieth.
double decibels(double after, double before) { return 10.0 * std::log10(after / before); }

// A view into `samples`, which must outlive it and hold at least 48,000 values; with fewer the
// unsigned subtraction would wrap.
std::span<const float> lastSecond(const std::vector<float>& samples) {
  return std::span(samples).subspan(samples.size() - voiceTestRate);
}

// Returns null when the module can't be made. A fatal assertion can't be used in a function that
// returns a value, so callers must check the pointer themselves before using it.
std::unique_ptr<VoiceProcessor> installedProcessor(const VoiceProcessingSettings& settings) {
  auto made = VoiceProcessor::make(settings);
  EXPECT_TRUE(made.has_value()) << (made ? "" : made.error().text().toStdString());
  return made ? std::move(*made) : nullptr;
}

TEST(VoiceProcessor, TheRecordersNoiseSuppressionLowersTheNoiseAroundAToneAndKeepsTheTone) {
  const auto processor = installedProcessor(VoiceProcessingSettings::recorder(voiceTestRate, 1));
  ASSERT_TRUE(processor);
  ASSERT_EQ(processor->nearFrameSamples(), voiceTestFrame);

  // The peak is 0.25 + 0.1 = 0.35, well inside full scale, so clipping plays no part in the
  // result.
  const std::vector<float> original = syllableToneInNoise(4, 0.25F, 0.1F);
  std::vector<float> processed = original;
  for (std::size_t start = 0; start + voiceTestFrame <= processed.size(); start += voiceTestFrame) {
    ASSERT_TRUE(processor->processNearEnd(std::span(processed).subspan(start, voiceTestFrame)).has_value());
  }

  // The last second, once the suppressor has learnt the noise.
  EXPECT_GT(decibels(binEnergy(lastSecond(processed), 1'000.0), binEnergy(lastSecond(original), 1'000.0)), -3.0);
  const struct {
    // Both bands leave out the tone at 1,000 Hz, so what is measured there is mainly noise.
    int lowHz, highHz, stepHz;
  } noiseBands[] = {{100, 900, 7}, {2'000, 12'000, 37}};
  for (const auto& band : noiseBands) {
    EXPECT_LT(decibels(bandEnergy(lastSecond(processed), band.lowHz, band.highHz, band.stepHz),
                       bandEnergy(lastSecond(original), band.lowHz, band.highHz, band.stepHz)),
              -6.0)
        << band.lowHz << "-" << band.highHz << " Hz";
  }
}

// Speech near the microphone while the speaker plays noise that comes back
// at half its level 40 ms later.
TEST(VoiceProcessor, EchoCancellationTakesTheFarEndOutOfTheNearEndAndKeepsTheVoice) {
  VoiceProcessingSettings settings;
  // With suppression off, the loss of noise measured below can't be credited to that stage.
  settings.noiseSuppression = NoiseSuppressionLevel::off;
  settings.echoCancellation = true;
  settings.echoDelayMilliseconds = 40;
  const auto processor = installedProcessor(settings);
  ASSERT_TRUE(processor);

  // Same helper, opposite halves: no tone for the far end, no noise for the voice. The two can
  // then be told apart by frequency.
  const std::vector<float> played = syllableToneInNoise(6, 0.0F, 0.3F);
  const std::vector<float> voice = syllableToneInNoise(6, 0.25F, 0.0F);
  // 40 ms is 1,920 samples, or four whole frames, matching the delay given in the settings.
  const std::size_t delay = 40 * voiceTestRate / 1'000;
  std::vector<float> heard = voice;
  for (std::size_t i = delay; i < heard.size(); ++i) heard[i] += 0.5F * played[i - delay];
  std::vector<float> processed = heard;
  for (std::size_t start = 0; start + voiceTestFrame <= processed.size(); start += voiceTestFrame) {
    // The far end goes in first for each 10 ms, so the processor knows what was played before it
    // handles the microphone frame of the same time.
    ASSERT_TRUE(processor->feedFarEnd(std::span(played).subspan(start, voiceTestFrame)).has_value());
    ASSERT_TRUE(processor->processNearEnd(std::span(processed).subspan(start, voiceTestFrame)).has_value());
  }

  // The voice is a 1 kHz tone, so this band holds almost nothing but the echo.
  EXPECT_LT(decibels(bandEnergy(lastSecond(processed), 2'000, 12'000, 37),
                     bandEnergy(lastSecond(heard), 2'000, 12'000, 37)),
            -15.0);
  // The limit is looser than in the suppression test: voice and echo overlap here, and some loss
  // of voice is accepted.
  EXPECT_GT(decibels(binEnergy(lastSecond(processed), 1'000.0), binEnergy(lastSecond(heard), 1'000.0)), -10.0);
}

// With every stage off the frame comes back as it went in: 16-bit samples
// keep their value to the extremes, and stereo channels keep their place.
TEST(VoiceProcessor, SixteenBitStereoFramesPassThroughUnchangedWithEveryStageOff) {
  VoiceProcessingSettings settings = VoiceProcessingSettings::recorder(voiceTestRate, 2);
  settings.noiseSuppression = NoiseSuppressionLevel::off;
  const auto processor = installedProcessor(settings);
  ASSERT_TRUE(processor);
  ASSERT_EQ(processor->nearFrameSamples(), 2 * voiceTestFrame);

  std::vector<std::int16_t> frame(2 * voiceTestFrame);
  // The two limits of the type would show clipping or a wrong scale, and -1 and 1 would show small
  // values rounded away.
  const std::int16_t extremes[] = {-32'768, 32'767, -1, 1, 12'345, -20'000};
  for (std::size_t i = 0; i < voiceTestFrame; ++i) {
    // Channels are interleaved. The left cycles through the six values and the right counts 0 to
    // 479, so swapped or mixed channels can't compare equal.
    frame[2 * i] = extremes[i % std::size(extremes)];
    frame[2 * i + 1] = static_cast<std::int16_t>(i);
  }
  // Repeated on one processor, so that a delay or a remainder carried over from an earlier frame
  // would show.
  for (int round = 0; round < 3; ++round) {
    std::vector<std::int16_t> processed = frame;
    ASSERT_TRUE(processor->processNearEnd(std::span(processed)).has_value());
    EXPECT_EQ(processed, frame) << "round " << round;
  }
}

// A capture's fragments of any length come back as the processor's 10 ms
// frames would, one frame late.
TEST(VoiceProcessor, TheFrameCutterGivesWhatWholeFramesGiveOneFrameLate) {
  std::vector<std::int16_t> captured(voiceTestRate);
  const std::vector<float> source = syllableToneInNoise(1, 0.25F, 0.1F);
  // The source peaks at 0.35, so the scaled values stay within about 11,200 and fit 16 bits.
  std::transform(source.begin(), source.end(), captured.begin(),
                 [](float sample) { return static_cast<std::int16_t>(sample * 32'000.0F); });

  const auto reference = installedProcessor(VoiceProcessingSettings::recorder(voiceTestRate, 1));
  ASSERT_TRUE(reference);
  std::vector<std::int16_t> expected = captured;
  for (std::size_t start = 0; start + voiceTestFrame <= expected.size(); start += voiceTestFrame) {
    ASSERT_TRUE(reference->processNearEnd(std::span(expected).subspan(start, voiceTestFrame)).has_value());
  }

  // Lengths above, below and equal to a frame. With 479 the frame boundary moves by one sample in
  // each fragment; 1,024 spans two frames and 64 samples more.
  for (const std::size_t fragment : {std::size_t{1'024}, std::size_t{1}, std::size_t{479}, voiceTestFrame,
                                     std::size_t{1'000}}) {
    // A fresh processor for each length, since one that had already adapted would no longer match
    // the reference.
    const auto processor = installedProcessor(VoiceProcessingSettings::recorder(voiceTestRate, 1));
    ASSERT_TRUE(processor);
    VoiceFrameCutter cutter(*processor);
    std::vector<std::int16_t> processed = captured;
    for (std::size_t start = 0; start < processed.size(); start += fragment) {
      // The last fragment may be short: 48,000 samples in pieces of 1,024 leave 896.
      const std::size_t length = std::min(fragment, processed.size() - start);
      ASSERT_TRUE(cutter.processNearEnd(std::span(processed).subspan(start, length)).has_value());
    }
    SCOPED_TRACE(testing::Message() << fragment << "-sample fragments");
    EXPECT_TRUE(std::all_of(processed.begin(), processed.begin() + voiceTestFrame, [](auto s) { return s == 0; }));
    // Output sample 480 + k must equal reference sample k. The reference's last frame has no
    // counterpart, as it would come out only with further input.
    EXPECT_TRUE(std::equal(processed.begin() + voiceTestFrame, processed.end(), expected.begin()));
  }
}

TEST(VoiceProcessor, FramesOtherThanTenMillisecondsAreRefusedAndLeftAsTheyWere) {
  const struct {
    int nearChannels, farChannels;
    // The last two rows depend on the channel count: 480 samples are half a stereo near frame but
    // a whole mono far frame, and 240 are too few for either side.
    std::size_t samples;
  } cases[] = {{1, 1, 0}, {1, 1, voiceTestFrame - 1}, {1, 1, voiceTestFrame + 1}, {1, 1, 2 * voiceTestFrame},
               {2, 1, voiceTestFrame}, {1, 2, voiceTestFrame / 2}};
  for (const auto& refused : cases) {
    VoiceProcessingSettings settings;
    settings.nearChannels = refused.nearChannels;
    settings.farChannels = refused.farChannels;
    const auto processor = installedProcessor(settings);
    ASSERT_TRUE(processor);
    const std::vector<float> original = syllableToneInNoise(1, 0.25F, 0.1F);
    std::vector<float> samples(original.begin(), original.begin() + static_cast<std::ptrdiff_t>(refused.samples));
    std::vector<std::int16_t> pcm(refused.samples, 1'000);
    const std::vector<float> floatsBefore = samples;
    const std::vector<std::int16_t> pcmBefore = pcm;
    SCOPED_TRACE(testing::Message() << refused.nearChannels << " near, " << refused.farChannels << " far, "
                                    << refused.samples << " samples");
    // A size that is right for one side is not tried there, as with 480 samples for a mono far
    // end.
    if (refused.samples != processor->nearFrameSamples()) {
      EXPECT_EQ(processor->processNearEnd(std::span(samples)).error(), VoiceProcessingError::wrongFrameSize);
      EXPECT_EQ(processor->processNearEnd(std::span(pcm)).error(), VoiceProcessingError::wrongFrameSize);
    }
    if (refused.samples != processor->farFrameSamples()) {
      EXPECT_EQ(processor->feedFarEnd(std::span<const float>(samples)).error(), VoiceProcessingError::wrongFrameSize);
      EXPECT_EQ(processor->feedFarEnd(std::span<const std::int16_t>(pcm)).error(),
                VoiceProcessingError::wrongFrameSize);
    }
    // Processing works in place, so a refusal must come before the first sample is written.
    EXPECT_EQ(samples, floatsBefore);
    EXPECT_EQ(pcm, pcmBefore);
  }
}

TEST(VoiceProcessor, SettingsTheModuleDoesNotTakeAreRefusedByName) {
  // Starts from the default settings and changes one field, so each refusal has a single cause.
  const auto with = [](auto change) {
    VoiceProcessingSettings settings;
    change(settings);
    return settings;
  };
  const VoiceProcessingSettings refused[] = {
      with([](auto& s) { s.sampleRate = 22'050; }),         with([](auto& s) { s.sampleRate = 96'000; }),
      with([](auto& s) { s.sampleRate = 0; }),              with([](auto& s) { s.nearChannels = 0; }),
      with([](auto& s) { s.nearChannels = 3; }),            with([](auto& s) { s.farChannels = 3; }),
      with([](auto& s) { s.echoDelayMilliseconds = 501; }), with([](auto& s) { s.echoDelayMilliseconds = -1; }),
  };
  for (const VoiceProcessingSettings& settings : refused) {
    const auto made = VoiceProcessor::make(settings);
    ASSERT_FALSE(made.has_value()) << settings.sampleRate << " Hz";
    EXPECT_EQ(made.error().error, VoiceProcessingError::unsupportedSettings);
    // The message names the sample rate even when another field is the reason.
    EXPECT_TRUE(made.error().text().contains(QString::number(settings.sampleRate) + " Hz"));
  }
}

TEST(VoiceProcessor, AMissingOrBrokenModuleIsReportedWithItsPath) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  // The folder is new and empty, so this file can't exist.
  const QString missing = folder.filePath("libOrvantaVoiceProcessing.so");
  const auto absent = VoiceProcessor::make(VoiceProcessingSettings{}, missing);
  ASSERT_FALSE(absent.has_value());
  EXPECT_EQ(absent.error().error, VoiceProcessingError::moduleMissing);
  EXPECT_EQ(absent.error().text(), "The voice processing module is not installed. (" + missing + ")");

  const QString broken = folder.filePath("libBroken.so");
  QFile file(broken);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("not a shared library");
  // Closing writes out the buffered bytes, so the loader finds a file with content that is no
  // library.
  file.close();
  const auto unusable = VoiceProcessor::make(VoiceProcessingSettings{}, broken);
  ASSERT_FALSE(unusable.has_value());
  EXPECT_EQ(unusable.error().error, VoiceProcessingError::moduleUnusable);
  // Only the start and the path are fixed; the text between them is left open.
  EXPECT_TRUE(unusable.error().text().startsWith("The voice processing module could not be loaded."));
  EXPECT_TRUE(unusable.error().text().contains(broken)) << unusable.error().text().toStdString();
}

}  // namespace
