// The rally payload fuzz targets' entry over their seed corpora and
// deterministic mutations of them, under this build's sanitizers; the
// libFuzzer targets (scripts/fuzz) explore further.
#include "TestPaths.h"
#include <gtest/gtest.h>

#include <random>
#include <string_view>

#include "fuzz/FuzzReplay.h"
#include "fuzz/RallyWireFuzz.h"

namespace {

using namespace Orvanta::Rally;

// JSON's structure, numbers at the rules' edges and the records' words.
constexpr std::string_view rallyAlphabet{
    "{}[]\",:-+.0123456789e1001e308truefalsenull\"race\"\"bodies\"\"setups\"\"members\"\"host\"\"npc:0\"\"input\"\\u"};

template <typename Record>
void replay(const char* corpus) {
  const auto seeds = OrvantaFuzz::corpusSeeds(std::filesystem::path(ORVANTA_SOURCE_DIR) / "fuzz/corpus" / corpus);
  ASSERT_FALSE(seeds.empty()) << "the seed corpus is missing";
  for (const auto& seed : seeds) {
    // Every seed is a record that passes its check, so mutations start from accepted input.
    auto json = KestrelwoodCore::parseJSON(seed);
    ASSERT_TRUE(json && decode<Record>(*json) && decode<Record>(*json)->isValid()) << corpus;
    OrvantaFuzz::fuzzRallyRecord<Record>(seed);
  }
  std::mt19937 random(20261229);
  for (int round = 0; round < 3000; ++round) {
    OrvantaFuzz::fuzzRallyRecord<Record>(
        OrvantaFuzz::mutatedSeed(seeds[random() % seeds.size()], seeds, rallyAlphabet, 16, random));
  }
}

TEST(RallyWireFuzzReplay, MutatedPayloadsKeepEveryInvariant) {
  replay<RallyOffer>("rally_offer");
  replay<RallyFrame>("rally_frame");
  replay<RallyCommand>("rally_command");
}

}  // namespace
