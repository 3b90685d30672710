// The terrain and abstract profiles: what a sound gives, the values the
// look and the strands take from it, and the sounds that give none.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/synth/visualizers/SynthAbstractProfile.h"
#include "tests/app/synth/visualizers/synthvisualizers/VisualizerDesigns.h"

namespace {

using namespace Orvanta;
using OrvantaTest::visualizerDesign;
using OrvantaTest::visualizerEffect;
using Structure = SynthProceduralSource::Structure;
using Expression = SynthAbstractExpression;

// Each refusal comes from one change to the same base design: its source removed, or an attack of
// 0. The last check shows that the base itself gives a profile, so nothing else can be the cause.
TEST(TerrainProfile, NoProfileWithoutAValidDesignWithASource) {
  SynthSoundDesign plain = visualizerDesign();
  plain.source.reset();
  EXPECT_FALSE(SynthTerrainProfile::make(plain, {}, 0.5));
  SynthSoundDesign invalid = visualizerDesign();
  invalid.synthesis.attack = 0;
  EXPECT_FALSE(SynthTerrainProfile::make(invalid, {}, 0.5));
  EXPECT_TRUE(SynthTerrainProfile::make(visualizerDesign(), {}, 0.5));
}

// Three time effects at full mix and amount on top of a release of 8 still leave the tail at 8.
TEST(TerrainProfile, TailAndRouteAmountsAreCapped) {
  SynthSoundDesign design = visualizerDesign();
  design.synthesis.release = 8;
  for (auto kind : {SynthPedalKind::reverb, SynthPedalKind::tapeEcho, SynthPedalKind::granulator})
    design.effects.push_back(visualizerEffect(kind, 1, 1));
  // Taken by size, the amounts add up to 1.5. Capped at 1 and multiplied by the depth of 0.6 they
  // give the 0.6 expected below, while a signed sum of 0.1 would give 0.06. Both routes start at
  // lfo1, so motion2 stays 0.
  design.routes = {{QUuid::createUuid(), SynthRouteSource::lfo1, SynthRouteTarget::cutoff, 0.8},
                   {QUuid::createUuid(), SynthRouteSource::lfo1, SynthRouteTarget::pitch, -0.7}};
  design.lfo1.depth = 0.6;
  const auto profile = SynthTerrainProfile::make(design, {}, 0.5);
  ASSERT_TRUE(profile);
  EXPECT_EQ(profile->tail, 8);
  EXPECT_DOUBLE_EQ(profile->motion1, 0.6);
  EXPECT_EQ(profile->motion2, 0);
}

// The two designs differ in a single partial's amplitude, so equal ridges mean that amplitudes
// play no part for this structure.
TEST(TerrainProfile, AnalogRidgesIgnoreAmplitudesAndHaveNoDecayOrPhase) {
  SynthSoundDesign a = visualizerDesign(Structure::analog);
  SynthSoundDesign b = a;
  b.source->partials[1].amplitude = 0.05;
  const auto first = SynthTerrainProfile::make(a, {}, 0.5), second = SynthTerrainProfile::make(b, {}, 0.5);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->ridges, second->ridges);
  for (const auto& ridge : first->ridges) {
    EXPECT_EQ(ridge.decay, 0);
    EXPECT_EQ(ridge.phase, 0);
  }
}

// A blend of 0.7 counts for nothing while no asset is set; the same design with an asset takes it
// over as its fusion.
TEST(TerrainProfile, FusionNeedsAnAssetAndTheContourFollowsThePeaks) {
  SynthSoundDesign design = visualizerDesign();
  design.sample.blend = 0.7;
  auto profile = SynthTerrainProfile::make(design, {}, 0.5);
  ASSERT_TRUE(profile);
  EXPECT_EQ(profile->fusion, 0);
  EXPECT_TRUE(profile->sampleContour.empty());
  design.sample.assetID = QUuid::createUuid();
  // Four peaks are spread over 32 contour points and divided by the largest: the first becomes 0.1
  // / 0.8 = 0.125, the last 0.8 / 0.8 = 1.
  const std::vector<float> peaks{0.1F, 0.4F, 0.2F, 0.8F};
  profile = SynthTerrainProfile::make(design, peaks, 0.5);
  ASSERT_TRUE(profile);
  EXPECT_DOUBLE_EQ(profile->fusion, 0.7);
  ASSERT_EQ(profile->sampleContour.size(), 32u);
  EXPECT_DOUBLE_EQ(profile->sampleContour[0], 0.125);
  EXPECT_DOUBLE_EQ(profile->sampleContour[31], 1.0);
}

