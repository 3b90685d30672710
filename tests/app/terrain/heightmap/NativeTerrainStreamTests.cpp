/*
 * Checks a long strip of ground put together from patches of length 80, each a height map whose
 * seed comes from the stream's seed and the patch index. height() finds the patch for a position
 * along the strip, samples it across the width, blends near the patch ends so that neighbours
 * meet, and scales by the relief. Patches are built on demand and kept in a small cache, so a
 * patch must come out the same when it is built again.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "app/terrain/NativeTerrainStream.h"

using Orvanta::FractalTerrainHeightMap;
using Orvanta::NativeTerrainStream;

TEST(NativeTerrainStream, SameSeedBuildsTheSamePatchByteForByte) {
  NativeTerrainStream a(7319, 0.75), b(7319, 0.75);
  // Patch 12500 starts at 12500 * 80 = 1000000, the far bound of the strip.
  for (const std::int64_t index : {0, 1, -1, 12'500}) {
    const auto& left = a.patch(index);
    const auto& right = b.patch(index);
    EXPECT_EQ(std::memcmp(left.values.data(), right.values.data(), sizeof(left.values)), 0) << index;
  }
  // Runs from patch -4 (-300 / 80 = -3.75, rounded down) to patch 3, so negative positions and
  // several seams are included.
  for (double along = -300; along < 300; along += 7.3)
    EXPECT_EQ(a.height(3.1, along, 60, 4), b.height(3.1, along, 60, 4)) << along;
}

// Index 0 keeps the stream's own seed. Other indices are multiplied and added modulo 2^64, then
// brought into 1 to 2000000000: index 1 gives 2654435766 % 2000000000 + 1 = 654435767.
TEST(NativeTerrainStream, PatchSeedsMixTheIndexWithWrapping) {
  NativeTerrainStream stream(5, 0.5);
  EXPECT_EQ(stream.patchSeed(0), 5);
  EXPECT_EQ(stream.patchSeed(1), (2654435761LL + 5) % 2'000'000'000 + 1);
  // -1 wraps to 2^64 - 2654435761 before the seed is added.
  const std::uint64_t wrapped = (~std::uint64_t{0} - 2654435761ULL + 1) + 5;
  EXPECT_EQ(stream.patchSeed(-1), static_cast<std::int64_t>(wrapped % 2'000'000'000ULL) + 1);
  EXPECT_NE(stream.patchSeed(-1), stream.patchSeed(1));
  EXPECT_EQ(stream.patch(0), FractalTerrainHeightMap(5, 0.5));
  EXPECT_EQ(stream.patch(-1), FractalTerrainHeightMap(stream.patchSeed(-1), 0.5));
}

TEST(NativeTerrainStream, SeamsMeetAtTheNextPatchsFirstRow) {
  NativeTerrainStream stream(42, 0.6);
  const double width = 60, relief = 4;
  for (const double seam : {80.0, 160.0, 0.0, -80.0}) {
    // The lateral position runs from -width/2 to width/2 and maps to 0 to 1, so 10 of 60 gives
    // about 0.667. A seam belongs to the patch that starts there; just before it, the previous
    // patch has to blend to the same height.
    const double u = 10 / width + 0.5;
    const double atSeam = relief * stream.patch(static_cast<std::int64_t>(seam / 80)).sample(u, 0);
    EXPECT_DOUBLE_EQ(*stream.height(10, seam, width, relief), atSeam);
    EXPECT_NEAR(*stream.height(10, seam - 1e-9, width, relief), atSeam, 1e-6);
    EXPECT_NEAR(*stream.height(10, seam + 1e-9, width, relief), atSeam, 1e-6);
  }
  // The blend bounds belong to the middle rule.
  const double u = 0.5;
  // From 0.15 to 0.85 of its length a patch is used unblended, here from 12 to 68; at 0.86 the
  // blend towards the next patch has begun.
  EXPECT_EQ(*stream.height(0, 0.15 * 80, width, relief), relief * stream.patch(0).sample(u, 0.15));
  EXPECT_EQ(*stream.height(0, 0.85 * 80, width, relief), relief * stream.patch(0).sample(u, 0.85));
  EXPECT_NE(*stream.height(0, 0.86 * 80, width, relief), relief * stream.patch(0).sample(u, 0.86));
}

TEST(NativeTerrainStream, GroundEndsAtTheStripsBounds) {
  NativeTerrainStream stream(3, 0.5);
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double lateral, along;
    bool onStrip;
  };
  // Both bounds are inclusive, half the width sideways and 1000000 lengthwise. Beyond them, and
  // for NaN or infinity, the result is empty.
  for (const auto& c : std::initializer_list<Case>{{30, 10, true},
                                                   {-30, 10, true},
                                                   {30.000001, 10, false},
                                                   {0, 1'000'000, true},
                                                   {0, -1'000'000, true},
                                                   {0, 1'000'000.000001, false},
                                                   {0, inf, false},
                                                   {std::nan(""), 0, false},
                                                   {0, std::nan(""), false}}) {
    EXPECT_EQ(stream.height(c.lateral, c.along, 60, 4).has_value(), c.onStrip) << c.lateral << " " << c.along;
  }
  EXPECT_EQ(*stream.height(30, 40, 60, 1), stream.patch(0).sample(1, 0.5));
}

// Eviction follows the order of building, not of use. With 0 to 11 cached, building 12 drops 0
// despite its recent hit; building 0 again then drops 1 and leaves 2 in front.
TEST(NativeTerrainStream, CacheKeepsTheTwelveBuiltLast) {
  NativeTerrainStream stream(11, 0.5);
  for (std::int64_t i = 0; i < 12; ++i) stream.patch(i);
  // Built outside the cache, so it remains available for comparison after patch 0 has been
  // evicted.
  const auto first = FractalTerrainHeightMap(stream.patchSeed(0), 0.5);
  stream.patch(0);  // a hit does not move it
  EXPECT_EQ(stream.order().front(), 0);
  stream.patch(12);
  EXPECT_EQ(stream.order().size(), 12u);
  EXPECT_EQ(stream.order().front(), 1);
  EXPECT_EQ(stream.patch(0), first);  // rebuilt identically
  EXPECT_EQ(stream.order().back(), 0);
  EXPECT_EQ(stream.order().front(), 2);
}
