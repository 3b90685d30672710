// The tracker fuzz target's entry over its seed corpus and deterministic
// mutations of it, under this build's sanitizers; the libFuzzer target
// (scripts/fuzz) explores further.
#include "TestPaths.h"
#include <gtest/gtest.h>

#include <random>
#include <string_view>

#include "fuzz/FuzzReplay.h"
#include "fuzz/TrackerResultFuzz.h"

namespace {

constexpr char trackerAlphabetText[] =
    "{}[],:\"/\\ -.e9 null true false value sources api url title https://a.example/ status completed output "
    "web_search_call message output_text text annotations url_citation \x00\xff";
constexpr std::string_view trackerAlphabet{trackerAlphabetText, sizeof trackerAlphabetText - 1};

TEST(TrackerResultFuzzReplay, MutatedAnswersStatesAndRepliesKeepEveryInvariant) {
  std::mt19937 random(20261228);
  const auto seeds = OrvantaFuzz::corpusSeeds(std::filesystem::path(ORVANTA_SOURCE_DIR) / "fuzz/corpus/tracker_result");
  ASSERT_FALSE(seeds.empty()) << "the seed corpus is missing";
  for (const auto& seed : seeds) OrvantaFuzz::fuzzTrackerResult(seed);
  for (int round = 0; round < 3000; ++round)
    OrvantaFuzz::fuzzTrackerResult(OrvantaFuzz::mutatedSeed(seeds[random() % seeds.size()], seeds, trackerAlphabet, 60, random));
}

}  // namespace
