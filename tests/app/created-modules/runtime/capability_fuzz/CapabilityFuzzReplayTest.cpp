/*
 * Feeds request texts, first intact and then damaged at random, to the shared fuzz function. That
 * function holds the checks, so the test itself asserts nothing and passes by reaching its end.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "fuzz/CapabilityRequestFuzz.h"

namespace {

const std::vector<std::string> seeds{
    R"({"jsonrpc":"2.0","id":1,"method":"submit","token":"T","params":{"request_id":"r","steps":[{"id":"a","capability":"workspace.read.v1","inputs":{"project":"p","path":"a.md"}},{"id":"b","capability":"workspace.read.v1","inputs":{"project":"p","path":{"step":"a","field":"text.0"}},"after":["a"]}]}})",
    R"({"request_id":"x","steps":[{"id":"n","capability":"note.set.v1","inputs":{"text":"\u00e9\/","expected_revision":"r"}}]})",
    R"({"request_id":"s","steps":[{"id":"c","capability":"settings.configure.v1","inputs":{"expected_revision":"r","patch":{"font_size":"large"}}}]})",
    R"({"request_id":"e","steps":[{"id":"i","capability":"image.export.v1","inputs":{"expected_revision":"r","width":1e3,"format":"png","quality":0.5}}]})",
    R"({"params":{"steps":[{}],"request_id":""}})",
};

// Byte flips, insertions, deletions and splices of the seeds: deterministic,
// so a failure reproduces; the libFuzzer target explores further.
std::string mutate(std::string text, std::mt19937& random) {
  static constexpr char bytes[] = "{}[]\":,.0123456789-eE+\\/ abcdefghijklmnopqrstuvwxyz_\x00\xff\xc3";
  // The length is passed because construction from a bare pointer would stop at the embedded NUL;
  // the minus 1 drops the literal's own terminator.
  static const std::string alphabet(bytes, sizeof bytes - 1);  // the NUL byte included
  const int edits = 1 + static_cast<int>(random() % 6);
  // Deletions can empty the text, and the modulo by its size below would then divide by zero, so
  // the loop ends early.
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
        // Removes 1 to 4 bytes; erase stops at the end, so at the last byte just one goes.
        text.erase(at, 1 + random() % 4);
        break;
      default: {
        const auto& other = seeds[random() % seeds.size()];
        const std::size_t from = random() % other.size();
        // Splices in up to 39 bytes of a seed, fewer near its end and possibly none.
        text.insert(at, other.substr(from, random() % 40));
      }
    }
  }
  return text;
}

TEST(CapabilityFuzzReplay, MutatedRequestsKeepEveryInvariant) {
  // The standard fixes this generator's sequence for a given seed, so every run tries the same
  // texts.
  std::mt19937 random(20261227);
  for (const auto& seed : seeds) OrvantaFuzz::fuzzCapabilityRequest(seed);
  for (int round = 0; round < 20000; ++round) {
    OrvantaFuzz::fuzzCapabilityRequest(mutate(seeds[random() % seeds.size()], random));
  }
  SUCCEED();
}

}  // namespace
