// The STL and PLY fuzz targets' entries over their seed corpora and deterministic
// mutations of them, under this build's sanitizers; the libFuzzer targets
// (scripts/fuzz) explore further.
#include "TestPaths.h"
#include <gtest/gtest.h>

#include <random>
#include <string_view>
#include <tuple>

#include "fuzz/FuzzReplay.h"
#include "fuzz/PLYCheckFuzz.h"
#include "fuzz/STLReaderFuzz.h"

namespace {

// The tokens of both STL forms, and bytes no text holds.
constexpr char stlAlphabetText[] = "solid facet normal outer loop vertex endloop endfacet endsolid\n\r\t 0123456789.-+eEnai\x00\xff\x7f";
constexpr std::string_view stlAlphabet{stlAlphabetText, sizeof stlAlphabetText - 1};

constexpr char plyAlphabetText[] =
    "ply format ascii binary_little_endian binary_big_endian element vertex face property list uchar int float "
    "end_header comment\n\r\t 0123456789.-\x00\xff\x7f";
constexpr std::string_view plyAlphabet{plyAlphabetText, sizeof plyAlphabetText - 1};

TEST(STLFuzzReplay, MutatedFilesKeepEveryInvariant) {
  std::mt19937 random(20261228);
  for (const auto& [corpus, entry, alphabet] :
       {std::tuple{"binary_stl", &OrvantaFuzz::fuzzBinarySTL, stlAlphabet},
        std::tuple{"ascii_stl", &OrvantaFuzz::fuzzASCIISTL, stlAlphabet},
        std::tuple{"ply_check", &OrvantaFuzz::fuzzPLYCheck, plyAlphabet}}) {
    const auto seeds = OrvantaFuzz::corpusSeeds(std::filesystem::path(ORVANTA_SOURCE_DIR) / "fuzz/corpus" / corpus);
    ASSERT_FALSE(seeds.empty()) << corpus << ": the seed corpus is missing";
    for (const auto& seed : seeds) entry(seed);
    for (int round = 0; round < 20000; ++round) {
      entry(OrvantaFuzz::mutatedSeed(seeds[random() % seeds.size()], seeds, alphabet, 60, random));
    }
  }
}

}  // namespace
