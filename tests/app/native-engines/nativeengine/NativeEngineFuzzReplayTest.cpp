// The native engine fuzz target's entry over its seed corpus and
// deterministic mutations of it, under this build's sanitizers; the
// libFuzzer target (scripts/fuzz) explores further.
#include "TestPaths.h"
#include <gtest/gtest.h>

#include <random>
#include <string_view>

#include "fuzz/FuzzReplay.h"
#include "fuzz/NativeEngineFuzz.h"

namespace {

constexpr char engineAlphabetText[] =
    "{}[],:\"01 -.e9 null true false kind preset seed parameters sequence note beat value id \x00\xff";
constexpr std::string_view engineAlphabet{engineAlphabetText, sizeof engineAlphabetText - 1};

TEST(NativeEngineFuzzReplay, MutatedSectionsAndStatesKeepEveryInvariant) {
  std::mt19937 random(20261229);
  const auto seeds = OrvantaFuzz::corpusSeeds(std::filesystem::path(ORVANTA_SOURCE_DIR) / "fuzz/corpus/native_engine");
  ASSERT_FALSE(seeds.empty()) << "the seed corpus is missing";
  for (const auto& seed : seeds) OrvantaFuzz::fuzzNativeEngine(seed);
  for (int round = 0; round < 3000; ++round)
    OrvantaFuzz::fuzzNativeEngine(
        OrvantaFuzz::mutatedSeed(seeds[random() % seeds.size()], seeds, engineAlphabet, 60, random));
}

}  // namespace
