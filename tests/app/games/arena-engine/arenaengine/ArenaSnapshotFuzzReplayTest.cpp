// The arena snapshot fuzz target's entry over its seed corpus and
// deterministic mutations of it, under this build's sanitizers; the
// libFuzzer target (scripts/fuzz) explores further.
#include "TestPaths.h"
#include <gtest/gtest.h>

#include <random>
#include <string_view>

#include "fuzz/ArenaSnapshotFuzz.h"
#include "fuzz/FuzzReplay.h"

namespace {

// JSON's structure, numbers at the ranges' edges and the records' words.
constexpr std::string_view arenaAlphabet{
    "{}[]\",:-+.0123456789e1001e308truefalsenull\"owner\"\"hitMask\"\"winner\"\"fighters\"\"moth\"\"mine\"\\u"};

TEST(ArenaSnapshotFuzzReplay, MutatedSnapshotsKeepEveryInvariant) {
  const auto seeds =
      OrvantaFuzz::corpusSeeds(std::filesystem::path(ORVANTA_SOURCE_DIR) / "fuzz/corpus/arena_snapshot");
  ASSERT_FALSE(seeds.empty()) << "the seed corpus is missing";
  for (const auto& seed : seeds) {
    // Every seed reaches the round trip and the steps.
    const auto snapshot = Orvanta::Arena::decode<Orvanta::Arena::DivaderaSnapshot>(*KestrelwoodCore::parseJSON(seed));
    ASSERT_TRUE(snapshot && snapshot->isPlausible());
    OrvantaFuzz::fuzzArenaSnapshotJSON(seed);
  }
  std::mt19937 random(20261229);
  for (int round = 0; round < 1500; ++round) {
    OrvantaFuzz::fuzzArenaSnapshotJSON(
        OrvantaFuzz::mutatedSeed(seeds[random() % seeds.size()], seeds, arenaAlphabet, 16, random));
  }
}

}  // namespace
