/*
 * Checks the random effect chains, which are built from a seed, a family name and two amounts.
 * Known seeds pin exact chains, a thousand spread seeds check the shape and validity of what comes
 * out, and the last test covers inputs out of range and the reverb's special case for bass.
 * Nothing here depends on real randomness, so a failure repeats on every run.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "app/synth/sound-design/SynthRandomEffects.h"
#include "app/synth/sound-design/SynthSoundDesignValidation.h"

namespace {

using namespace Orvanta;
using Kind = SynthPedalKind;

std::vector<Kind> kindsOf(const std::vector<SynthPedalSettings>& chain) {
  std::vector<Kind> kinds;
  for (const auto& effect : chain) kinds.push_back(effect.kind);
  return kinds;
}

TEST(SynthRandomEffectChain, SeedsGiveTheirChainsAgainIdentifiersIncluded) {
  // Worked out by hand from the generator for movement 0.5.
  const std::vector<std::pair<std::uint64_t, std::vector<Kind>>> expected{
      {1, {Kind::equalizer, Kind::tapeEcho}},
      {2, {Kind::ringModulator, Kind::analogDelay}},
      {3, {Kind::bandpass, Kind::chorus, Kind::granulator}},
      {99, {Kind::bandpass, Kind::flanger, Kind::granulator}},
  };
  for (const auto& [seed, kinds] : expected) {
    const auto chain = randomEffectChain(seed, "Keys", 0.4, 0.5);
    EXPECT_EQ(kindsOf(chain), kinds) << seed;
    // Whole settings are compared here, so the identifiers must repeat as well as the kinds.
    EXPECT_EQ(randomEffectChain(seed, "Keys", 0.4, 0.5), chain) << seed;
  }
}

TEST(SynthRandomEffectChain, ChainsKeepTheirShapeAndEveryEffectIsValid) {
  const auto inPool = [](Kind kind, std::initializer_list<Kind> pool) {
    return std::find(pool.begin(), pool.end(), kind) != pool.end();
  };
  int threes = 0;
  for (std::uint64_t seed = 0; seed < 1'000; ++seed) {
    // Multiplying by a large odd constant spreads the small counts over all 64 bits. The product
    // wraps, which is defined for unsigned values, and different counts still give different
    // seeds.
    const auto chain = randomEffectChain(seed * 0x9E3779B97F4A7C15ULL, "Pad", 0.5, 1);
    ASSERT_TRUE(chain.size() == 2 || chain.size() == 3) << seed;
    EXPECT_TRUE(inPool(chain.front().kind, {Kind::equalizer, Kind::lowpass, Kind::highpass, Kind::bandpass,
                                            Kind::combResonator, Kind::wavefolder, Kind::ringModulator,
                                            Kind::distortion, Kind::bitcrusher}))
        << seed;
    int reverbs = 0;
    for (std::size_t index = 0; index < chain.size(); ++index) {
      if (chain[index].kind == Kind::reverb) {
        ++reverbs;
        // A reverb may only close the chain.
        EXPECT_EQ(index, chain.size() - 1) << seed;
      }
    }
    EXPECT_LE(reverbs, 1) << seed;
    SynthSoundDesign design;
    design.effects = chain;
    EXPECT_TRUE(isValid(design)) << seed;
    threes += chain.size() == 3 ? 1 : 0;
  }
  // Movement 1 asks for a middle effect 85 times in 100.
  EXPECT_GT(threes, 780);
  EXPECT_LT(threes, 920);
}

TEST(SynthRandomEffectChain, InputsAreLimitedAndOnlyBassDriesTheReverb) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // A value that is not a number counts as 0.5, while 7 is limited to 1 and -2 to 0.
  EXPECT_EQ(randomEffectChain(5, "Keys", nan, nan), randomEffectChain(5, "Keys", 0.5, 0.5));
  EXPECT_EQ(randomEffectChain(5, "Keys", 7, 7), randomEffectChain(5, "Keys", 1, 1));
  EXPECT_EQ(randomEffectChain(5, "Keys", -2, -2), randomEffectChain(5, "Keys", 0, 0));

  for (std::uint64_t seed = 0; seed < 200; ++seed) {
    // At movement 0.1 no effect may carry modulation.
    for (const auto& effect : randomEffectChain(seed, "Keys", 0.5, 0.1)) EXPECT_FALSE(effect.modulation) << seed;
  }
  for (std::uint64_t seed = 0; seed < 40; ++seed) {
    // Three generators with one seed give each call the same draws, so only the family name can
    // change the mix.
    SynthSeededRandom bass{seed}, lower{seed}, other{seed};
    const double bassMix = randomEffect(Kind::reverb, bass, "Bass", 0.5, 0.5).mix;
    EXPECT_GE(bassMix, 0.06);
    EXPECT_LE(bassMix, 0.15);
    // The name is matched with its capital: "bass" gets the ordinary reverb, whose mix starts at
    // 0.15, where the range for "Bass" ends.
    const double lowerMix = randomEffect(Kind::reverb, lower, "bass", 0.5, 0.5).mix;
    EXPECT_EQ(lowerMix, randomEffect(Kind::reverb, other, "Keys", 0.5, 0.5).mix);
    EXPECT_GE(lowerMix, 0.15);
  }
}

}  // namespace
