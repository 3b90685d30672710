// Tempo, snares and waveform peaks of decoded tracks.
#include <gtest/gtest.h>

#include <cmath>

#include "app/audio/dj-deck/DJDeckAnalysis.h"
#include "app/audio/dj-deck/DJDeckTrackDecoding.h"
#include "tests/app/audio/djdeck/DJDeckClickTracks.h"
#include "tests/app/audio/djdeck/DJDeckTestTracks.h"

namespace {

using namespace Orvanta;

// Compares tempo, snares and waveform peaks with sounds whose beats are known in advance. Click
// tracks made by sox go through decoded() and the real decoder, while tones, noise and tiny sample
// lists are built in memory and handed straight to the analysis. decoded() notes a failure but
// still returns, with null, so its callers assert the pointer before they use it. Tests that need
// sox are skipped without it, or fail under CI.
std::shared_ptr<const DJDeckPCM> decoded(const QString& path) {
  auto pcm = decodeDJTrack(path);
  EXPECT_TRUE(pcm) << pcm.error().toStdString();
  return pcm.value_or(nullptr);
}

TEST(DJDeckAnalysisTests, ClickTracksGiveTheirTempoOrNone) {
  OrvantaTest::ClickTracks tracks;
  ORVANTA_REQUIRE_SOX(tracks);
  struct Case {
    double bpm;
    std::optional<double> detected;
  };
  // Neighbouring tempos share one lag; the weight takes the one nearest 120.
  const Case cases[] = {{120, 120.0}, {128, 127.0}, {90, 90.5}, {60, std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bpm);
    // A sixth of the tempo is the number of beats in 10 s. 120 gives 20 clicks; 128 gives 21.33,
    // cut to 21 by the int parameter.
    const auto pcm = decoded(tracks.make(QStringLiteral("clicks%1.wav").arg(c.bpm), c.bpm, c.bpm / 6, 44'100));
    ASSERT_TRUE(pcm);
    EXPECT_EQ(detectDJBPM(*pcm), c.detected);
  }
}

TEST(DJDeckAnalysisTests, SnaresSitWithinOneHopOfTheClicksAtEitherRate) {
  OrvantaTest::ClickTracks tracks;
  ORVANTA_REQUIRE_SOX(tracks);
  for (int rate : {22'050, 48'000}) {
    SCOPED_TRACE(rate);
    // Twelve seconds: long enough that frames counted as 10 ms would drift
    // past a hop at 22,050 Hz.
    const auto pcm = decoded(tracks.make(QStringLiteral("snares%1.wav").arg(rate), 100, 20, rate));
    ASSERT_TRUE(pcm);
    const DJDeckTrackAnalysis analysis = analyzeDJTrack(*pcm);
    EXPECT_EQ(analysis.waveformPeaks.size(), djWaveformBucketCount);
    EXPECT_GT(analysis.snareConfidence, 0);
    // At 22,050 Hz a hop is 220.5 samples rounded to 221, or 10.023 ms. Taken as 10 ms, the 1,200
    // hops of twelve seconds would be out by about 27 ms.
    const double hop = std::round(rate / 100.0) / rate;
    ASSERT_GE(analysis.snareTimes.size(), 18U);
    for (double time : analysis.snareTimes) {
      // At 100 BPM the beats lie 0.6 s apart, so this is the click nearest to the snare found.
      const double beat = std::round(time / 0.6) * 0.6;
      EXPECT_LE(std::abs(time - beat), hop + 1e-9) << time;
    }
    // The last of the 20 clicks starts at 19 * 0.6 = 11.4 s, so the search must have reached the
    // end of the track.
    EXPECT_GT(analysis.snareTimes.back(), 11);
  }
}

TEST(DJDeckAnalysisTests, ShortSilentAndSteadyTracksHaveNoTempoOrSnares) {
  EXPECT_EQ(estimateDJTempo(std::vector<float>(44'100 * 4, 0.0F), 44'100), std::nullopt);
  // 800 frames of 221 samples are not enough.
  EXPECT_EQ(estimateDJTempo(std::vector<float>(800 * 221 + 220, 0.5F), 44'100), std::nullopt);
  // A rate of 0 gives no usable frame length, and the answer must be none however long the sound
  // is.
  EXPECT_EQ(estimateDJTempo(std::vector<float>(48'000 * 5, 0.5F), 0), std::nullopt);

  const auto steady = OrvantaTest::sineTrack(80, 5);
  const DJDeckTrackAnalysis hum = analyzeDJTrack(*steady);
  EXPECT_TRUE(hum.snareTimes.empty());
  EXPECT_EQ(hum.waveformPeaks.size(), djWaveformBucketCount);

  const auto brief = OrvantaTest::sineTrack(1'000, 1.5);
  const DJDeckTrackAnalysis shortTrack = analyzeDJTrack(*brief);
  EXPECT_TRUE(shortTrack.snareTimes.empty());
  EXPECT_EQ(shortTrack.snareConfidence, 0);
  EXPECT_FALSE(shortTrack.waveformPeaks.empty());
  // An empty track gives a default analysis, without even a waveform.
  EXPECT_EQ(analyzeDJTrack(DJDeckPCM{}), DJDeckTrackAnalysis{});
}

TEST(DJDeckAnalysisTests, SnaresCloserThan170MillisecondsKeepTheStrongerOne) {
  // Bursts in a 10 ms grid, pairs 150 ms and 180 ms apart, the first
  // burst weaker.
  constexpr int rate = 48'000;
  std::vector<float> samples(rate * 6, 0.0F);
  unsigned seed = 7;
  const auto noise = [&] {
    // Unsigned arithmetic wraps on overflow, so the fixed seed gives the same noise on each run.
    // The 15 bits taken, 0 to 32,767, become values from -1 to just under 1.
    seed = seed * 1'103'515'245U + 12'345U;
    return static_cast<float>(seed >> 16 & 0x7FFF) / 16'384 - 1;
  };
  // A faint hiss throughout, so the bursts stand out of many small rises.
  for (float& sample : samples) sample = 0.01F * noise();
  const auto burst = [&](double at, float level) {
    // Replaces 480 samples, 10 ms at 48 kHz, rather than adding to the hiss.
    for (int i = 0; i < rate / 100; ++i) samples[static_cast<std::size_t>(at * rate) + i] = level * noise();
  };
  burst(1.0, 0.7);
  burst(1.15, 0.8);
  burst(3.0, 0.8);
  burst(3.18, 0.8);
  const DJDeckTrackAnalysis analysis = detectDJSnares(samples, 180, rate);
  // The burst at 1.0 gives way to the stronger one 150 ms later, while the pair 180 ms apart both
  // stay. The count is asserted because the elements are indexed below.
  ASSERT_EQ(analysis.snareTimes.size(), 3U) << ::testing::PrintToString(analysis.snareTimes);
  EXPECT_NEAR(analysis.snareTimes[0], 1.15, 0.011);
  EXPECT_NEAR(analysis.snareTimes[1], 3.0, 0.011);
  EXPECT_NEAR(analysis.snareTimes[2], 3.18, 0.011);
}

TEST(DJDeckAnalysisTests, WaveformPeaksRepeatFramesOfShortTracksAndKeepZeros) {
  DJDeckPCM tiny;
  tiny.sampleRate = 48'000;
  // Three frames fill 180 buckets, 60 each. A frame counts with its loudest channel, sign dropped,
  // over the track's loudest value of 0.5: 0.2 / 0.5 = 0.4, then 0.5 / 0.5 = 1 and 0.25 / 0.5 =
  // 0.5.
  tiny.channels = {{0.1F, -0.5F, 0.25F}, {0.2F, 0.0F, 0.0F}};
  const auto peaks = djWaveformPeaks(tiny, 180);
  ASSERT_EQ(peaks.size(), 180U);
  EXPECT_EQ(peaks.front(), 0.4F);
  EXPECT_EQ(peaks[60], 1.0F);
  EXPECT_EQ(peaks.back(), 0.5F);
  // Silence has no loudest value to divide by, so its peaks must stay 0.
  EXPECT_EQ(djWaveformPeaks(std::vector<float>(500, 0.0F), 180), std::vector<float>(180, 0.0F));
  EXPECT_TRUE(djWaveformPeaks(std::vector<float>(500, 1.0F), 0).empty());
}

}  // namespace
