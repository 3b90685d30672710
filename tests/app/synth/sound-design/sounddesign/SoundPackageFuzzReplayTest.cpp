// The sound package fuzz target's entry over its seed corpus and
// deterministic mutations of it, under this build's sanitizers; the
// libFuzzer target (scripts/fuzz) explores further.
#include "TestPaths.h"
#include <gtest/gtest.h>

#include <random>
#include <string_view>

#include "fuzz/FuzzReplay.h"
#include "fuzz/SoundPackageFuzz.h"

namespace {

// JSON's structure, numbers at the ranges' edges and the design's words.
constexpr std::string_view soundAlphabet{"{}[]\",:-+.0123456789e1001e308truefalsenull\"design\"\"sample\"\"steps\"\\u"};

TEST(SoundPackageFuzzReplay, MutatedSoundsKeepEveryInvariant) {
  const auto seeds =
      OrvantaFuzz::corpusSeeds(std::filesystem::path(ORVANTA_SOURCE_DIR) / "fuzz/corpus/sound_package");
  ASSERT_FALSE(seeds.empty()) << "the seed corpus is missing";
  for (const auto& seed : seeds) OrvantaFuzz::fuzzSoundPackageJSON(seed);
  std::mt19937 random(20261229);
  for (int round = 0; round < 5000; ++round) {
    OrvantaFuzz::fuzzSoundPackageJSON(
        OrvantaFuzz::mutatedSeed(seeds[random() % seeds.size()], seeds, soundAlphabet, 16, random));
  }
}

}  // namespace
