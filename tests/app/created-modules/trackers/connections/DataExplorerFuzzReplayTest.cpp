// The data explorer fuzz target's entry over its seed corpus and
// deterministic mutations of it, under this build's sanitizers; the
// libFuzzer target (scripts/fuzz) explores further.
#include "TestPaths.h"
#include <gtest/gtest.h>

#include <random>
#include <string_view>

#include "fuzz/DataExplorerFuzz.h"
#include "fuzz/FuzzReplay.h"

namespace {

constexpr char explorerAlphabetText[] = "{}[],:\"/~01 -.e9 null true false id label path values records fields \x00\xff";
constexpr std::string_view explorerAlphabet{explorerAlphabetText, sizeof explorerAlphabetText - 1};

TEST(DataExplorerFuzzReplay, MutatedSectionsAndBodiesKeepEveryInvariant) {
  std::mt19937 random(20261228);
  const auto seeds = OrvantaFuzz::corpusSeeds(std::filesystem::path(ORVANTA_SOURCE_DIR) / "fuzz/corpus/data_explorer");
  ASSERT_FALSE(seeds.empty()) << "the seed corpus is missing";
  for (const auto& seed : seeds) OrvantaFuzz::fuzzDataExplorer(seed);
  for (int round = 0; round < 3000; ++round)
    OrvantaFuzz::fuzzDataExplorer(OrvantaFuzz::mutatedSeed(seeds[random() % seeds.size()], seeds, explorerAlphabet, 60, random));
}

}  // namespace
