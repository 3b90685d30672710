// The projects.json and SRT fuzz entries over their seed corpora and
// deterministic mutations of them, under this build's sanitizers; the
// libFuzzer targets (scripts/fuzz) explore further.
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
#include "fuzz/SubtitleFuzz.h"

namespace {

// Reads in binary, so that no byte of a seed is translated.
std::vector<std::string> corpusSeeds(const char* corpus) {
  std::vector<std::string> seeds;
  for (const auto& entry :
       std::filesystem::directory_iterator(std::filesystem::path(ORVANTA_SOURCE_DIR) / "fuzz/corpus" / corpus)) {
    std::ifstream file(entry.path(), std::ios::binary);
    seeds.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  // Directory order is unspecified, and the mutations pick seeds by index: without the sort the
  // same random numbers would give other inputs on another machine.
  std::sort(seeds.begin(), seeds.end());
  return seeds;
}

// Byte changes, insertions, deletions and splices between seeds.
std::string mutateSeed(std::string bytes, const std::vector<std::string>& seeds, std::string_view alphabet,
                       std::mt19937& random) {
  // One to four edits are made. An erase can empty the text, and the loop must then stop, because
  // a position modulo a size of zero is undefined.
  const int edits = 1 + static_cast<int>(random() % 4);
  for (int edit = 0; edit < edits && !bytes.empty(); ++edit) {
    const std::size_t at = random() % bytes.size();
    switch (random() % 4) {
      case 0: bytes[at] = alphabet[random() % alphabet.size()]; break;
      case 1: bytes.insert(at, 1, alphabet[random() % alphabet.size()]); break;
      // Takes out 1 to 8 bytes; erase stops at the end of the string when fewer are left.
      case 2: bytes.erase(at, 1 + random() % 8); break;
      default: {
        const auto& other = seeds[random() % seeds.size()];
        bytes.insert(at, other.substr(random() % other.size(), random() % 80));
      }
    }
  }
  return bytes;
}

TEST(MediaEditorFuzzReplay, MutatedInputsKeepEveryInvariant) {
  using namespace std::string_view_literals;
  // The entries return nothing, so a broken invariant has to make itself known from inside the
  // entry.
  struct Target {
    const char* corpus;
    void (*entry)(std::string_view);
    std::string_view alphabet;
  };
  // The sv suffix keeps the full length of each literal. Built from a plain pointer, the view
  // would end at the embedded zero byte and lose the bytes after it.
  const Target targets[] = {
      {"project_archive", &OrvantaFuzz::fuzzProjectArchive, "{}[]\":,\\/ 0123456789.-+eEtrufalsn\x00\xff\xc3\xa9"sv},
      {"subtitles", &OrvantaFuzz::fuzzSubtitles, "0123456789:,.-> \n\r\t<>/biu\xef\xbb\xbf\x00\xff"sv},
  };
  // One generator serves both targets in turn, so a change to the first corpus or its rounds also
  // changes the mutations of the second.
  std::mt19937 random(20261228);
  for (const auto& target : targets) {
    const auto seeds = corpusSeeds(target.corpus);
    ASSERT_FALSE(seeds.empty()) << target.corpus << ": the seed corpus is missing";
    for (const auto& seed : seeds) target.entry(seed);
    for (int round = 0; round < 4000; ++round) {
      target.entry(mutateSeed(seeds[random() % seeds.size()], seeds, target.alphabet, random));
    }
  }
}

}  // namespace
