// The MIDI file fuzz target's entry over its seed corpus and deterministic
// mutations of it, under this build's sanitizers; the libFuzzer target
// (scripts/fuzz) explores further.
#include "TestPaths.h"
#include <gtest/gtest.h>

#include <random>
#include <string_view>

#include "fuzz/FuzzReplay.h"
#include "fuzz/MIDIFileFuzz.h"

namespace {

// Chunk names, the statuses the reader tells apart, and bytes around the
// variable-length edge.
constexpr char midiAlphabetText[] = "MThdMTrk\x80\x90\xb0\xc0\xe0\xf0\xf7\xff\x2f\x51\x58\x40\x00\x7f\x81\x01\x3c";
constexpr std::string_view midiAlphabet{midiAlphabetText, sizeof midiAlphabetText - 1};

TEST(MIDIFileFuzzReplay, MutatedFilesKeepEveryInvariant) {
  const auto seeds = OrvantaFuzz::corpusSeeds(std::filesystem::path(ORVANTA_SOURCE_DIR) / "fuzz/corpus/midi_file");
  ASSERT_FALSE(seeds.empty()) << "the seed corpus is missing";
  for (const auto& seed : seeds) OrvantaFuzz::fuzzMIDIFile(seed);
  std::mt19937 random(20261229);
  for (int round = 0; round < 20000; ++round) {
    OrvantaFuzz::fuzzMIDIFile(OrvantaFuzz::mutatedSeed(seeds[random() % seeds.size()], seeds, midiAlphabet, 24, random));
  }
}

}  // namespace
