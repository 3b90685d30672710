/*
 * Pins how a drum kind, a style and a kit seed become a recipe, and how a voice renders that
 * recipe sample by sample. The recipe tests compare make's results with the style's scaled base
 * values; the voice tests assign kind, style and recipe by hand, then step nextSample at 48 kHz.
 * Several overwrite recipe fields after make, so that one limit or one rounding step shows alone.
 * The last test covers the mapping from notes to kinds.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "app/synth/dsp/SynthDrumKit.h"

namespace {

using namespace Orvanta;

TEST(SynthDrumRecipe, ASeedWithoutLowBitsGivesTheStylesBaseKit) {
  // The low 32 bits of each of these seeds are zero, so set high bits alone must not start a
  // variation.
  for (std::uint64_t seed : {0ULL, 1ULL << 32, 0xFFFFFFFF00000000ULL}) {
    const auto recipe = SynthDrumRecipe::make(0, SynthDrumStyle::sub, seed);
    EXPECT_FALSE(recipe.generated);
    EXPECT_DOUBLE_EQ(recipe.frequency, 48 * 0.82);
    EXPECT_DOUBLE_EQ(recipe.sweep, 150);
    EXPECT_DOUBLE_EQ(recipe.decay, 0.2 * 1.55);
    EXPECT_DOUBLE_EQ(recipe.metal, 0.03);
  }
  // The last row covers every kind from 23 up.
  const auto cuica = SynthDrumRecipe::make(23, SynthDrumStyle::classic, 0);
  EXPECT_EQ(cuica, (SynthDrumRecipe{110, 2600, 0.22, 0.04, 0.1, 0.15, false}));
}

TEST(SynthDrumRecipe, AKitSeedVariesEveryKindItsOwnWayAndRepeats) {
  const auto kick = SynthDrumRecipe::make(0, SynthDrumStyle::classic, 1234);
  const auto snare = SynthDrumRecipe::make(1, SynthDrumStyle::classic, 1234);
  EXPECT_TRUE(kick.generated);
  EXPECT_EQ(kick, SynthDrumRecipe::make(0, SynthDrumStyle::classic, 1234));
  // Dividing by each kind's base frequency (48 and 185) leaves only the seed's factor, which has
  // to differ between kinds.
  EXPECT_NE(kick.frequency / 48, snare.frequency / 185);
  EXPECT_LE(kick.decay, 0.9);
  EXPECT_GE(kick.noiseMix, 0);
  EXPECT_LE(snare.noiseMix, 0.99);
}

TEST(SynthDrumVoice, TheStyledPitchStopsAtAFifthOfTheRateAndSixSecondsEndAHit) {
  SynthDrumVoice voice;
  voice.kind = 12;
  voice.style = SynthDrumStyle::sub;
  voice.recipe = SynthDrumRecipe::make(12, SynthDrumStyle::sub, 0);
  voice.recipe.frequency = 11'000;
  voice.recipe.sweep = 0;
  // A decay this long keeps the envelope from ending the hit, which leaves the six-second limit to
  // do it.
  voice.recipe.decay = 50;
  voice.nextSample(48'000);
  // A fifth of 48,000 is 9,600 Hz, below the 11,000 asked for; 9,120 is 0.95 of that, so one
  // sample advances the phase by 0.19.
  EXPECT_NEAR(voice.phase, 9'120.0 / 48'000, 1e-12);
  int samples = 1;
  // The seven-second bound ends the loop even if the voice never finishes.
  while (!voice.finished && samples < 48'000 * 7) {
    voice.nextSample(48'000);
    ++samples;
  }
  EXPECT_TRUE(voice.finished);
  EXPECT_NEAR(samples, 6 * 48'000, 2);
  EXPECT_EQ(voice.nextSample(48'000), 0);
}

TEST(SynthDrumVoice, LofiSamplesAreMultiplesOfOneFortyEighthBeforeTheEnvelope) {
  SynthDrumVoice voice;
  voice.kind = 4;
  voice.style = SynthDrumStyle::lofi;
  voice.recipe = SynthDrumRecipe::make(4, SynthDrumStyle::lofi, 0);
  // With the envelope at its peak of 1 and unit level, what is left is the
  // drive's rounding, times the renderer's 0.9.
  voice.recipe.decay = 1e9;
  for (int sample = 0; sample < 200; ++sample) voice.nextSample(48'000);
  for (int sample = 0; sample < 100; ++sample) {
    const double y = voice.nextSample(48'000) / 0.9;
    EXPECT_NEAR(y * 48, std::round(y * 48), 1e-6);
  }
}

TEST(SynthDrumVoice, TheClassicKitRendersOnlyTheBaseKitsFirstTwelveKinds) {
  struct Case {
    int kind;
    SynthDrumStyle style;
    std::uint64_t seed;
    bool classic;
  };
  // The first three cases straddle the limit between kinds 11 and 12; the last two change only the
  // style or only the seed of a kind that is otherwise classic.
  for (const Case& c : {Case{0, SynthDrumStyle::classic, 0, true}, Case{11, SynthDrumStyle::classic, 0, true},
                        Case{12, SynthDrumStyle::classic, 0, false}, Case{0, SynthDrumStyle::punch, 0, false},
                        Case{0, SynthDrumStyle::classic, 9, false}}) {
    SynthDrumVoice voice;
    voice.kind = c.kind;
    voice.style = c.style;
    voice.recipe = SynthDrumRecipe::make(c.kind, c.style, c.seed);
    voice.nextSample(48'000);
    // Only the styled renderer counts its frames.
    EXPECT_EQ(voice.frames == 0, c.classic) << "kind " << c.kind;
  }
}

TEST(SynthDrumKind, PadsMapToTheirKindsAndOtherNotesWrap) {
  EXPECT_EQ(synthDrumKind(36), 0);
  // Pads have a table of their own: 46 lies ten notes above 36 yet gives kind 3.
  EXPECT_EQ(synthDrumKind(46), 3);
  EXPECT_EQ(synthDrumKind(78), 23);
  EXPECT_EQ(synthDrumKind(61), 1);
  EXPECT_EQ(synthDrumKind(0), 0);
}

}  // namespace