// The largest height is measured by absolute value, so a valley may be what reaches 0.85. The
// front row has to be exactly 0, not just near it.
TEST(TerrainProfile, TheHeightMapPeaksAt085AndItsFrontRowIsFlat) {
  const auto profile = SynthTerrainProfile::make(visualizerDesign(Structure::formant), {}, 0.5);
  ASSERT_TRUE(profile);
  const auto map = profile->heightMap();
  double largest = 0;
  for (double value : map.values) largest = std::max(largest, std::abs(value));
  EXPECT_NEAR(largest, 0.85, 1e-12);
  for (int column = 0; column < FractalTerrainHeightMap::side; ++column) EXPECT_EQ(map.at(0, column), 0);
  // The envelope: rising, held a second at the sustain, released.
  EXPECT_DOUBLE_EQ(profile->envelope(profile->synthesis.attack / 2), 0.5);
  // Half a second past attack and decay is the middle of the hold. The other 0.5 added below
  // reaches its end, and the release after that brings the envelope down to 0.
  const double held = profile->synthesis.attack + profile->synthesis.decay + 0.5;
  EXPECT_DOUBLE_EQ(profile->envelope(held), profile->synthesis.sustain);
  EXPECT_NEAR(profile->envelope(held + 0.5 + profile->synthesis.release), 0, 1e-12);
}

TEST(AbstractProfile, TheSoundChoosesItsExpression) {
  SynthSynthesisSettings synthesis;
  SynthProceduralSource source;
  // Sets all three inputs on every call, so no case depends on the one before it.
  const auto resolve = [&](Structure structure, double noise, double attack) {
    source.structure = structure;
    synthesis.noise = noise;
    synthesis.attack = attack;
    return resolvedExpression(source, synthesis);
  };
  // The pairs sit on either side of a limit: noise of 0.2 still gives rings and 0.21 no longer
  // does. For the modal structure an attack of 0.05 still gives the lattice, and 0.06 gives rings.
  EXPECT_EQ(resolve(Structure::spectrum, 0.2, 0.01), Expression::resonantRings);
  EXPECT_EQ(resolve(Structure::spectrum, 0.21, 0.01), Expression::constellations);
  EXPECT_EQ(resolve(Structure::modal, 0, 0.06), Expression::resonantRings);
  EXPECT_EQ(resolve(Structure::modal, 0, 0.05), Expression::glassLattice);
  EXPECT_EQ(resolve(Structure::analog, 0, 0.01), Expression::ribbons);
  EXPECT_EQ(resolve(Structure::spectralCloud, 0, 0.01), Expression::contourVeil);
  EXPECT_EQ(resolve(Structure::resonantSwarm, 0, 0.01), Expression::constellations);

  const auto cascade = visualizerDesign(Structure::harmonicCascade);
  // An expression that is asked for by name is kept whatever the structure; only soundDriven
  // leaves the choice to the sound.
  EXPECT_EQ(SynthAbstractProfile::make(cascade, Expression::ribbons, {}, 0.5, 0.2)->expression, Expression::ribbons);
  EXPECT_EQ(SynthAbstractProfile::make(cascade, Expression::soundDriven, {}, 0.5, 0.2)->expression,
            Expression::harmonicRain);
}

TEST(AbstractProfile, PeaksAndLevelsThatBuildNoProfile) {
  const auto design = visualizerDesign();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Negative zero is not less than zero, so it passes as a silent peak, while -0.1 below refuses
  // the whole profile.
  EXPECT_TRUE(SynthAbstractProfile::make(design, Expression::ribbons, std::vector<float>{0, -0.0F, 0.5F}, 0.5, 0.2));
  EXPECT_FALSE(SynthAbstractProfile::make(design, Expression::ribbons, std::vector<float>{0.2F, -0.1F}, 0.5, 0.2));
  // NaN compares false with everything, so a test for peaks below zero would not catch it; it
  // needs a check of its own.
  EXPECT_FALSE(SynthAbstractProfile::make(design, Expression::ribbons, std::vector<float>{nan}, 0.5, 0.2));
  EXPECT_FALSE(SynthAbstractProfile::make(design, Expression::ribbons, {}, std::nan(""), 0.2));
  EXPECT_FALSE(SynthAbstractProfile::make(design, Expression::ribbons, {}, 0.5, INFINITY));
}

