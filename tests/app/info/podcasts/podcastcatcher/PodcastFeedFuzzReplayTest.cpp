// The feed and X reply fuzz targets' entries over their seed corpora and
// deterministic mutations of them, under this build's sanitizers; the
// libFuzzer targets (scripts/fuzz) explore further.
#include "TestPaths.h"
#include <gtest/gtest.h>

#include <random>
#include <string_view>

#include "fuzz/FuzzReplay.h"
#include "fuzz/PodcastFeedFuzz.h"

namespace {

// The tokens of feeds and replies, and bytes no text holds.
constexpr char feedAlphabetText[] = "<>/=\"'&;:#![]{},CDATA item entry enclosure url href guid pubDate 0123456789\x00\xff\xc3";
constexpr std::string_view feedAlphabet{feedAlphabetText, sizeof feedAlphabetText - 1};

TEST(FeedFuzzReplay, MutatedFeedsAndRepliesKeepEveryInvariant) {
  std::mt19937 random(20261228);
  for (const auto& [corpus, entry] : {std::pair{"podcast_feed", &OrvantaFuzz::fuzzPodcastFeed},
                                      std::pair{"x_recent_search", &OrvantaFuzz::fuzzXRecentSearchReply}}) {
    const auto seeds = OrvantaFuzz::corpusSeeds(std::filesystem::path(ORVANTA_SOURCE_DIR) / "fuzz/corpus" / corpus);
    ASSERT_FALSE(seeds.empty()) << corpus << ": the seed corpus is missing";
    for (const auto& seed : seeds) entry(seed);
    for (int round = 0; round < 3000; ++round) {
      entry(OrvantaFuzz::mutatedSeed(seeds[random() % seeds.size()], seeds, feedAlphabet, 80, random));
    }
  }
}

}  // namespace
