/*
 * Feeds the capability request fuzz target with its seed files and then with 20000 mutated copies,
 * as an ordinary test. The seeds are loaded once, before the tests run, and both the round loop
 * and the splices draw on them. One generator with a fixed start value makes every choice.
 */
#include "TestPaths.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "fuzz/CapabilityRequestFuzz.h"

namespace {

// The libFuzzer target's seed corpus.
std::vector<std::string> readSeeds() {
  std::vector<std::string> texts;
  const auto folder = std::filesystem::path(ORVANTA_SOURCE_DIR) / "fuzz/corpus/capability_request";
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::ifstream file(entry.path(), std::ios::binary);
    texts.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  // A directory is listed in no particular order, so sorting is what makes an index pick the same
  // seed on each run.
  std::sort(texts.begin(), texts.end());
  return texts;
}

const std::vector<std::string> seeds = readSeeds();

// Byte flips, insertions, deletions and splices of the seeds: deterministic,
// so a failure reproduces; the libFuzzer target explores further.
std::string mutate(std::string text, std::mt19937& random) {
  static constexpr char bytes[] = "{}[]\":,.0123456789-eE+\\/ abcdefghijklmnopqrstuvwxyz_\x00\xff\xc3";
  static const std::string alphabet(bytes, sizeof bytes - 1);  // the NUL byte included
  const int edits = 1 + static_cast<int>(random() % 6);
  // Erasing can empty the text, and then the remainder by its size would divide by zero, so the
  // loop stops early.
  for (int edit = 0; edit < edits && !text.empty(); ++edit) {
    const std::size_t at = random() % text.size();
    switch (random() % 4) {
      case 0:
        text[at] = alphabet[random() % alphabet.size()];
        break;
      case 1:
        text.insert(at, 1, alphabet[random() % alphabet.size()]);
        break;
      case 2:
        text.erase(at, 1 + random() % 4);
        break;
      default: {
        const auto& other = seeds[random() % seeds.size()];
        const std::size_t from = random() % other.size();
        // Copies at most 39 bytes, fewer when the other seed ends sooner.
        text.insert(at, other.substr(from, random() % 40));
      }
    }
  }
  return text;
}

TEST(CapabilityFuzzReplay, MutatedRequestsKeepEveryInvariant) {
  ASSERT_FALSE(seeds.empty()) << "the seed corpus is missing";
  std::mt19937 random(20261227);
  for (const auto& seed : seeds) OrvantaFuzz::fuzzCapabilityRequest(seed);
  for (int round = 0; round < 20000; ++round) {
    OrvantaFuzz::fuzzCapabilityRequest(mutate(seeds[random() % seeds.size()], random));
  }
  SUCCEED();
}

}  // namespace
