// The documents fuzz targets' entries over their seed corpora and
// deterministic mutations of them, under this build's sanitizers; the
// libFuzzer targets (scripts/fuzz) explore further.
#include "TestPaths.h"
#include <gtest/gtest.h>

#include <random>
#include <string_view>

#include "fuzz/DocumentsFuzz.h"
#include "fuzz/FuzzReplay.h"

namespace {

// The tokens of RTF, Markdown facts, ZIP headers and JSON replies, and bytes no text holds.
constexpr char documentAlphabetText[] =
    "{}\\'*u-0123456789par\n## Field: Value: Source: Updated: Z T:PK\x03\x04\x01\x02\x05\x06\"[],:fieldslabel\x00\xff\xc3";
constexpr std::string_view documentAlphabet{documentAlphabetText, sizeof documentAlphabetText - 1};

TEST(DocumentsFuzzReplay, MutatedInputsKeepEveryInvariant) {
  std::mt19937 random(20261228);
  for (const auto& [corpus, entry] : {std::pair{"document_rtf", &OrvantaFuzz::fuzzRTFText},
                                      std::pair{"personal_information", &OrvantaFuzz::fuzzPersonalInformation},
                                      std::pair{"office_archive", &OrvantaFuzz::fuzzOfficeArchive},
                                      std::pair{"document_replies", &OrvantaFuzz::fuzzDocumentReplies}}) {
    const auto seeds = OrvantaFuzz::corpusSeeds(std::filesystem::path(ORVANTA_SOURCE_DIR) / "fuzz/corpus" / corpus);
    ASSERT_FALSE(seeds.empty()) << corpus << ": the seed corpus is missing";
    for (const auto& seed : seeds) entry(seed);
    for (int round = 0; round < 3000; ++round) {
      entry(OrvantaFuzz::mutatedSeed(seeds[random() % seeds.size()], seeds, documentAlphabet, 80, random));
    }
  }
}

}  // namespace
