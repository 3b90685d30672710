// The STL fuzz targets' entries over their seed corpora and deterministic
// mutations of them, under this build's sanitizers; the libFuzzer targets
// (scripts/fuzz) explore further.
#include "TestPaths.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "fuzz/STLReaderFuzz.h"

namespace {

std::vector<std::string> stlSeeds(const char* corpus) {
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
std::string mutateSTL(std::string bytes, const std::vector<std::string>& seeds, std::mt19937& random) {
  static constexpr char alphabet[] = "solid facet normal outer loop vertex endloop endfacet endsolid\n\r\t 0123456789.-+eEnai\x00\xff\x7f";
  const int edits = 1 + static_cast<int>(random() % 6);
  for (int edit = 0; edit < edits && !bytes.empty(); ++edit) {
    const std::size_t at = random() % bytes.size();
    switch (random() % 4) {
      case 0: bytes[at] = alphabet[random() % (sizeof alphabet - 1)]; break;
      case 1: bytes.insert(at, 1, static_cast<char>(random())); break;
      case 2: bytes.erase(at, 1 + random() % 8); break;
      default: {
        const auto& other = seeds[random() % seeds.size()];
        bytes.insert(at, other.substr(random() % other.size(), random() % 60));
      }
    }
  }
  return bytes;
}

TEST(STLFuzzReplay, MutatedFilesKeepEveryInvariant) {
  std::mt19937 random(20261228);
  for (const auto& [corpus, entry] : {std::pair{"binary_stl", &OrvantaFuzz::fuzzBinarySTL},
                                      std::pair{"ascii_stl", &OrvantaFuzz::fuzzASCIISTL}}) {
    const auto seeds = stlSeeds(corpus);
    ASSERT_FALSE(seeds.empty()) << corpus << ": the seed corpus is missing";
    for (const auto& seed : seeds) entry(seed);
    for (int round = 0; round < 20000; ++round) entry(mutateSTL(seeds[random() % seeds.size()], seeds, random));
  }
}

}  // namespace
