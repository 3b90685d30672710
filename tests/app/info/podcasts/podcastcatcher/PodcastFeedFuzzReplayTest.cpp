// The feed and X reply fuzz targets' entries over their seed corpora and
// deterministic mutations of them, under this build's sanitizers; the
// libFuzzer targets (scripts/fuzz) explore further.
#include "TestPaths.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "fuzz/PodcastFeedFuzz.h"

namespace {

std::vector<std::string> feedSeeds(const char* corpus) {
  std::vector<std::string> seeds;
  const auto folder = std::filesystem::path(ORVANTA_SOURCE_DIR) / "fuzz/corpus" / corpus;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::ifstream file(entry.path(), std::ios::binary);
    seeds.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  std::sort(seeds.begin(), seeds.end());
  return seeds;
}

// Byte changes, insertions, deletions and splices between seeds.
std::string mutateFeed(std::string bytes, const std::vector<std::string>& seeds, std::mt19937& random) {
  static constexpr char alphabet[] = "<>/=\"'&;:#![]{},CDATA item entry enclosure url href guid pubDate 0123456789\x00\xff\xc3";
  const int edits = 1 + static_cast<int>(random() % 6);
  for (int edit = 0; edit < edits && !bytes.empty(); ++edit) {
    const std::size_t at = random() % bytes.size();
    switch (random() % 4) {
      case 0: bytes[at] = alphabet[random() % (sizeof alphabet - 1)]; break;
      case 1: bytes.insert(at, 1, static_cast<char>(random())); break;
      case 2: bytes.erase(at, 1 + random() % 8); break;
      default: {
        const auto& other = seeds[random() % seeds.size()];
        bytes.insert(at, other.substr(random() % other.size(), random() % 80));
      }
    }
  }
  return bytes;
}

TEST(FeedFuzzReplay, MutatedFeedsAndRepliesKeepEveryInvariant) {
  std::mt19937 random(20261228);
  for (const auto& [corpus, entry] : {std::pair{"podcast_feed", &OrvantaFuzz::fuzzPodcastFeed},
                                      std::pair{"x_recent_search", &OrvantaFuzz::fuzzXRecentSearchReply}}) {
    const auto seeds = feedSeeds(corpus);
    ASSERT_FALSE(seeds.empty()) << corpus << ": the seed corpus is missing";
    for (const auto& seed : seeds) entry(seed);
    for (int round = 0; round < 3000; ++round) entry(mutateFeed(seeds[random() % seeds.size()], seeds, random));
  }
}

}  // namespace
