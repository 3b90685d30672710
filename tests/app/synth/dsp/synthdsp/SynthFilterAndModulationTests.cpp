/*
 * Checks the numeric rules of the synth's effects: filter coefficients and their running state,
 * compressor gain, modulation shapes, settings brought into range, label texts and spectral
 * imprints. Most tests feed values at or past a limit, NaN among them, and compare the result with
 * a figure worked out by hand. The imprint tests go both ways, from interleaved stereo audio to 32
 * bands and from 32 bands to the weights of 24 harmonics.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/synth/dsp/SynthFilterCoefficients.h"
#include "app/synth/dsp/SynthImprint.h"
#include "app/synth/dsp/SynthModulation.h"

namespace {

using namespace Orvanta;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

TEST(SynthFilterCoefficients, AmountIsClampedAndTheBandPassPeaksAtZeroDecibels) {
  const auto low = SynthFilterCoefficients::make(SynthPedalKind::bandpass, -1, 0.3);
  const auto zero = SynthFilterCoefficients::make(SynthPedalKind::bandpass, 0, 0.3);
  EXPECT_DOUBLE_EQ(low.b0, zero.b0);
  EXPECT_DOUBLE_EQ(SynthFilterCoefficients::make(SynthPedalKind::lowpass, 2, 1).a1,
                   SynthFilterCoefficients::make(SynthPedalKind::lowpass, 1, 1).a1);
  for (double character : {0.0, 0.5, 1.0}) {
    const auto band = SynthFilterCoefficients::make(SynthPedalKind::bandpass, 0.5, character);
    // At amount 0.5 the centre is 30 × √600, about 735 Hz, the geometric middle of 30 and 18,000
    // Hz. With 0 as the second argument the filter has no effect on the gain.
    EXPECT_NEAR(band.magnitude(30 * std::sqrt(600.0), 1), 1, 1e-9);
    EXPECT_NEAR(band.magnitude(1'234, 0), 1, 1e-12);
  }
}

TEST(SynthBiquadState, ARunawayOutputClearsTheMemory) {
  SynthBiquadState state;
  const SynthFilterCoefficients pass{1, 0, 0, 0, 0};
  // With all three feed-forward coefficients at 1, the input of 150 would stay in z1 and z2; the
  // zeros below show that the memory was dropped along with the output.
  EXPECT_EQ(state.process(150, SynthFilterCoefficients{1, 1, 1, 0, 0}), 0);
  EXPECT_EQ(state.z1, 0);
  EXPECT_EQ(state.z2, 0);
  // An exact 0.5 is possible only from cleared memory, as these coefficients pass the input
  // straight through.
  EXPECT_EQ(state.process(0.5, pass), 0.5);
  EXPECT_EQ(state.process(nan, pass), 0);
}

TEST(SynthHarmonicState, TheCompressorWorksAtFourToOneAboveItsThreshold) {
  SynthHarmonicState state;
  // The detector is set before configure because targetGain is computed from it there. A level of
  // 1 is 0 dB, exactly the threshold, so nothing is reduced.
  state.detector = 1;
  state.configure(SynthPedalKind::sidechainCompressor, 1, 0.5);
  EXPECT_DOUBLE_EQ(state.threshold, 0);
  EXPECT_DOUBLE_EQ(state.targetGain, 1);
  state.detector = 2;
  state.configure(SynthPedalKind::sidechainCompressor, 1, 0.5);
  // A level of 2 is 6.02 dB over the threshold. Four to one lets a quarter of that through, so the
  // gain drops by 0.75 × 6.02 = 4.515 dB.
  EXPECT_NEAR(20 * std::log10(state.targetGain), -4.515, 0.01);
  const auto before = state.step;
  state.configure(SynthPedalKind::reverb, 0.9, 0.9);
  // Configuring a kind that is no compressor leaves the earlier step as it was.
  EXPECT_EQ(state.step, before);
}

TEST(SynthModulation, ShapesRepeatEveryCycle) {
  for (auto shape : declaredCases<SynthModulationShape>()) {
    EXPECT_NEAR(shapeValue(shape, 1.0), shapeValue(shape, 0), 1e-12);
    // Negative phases wrap upwards, so -0.25 reads the same point as 0.75 rather than a mirrored
    // one.
    EXPECT_NEAR(shapeValue(shape, -0.25), shapeValue(shape, 0.75), 1e-12);
  }
  EXPECT_EQ(shapeValue(SynthModulationShape::steps, 0.25), 0.5);
  EXPECT_EQ(shapeValue(SynthModulationShape::triangle, 0.5), 1);
  EXPECT_EQ(shapeValue(SynthModulationShape::triangle, 0), -1);
}

TEST(SynthModulation, NormalizingForcesEveryFieldIntoRange) {
  // Rate and depth are clamped to 0 and 1, but a beats value of 3.0 is dropped, not moved to a
  // neighbour; 4.0 is kept below.
  const auto modulation = normalized(SynthEffectModulation{SynthModulationShape::ramp, 1.7, -0.2, 3.0});
  EXPECT_EQ(modulation, (SynthEffectModulation{SynthModulationShape::ramp, 1, 0, std::nullopt}));
  // A NaN rate becomes 0.4 rather than either end of the range.
  EXPECT_EQ(normalized(SynthEffectModulation{SynthModulationShape::sine, nan, 0.5, 4.0}).rate, 0.4);
  EXPECT_EQ(normalized(SynthEffectModulation{SynthModulationShape::sine, 0.5, 0.5, 4.0}).beats, 4.0);

  SynthPedalSettings pedal;
  pedal.mix = nan;
  pedal.amount = 1.7;
  pedal.character = -0.2;
  pedal.extra = nan;
  pedal.sidechainTrack = 4;
  const auto fixed = normalized(pedal);
  EXPECT_EQ(fixed.mix, 0);
  EXPECT_EQ(fixed.amount, 1);
  EXPECT_EQ(fixed.character, 0);
  EXPECT_EQ(fixed.extra, 0.0);
  // Track 4 is out of range and is cleared instead of being clamped to 3, the value that is kept
  // below.
  EXPECT_FALSE(fixed.sidechainTrack);
  // Normalizing twice must change nothing more.
  EXPECT_EQ(normalized(fixed), fixed);
  pedal.sidechainTrack = 3;
  EXPECT_EQ(normalized(pedal).sidechainTrack, 3);
  EXPECT_EQ(makePedalSettings(SynthPedalKind::lowpass).mix, 1.0);
  EXPECT_EQ(makePedalSettings(SynthPedalKind::chorus).mix, 0.35);
}

TEST(SynthEffectTexts, KindsAndStructuresAreShownByTheirNames) {
  EXPECT_EQ(displayName(SynthPedalKind::equalizer), u"Three-band EQ");
  EXPECT_EQ(amountLabel(SynthPedalKind::bitcrusher), u"Bit depth");
  EXPECT_EQ(characterLabel(SynthPedalKind::reverb), u"Damping");
  EXPECT_EQ(displayName(SynthProceduralSource::Structure::frequencyModulation), u"Spectral FM");
  EXPECT_EQ(displayName(SynthProceduralSource::Structure::resonantSwarm), u"Resonant swarm");
  EXPECT_FALSE(isFilter(SynthPedalKind::combResonator));
  EXPECT_FALSE(isFilter(SynthPedalKind::equalizer));
  EXPECT_TRUE(isFilter(SynthPedalKind::bandpass));
}

TEST(SynthImprint, ASineCapturesItsBandAndSilenceFails) {
  // Three seconds of stereo at 48 kHz, left and right interleaved, hence the index 2 * frame
  // below.
  std::vector<float> sine(3 * 48'000 * 2);
  for (std::size_t frame = 0; frame < sine.size() / 2; ++frame) {
    sine[2 * frame] = sine[2 * frame + 1] = static_cast<float>(std::sin(2 * M_PI * 440 * frame / 48'000.0));
  }
  const auto imprint = SynthImprint::capture(sine);
  ASSERT_TRUE(imprint);
  ASSERT_EQ(imprint->bands.size(), 32u);
  EXPECT_EQ(imprint->bands[11], 1.0);
  EXPECT_LT(imprint->bands[31], 0.05);
  EXPECT_FALSE(SynthImprint::capture(std::vector<float>(2'000, 0.0f)));
}

TEST(SynthImprint, FlatBandsWeighHarmonicsByTheirRoot) {
  const std::vector<double> flat(32, 1.0);
  const auto weights = SynthImprint::harmonicWeights(69, flat, 0);
  double total = 0;
  // On flat bands harmonic h weighs 1/√h, divided by this sum so that the 24 weights add up to 1.
  // Note 69 is 440 Hz, so even its 24th harmonic, 10,560 Hz, stays under the 20 kHz limit.
  for (int h = 1; h <= 24; ++h) total += 1 / std::sqrt(h);
  for (int h = 1; h <= 24; ++h) EXPECT_NEAR(weights[static_cast<std::size_t>(h - 1)], 1 / std::sqrt(h) / total, 1e-12);
  // Note 127 keeps only what lies below 20 kHz (its second harmonic is above).
  const auto high = SynthImprint::harmonicWeights(127, flat, 0);
  // Note 127 is about 12,544 Hz, which puts its second harmonic near 25,088 Hz.
  EXPECT_GT(high[0], 0);
  EXPECT_EQ(high[1], 0);
  // +24 semitones reads eight bands lower: the fundamental of a low note
  // falls below band 0.
  EXPECT_EQ(SynthImprint::harmonicWeights(40, flat, 24)[0], 0);
}

}  // namespace
