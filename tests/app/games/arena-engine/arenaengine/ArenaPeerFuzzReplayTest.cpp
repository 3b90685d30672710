// The arena peer records' fuzz target's entry over its seed corpus and
// deterministic mutations of it, under this build's sanitizers; the
// libFuzzer target (scripts/fuzz) explores further.
#include "TestPaths.h"
#include <gtest/gtest.h>

#include <random>
#include <string_view>

#include "fuzz/ArenaPeerFuzz.h"
#include "fuzz/FuzzReplay.h"

namespace {

// JSON's structure, numbers at the ranges' edges and the records' words.
constexpr std::string_view arenaAlphabet{
    "{}[]\",:-+.0123456789e1001e308truefalsenull\"owner\"\"hitMask\"\"winner\"\"fighters\"\"moth\"\"mine\"\\u"};

TEST(ArenaPeerFuzzReplay, MutatedPeerRecordsKeepEveryInvariant) {
  const auto seeds =
      OrvantaFuzz::corpusSeeds(std::filesystem::path(ORVANTA_SOURCE_DIR) / "fuzz/corpus/arena_peer");
  ASSERT_FALSE(seeds.empty()) << "the seed corpus is missing";
  for (const auto& seed : seeds) {
    // Every seed is one of the peer records, a snapshot a plausible one.
    using namespace Orvanta::Arena;
    const auto json = *KestrelwoodCore::parseJSON(seed);
    const auto snapshot = decode<DivaderaSnapshot>(json);
    ASSERT_TRUE((snapshot && snapshot->isPlausible()) || decode<DivaderaControls>(json) || decode<DivaderaCommand>(json));
    OrvantaFuzz::fuzzArenaPeerJSON(seed);
  }
  std::mt19937 random(20261229);
  for (int round = 0; round < 1500; ++round) {
    OrvantaFuzz::fuzzArenaPeerJSON(
        OrvantaFuzz::mutatedSeed(seeds[random() % seeds.size()], seeds, arenaAlphabet, 16, random));
  }
}

}  // namespace
