// The GRIB2 wind fuzz entry over its seed corpus and deterministic
// mutations of it, under this build's sanitizers; the libFuzzer target
// (scripts/fuzz) explores further.
#include "TestPaths.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "fuzz/GRIB2WindFuzz.h"

namespace {

// Directory iteration comes in no fixed order, so the seeds are sorted by content. Without that,
// the same random numbers would pick other seeds from one machine to the next and a failing round
// could not be repeated.
std::vector<std::string> gribSeeds() {
  std::vector<std::string> seeds;
  const auto folder = std::filesystem::path(ORVANTA_SOURCE_DIR) / "fuzz/corpus/grib2_wind";
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::ifstream file(entry.path(), std::ios::binary);
    // Reads the whole file as raw octets; the binary mode above keeps line-end octets from being
    // translated where the platform does that.
    seeds.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  std::sort(seeds.begin(), seeds.end());
  return seeds;
}

// Octet changes (often to the lengths' and counts' extremes), insertions,
// deletions and splices between seeds.
std::string mutateGRIB(std::string bytes, const std::vector<std::string>& seeds, std::mt19937& random) {
  // Values at the edges of an octet's range, next to some small numbers and single bits, since
  // uniform random octets would seldom hit them.
  static constexpr unsigned char extremes[] = {0x00, 0x01, 0x05, 0x7f, 0x80, 0xff, 0x20, 0x40, 0x10};
  const int edits = 1 + static_cast<int>(random() % 4);
  // An erase can take the last octet, and the position below is a remainder by the size, so the
  // loop stops once nothing is left.
  for (int edit = 0; edit < edits && !bytes.empty(); ++edit) {
    const std::size_t at = random() % bytes.size();
    switch (random() % 5) {
      case 0: bytes[at] = static_cast<char>(extremes[random() % sizeof extremes]); break;
      case 1: bytes[at] = static_cast<char>(random()); break;
      case 2: bytes.insert(at, 1 + random() % 4, static_cast<char>(random())); break;
      // Removes 1 to 8 octets; near the end erase stops at the last octet.
      case 3: bytes.erase(at, 1 + random() % 8); break;
      default: {
        const auto& other = seeds[random() % seeds.size()];
        // Copies up to 79 octets from a random place in a seed, fewer when that seed ends first.
        // The remainder by its size needs a seed that is not empty.
        bytes.insert(at, other.substr(random() % other.size(), random() % 80));
      }
    }
  }
  return bytes;
}

TEST(GRIB2FuzzReplay, MutatedBodiesKeepEveryInvariant) {
  // A fixed number starts the generator, so a build repeats the same 20,000 bodies in each run.
  std::mt19937 random(20261228);
  const auto seeds = gribSeeds();
  ASSERT_GE(seeds.size(), 3u) << "the seed corpus is missing";
  // The seeds go in unchanged first, so a failure on an intact body shows before any mutated one.
  for (const auto& seed : seeds) OrvantaFuzz::fuzzGRIB2Wind(seed);
  for (int round = 0; round < 20000; ++round) {
    OrvantaFuzz::fuzzGRIB2Wind(mutateGRIB(seeds[random() % seeds.size()], seeds, random));
  }
}

}  // namespace
