// The recipe fuzz target's entry over its seed corpus and deterministic
// mutations of it, under this build's sanitizers; the libFuzzer target
// (scripts/fuzz) explores further.
#include "TestPaths.h"
#include <gtest/gtest.h>

#include <random>
#include <string_view>

#include "fuzz/FuzzReplay.h"
#include "fuzz/ImageRecipeFuzz.h"

namespace {

constexpr std::string_view recipeAlphabet =
    "{}[],:\" 0123456789.-+eE truefalsenull kind points text fontName crop marks turns angle Pen Text \\u";

TEST(ImageRecipeFuzzReplay, MutatedRecipesKeepEveryInvariant) {
  std::mt19937 random(20261228);
  const auto seeds =
      OrvantaFuzz::corpusSeeds(std::filesystem::path(ORVANTA_SOURCE_DIR) / "fuzz/corpus/image_recipe");
  ASSERT_FALSE(seeds.empty()) << "the seed corpus is missing";
  for (const auto& seed : seeds) OrvantaFuzz::fuzzImageRecipe(seed);
  for (int round = 0; round < 5000; ++round) {
    OrvantaFuzz::fuzzImageRecipe(
        OrvantaFuzz::mutatedSeed(seeds[random() % seeds.size()], seeds, recipeAlphabet, 60, random));
  }
}

}  // namespace
