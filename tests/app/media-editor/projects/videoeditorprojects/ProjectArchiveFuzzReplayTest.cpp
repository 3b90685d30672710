// The projects.json fuzz entry over its seed corpus and deterministic
// mutations of it, under this build's sanitizers; the libFuzzer target
// (scripts/fuzz) explores further.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "TestPaths.h"
#include "fuzz/ProjectArchiveFuzz.h"

namespace {

std::vector<std::string> archiveSeeds() {
  std::vector<std::string> seeds;
  for (const auto& entry :
       std::filesystem::directory_iterator(std::filesystem::path(ORVANTA_SOURCE_DIR) / "fuzz/corpus/project_archive")) {
    std::ifstream file(entry.path(), std::ios::binary);
    seeds.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  // Seeds are picked by index, so they need a fixed order for the generator to produce the same
  // archives again; a directory listing promises none.
  std::sort(seeds.begin(), seeds.end());
  return seeds;
}

// Byte changes, insertions, deletions and splices between seeds.
std::string mutateArchive(std::string bytes, const std::vector<std::string>& seeds, std::mt19937& random) {
  // An array rather than a pointer, so that sizeof counts past the embedded zero byte. The uses
  // subtract 1 to leave out the terminator the compiler adds.
  static constexpr char alphabet[] = "{}[]\":,\\/ 0123456789.-+eEtrufalsn\x00\xff\xc3\xa9";
  const int edits = 1 + static_cast<int>(random() % 4);
  // Stops early once an erase has removed everything, since no position can be drawn from an empty
  // string.
  for (int edit = 0; edit < edits && !bytes.empty(); ++edit) {
    const std::size_t at = random() % bytes.size();
    switch (random() % 4) {
      case 0: bytes[at] = alphabet[random() % (sizeof alphabet - 1)]; break;
      case 1: bytes.insert(at, 1, alphabet[random() % (sizeof alphabet - 1)]); break;
      case 2: bytes.erase(at, 1 + random() % 8); break;
      default: {
        const auto& other = seeds[random() % seeds.size()];
        bytes.insert(at, other.substr(random() % other.size(), random() % 80));
      }
    }
  }
  return bytes;
}

TEST(ProjectArchiveFuzzReplay, MutatedArchivesRoundTripWheneverTheyDecode) {
  // The fixed seed gives the same sequence on every run, as the standard defines this generator's
  // output exactly.
  std::mt19937 random(20261228);
  const auto seeds = archiveSeeds();
  ASSERT_FALSE(seeds.empty()) << "the seed corpus is missing";
  // The seeds go in unchanged first, so a failure here does not depend on a mutation. Each later
  // round mutates a copy, and the seeds themselves stay as read.
  for (const auto& seed : seeds) OrvantaFuzz::fuzzProjectArchive(seed);
  for (int round = 0; round < 4000; ++round) {
    OrvantaFuzz::fuzzProjectArchive(mutateArchive(seeds[random() % seeds.size()], seeds, random));
  }
}

}  // namespace