// Compared exactly: motion outside 0 to 1 must give the very same rate as the nearer end, so -3
// acts as 0 and 7 as 1.
TEST(AbstractProfile, MotionIsClampedInTheRate) {
  const auto design = visualizerDesign();
  const auto rate = [&](double motion) { return SynthAbstractProfile::make(design, Expression::ribbons, {}, 0.5, motion)->rate; };
  EXPECT_EQ(rate(-3), rate(0));
  EXPECT_EQ(rate(7), rate(1));
  EXPECT_DOUBLE_EQ(rate(1), 0.31);
}

TEST(AbstractProfile, StrandCountsByExpressionAndEcho) {
  SynthSoundDesign design = visualizerDesign();
  const auto strands = [&](Expression expression) {
    return SynthAbstractProfile::make(design, expression, {}, 0.5, 0.2)->strands.size();
  };
  EXPECT_EQ(strands(Expression::glassLattice), 28u);
  EXPECT_EQ(strands(Expression::harmonicRain), 40u);
  EXPECT_EQ(strands(Expression::constellations), 48u);
  // A smooth sound without time effects: 16.
  const auto smooth = SynthAbstractProfile::make(design, Expression::ribbons, {}, 0.5, 0.2);
  // The rougher the spectrum, the more strands: a smoothness of 0.75 gives 16 + 3 = 19. The
  // fraction is cut off, not rounded.
  EXPECT_EQ(smooth->strands.size(), static_cast<std::size_t>(16 + std::trunc((1 - smooth->spectral.smoothness) * 12)));
  // A bypassed reverb adds nothing; two full ones cap the echo at 1.
  design.effects = {visualizerEffect(SynthPedalKind::reverb, 1, 1, true)};
  EXPECT_EQ(SynthAbstractProfile::make(design, Expression::ribbons, {}, 0.5, 0.2)->echo, 0);
  // Replaces the list, so the bypassed pedal is gone. With the echo at its cap of 1 four strands
  // are added, and the 19 of the example above become 23.
  design.effects = {visualizerEffect(SynthPedalKind::reverb, 1, 1), visualizerEffect(SynthPedalKind::reverb, 1, 1)};
  const auto wet = SynthAbstractProfile::make(design, Expression::ribbons, {}, 0.5, 0.2);
  EXPECT_EQ(wet->echo, 1);
  EXPECT_EQ(wet->strands.size(), static_cast<std::size_t>(16 + std::trunc((1 - wet->spectral.smoothness) * 12 + 4)));
}

// The 48 strands go round the three partials, so strand 3 has the ratio and weight of strand 0
// again. The index times the angle is added to the phase and keeps such repeats apart; x and y
// stay at or above 0 and below 1.
TEST(AbstractProfile, RepeatedPartialsSpreadOnTheGoldenAngle) {
  const auto profile = SynthAbstractProfile::make(visualizerDesign(), Expression::constellations, {}, 0.5, 0.2);
  ASSERT_TRUE(profile);
  const auto& strands = profile->strands;
  ASSERT_EQ(strands.size(), 48u);
  for (std::size_t i = 0; i < strands.size(); ++i) {
    const auto& partial = profile->spectral.source.partials[i % 3];
    EXPECT_EQ(strands[i].ratio, partial.ratio);
    EXPECT_DOUBLE_EQ(strands[i].weight, std::sqrt(partial.amplitude));
    EXPECT_DOUBLE_EQ(strands[i].phase, partial.phase + 2.3999632297 * static_cast<double>(i));
    EXPECT_GE(strands[i].x, 0);
    EXPECT_LT(strands[i].x, 1);
    EXPECT_GE(strands[i].y, 0);
    EXPECT_LT(strands[i].y, 1);
  }
  // Both strands come from the first partial, so only the spreading can make their places differ.
  EXPECT_NE(strands[0].x, strands[3].x);
}

// The last argument is the aspect. An aspect of 10 gives exactly the point of 4, and 0.1 that of
// 0.3, so beyond those values a wider or narrower view changes the shape no further.
TEST(AbstractProfile, RingsAndKnotsCompressOnlyWithinTheirAspectRange) {
  for (auto expression : {Expression::resonantRings, Expression::phaseKnots}) {
    const auto profile = SynthAbstractProfile::make(visualizerDesign(), expression, {}, 0.5, 0.2);
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->point(3, 10, 1.5, 0.2, 0.1, 0.1, 0, 10), profile->point(3, 10, 1.5, 0.2, 0.1, 0.1, 0, 4));
    EXPECT_EQ(profile->point(3, 10, 1.5, 0.2, 0.1, 0.1, 0, 0.1), profile->point(3, 10, 1.5, 0.2, 0.1, 0.1, 0, 0.3));
  }
}

}  // namespace
