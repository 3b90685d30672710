/*
 * Pins the seeded generator to exact numbers, so that a given seed keeps producing the same sounds
 * and identifiers. The tests follow the state from zero, across its 64-bit wrap and to its largest
 * draw, then count the draws a journey takes.
 */
#include <gtest/gtest.h>

#include <array>

#include "app/synth/sound-design/SynthSeededRandom.h"

namespace {

using namespace Orvanta;

TEST(SynthSeededRandom, DrawsFollowTheGeneratorFromStateZero) {
  SynthSeededRandom random;
  EXPECT_EQ(random.unit(), static_cast<double>(1'442'695'040'888'963'407ULL >> 11) * 0x1p-53);
  EXPECT_NEAR(SynthSeededRandom{}.unit(), 0.0782, 1e-4);

  // An identifier takes two draws of eight bytes each. Each half is the state with its low 11 bits
  // cleared: the second state ends in 6D32 and its bytes in 68 00.
  SynthSeededRandom identifiers;
  const QByteArray bytes = identifiers.uuid().toRfc4122();
  const std::array<unsigned char, 16> expected{0x14, 0x05, 0x7B, 0x7E, 0xF7, 0x67, 0x80, 0x00,
                                               0x1A, 0x08, 0xEE, 0x11, 0x84, 0xBA, 0x68, 0x00};
  ASSERT_EQ(bytes.size(), 16);
  for (std::size_t index = 0; index < expected.size(); ++index) {
    EXPECT_EQ(static_cast<unsigned char>(bytes[static_cast<qsizetype>(index)]), expected[index]) << index;
  }
  EXPECT_EQ(identifiers.state, 0x1A08EE1184BA6D32ULL);
}

TEST(SynthSeededRandom, TheStateWrapsAndTheLargestDrawStaysBelowOne) {
  SynthSeededRandom random{~std::uint64_t{0}};
  const double first = random.unit();
  EXPECT_EQ(random.state, ~std::uint64_t{0} * 6'364'136'223'846'793'005ULL + 1'442'695'040'888'963'407ULL);
  EXPECT_GE(first, 0.0);
  EXPECT_LT(first, 1.0);
  // The state before all ones: the largest draw, 1 - 2^-53, picks the last item.
  SynthSeededRandom top{0xD8FDC62EEEB52770ULL};
  constexpr std::array<int, 3> items{1, 2, 3};
  // A copy, so both the unit and the pick see the same draw. A draw of 1 would scale to index 3,
  // past the end.
  SynthSeededRandom picking = top;
  EXPECT_EQ(top.unit(), 1 - 0x1p-53);
  EXPECT_EQ(picking.pick(std::span<const int>(items)), 3);
}

TEST(SynthSeededRandom, AJourneyTakesSevenDrawsAndDepthZeroStillsItsMovement) {
  SynthSeededRandom random{42};
  SynthSeededRandom counted{42};
  const auto journey = synthRandomJourney(random, 0);
  // Depth 0 must still use all seven draws, or later values from the same seed would shift.
  for (int draw = 0; draw < 7; ++draw) counted.unit();
  EXPECT_EQ(random.state, counted.state);
  EXPECT_EQ(journey.orbitDepth, 0);
  EXPECT_EQ(journey.ripple, 0);
  EXPECT_EQ(journey.width, 0);
  SynthSeededRandom again{42};
  EXPECT_EQ(journey.bloom, 0.25 + 0.65 * again.unit());
}

}  // namespace
