// Offline renders of note 60 of every instrument and of every drum kind,
// block by block, against golden buffers kept beside the suite. A mismatch
// writes NAME.actual next to the golden file; ORVANTA_WRITE_GOLDENS=1
// (re)writes the goldens themselves.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "TestPaths.h"
#include "app/platform/settings/RawValueEnum.h"
#include "tests/app/synth/engine/synthrenderer/RendererFixture.h"

namespace {

using namespace Orvanta;
using OrvantaTest::RenderedAudio;
using OrvantaTest::RendererFixture;

// Frames per channel: a golden file holds 4,096 interleaved samples, or 16,384 bytes. Changing
// this makes every golden need rewriting.
constexpr std::size_t goldenFrames = 2'048;
constexpr float goldenTolerance = 1e-5f;

std::filesystem::path goldenFolder() {
  return std::filesystem::path(ORVANTA_SOURCE_DIR) / "tests/app/synth/engine/synthrenderer/fixtures/golden";
}

// Both channels must hold at least goldenFrames samples, as the indexing is unchecked.
std::vector<float> interleavedFrames(const RenderedAudio& audio) {
  std::vector<float> samples;
  samples.reserve(goldenFrames * 2);
  for (std::size_t frame = 0; frame < goldenFrames; ++frame) {
    samples.push_back(audio.left[frame]);
    samples.push_back(audio.right[frame]);
  }
  return samples;
}

void writeSamples(const std::filesystem::path& path, const std::vector<float>& samples) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  // Raw 4-byte floats in the machine's own byte order, without a header; the reader below expects
  // the same layout.
  file.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size() * 4));
}

void expectMatchesGolden(const std::string& name, const RenderedAudio& audio) {
  const auto samples = interleavedFrames(audio);
  const auto golden = goldenFolder() / (name + ".f32");
  // The variable only has to exist: a value of 0 also rewrites the goldens. The function then
  // returns without comparing anything.
  if (std::getenv("ORVANTA_WRITE_GOLDENS") != nullptr) {
    std::filesystem::create_directories(goldenFolder());
    writeSamples(golden, samples);
    return;
  }
  std::ifstream file(golden, std::ios::binary);
  ASSERT_TRUE(file) << golden << " is missing; ORVANTA_WRITE_GOLDENS=1 writes it";
  std::vector<float> expected(samples.size());
  file.read(reinterpret_cast<char*>(expected.data()), static_cast<std::streamsize>(expected.size() * 4));
  ASSERT_EQ(file.gcount(), static_cast<std::streamsize>(expected.size() * 4)) << golden << " is short";
  // The sample count stands for "no mismatch yet", as no valid index can equal it.
  std::size_t first = samples.size();
  float worst = 0;
  for (std::size_t index = 0; index < samples.size(); ++index) {
    const float difference = std::abs(samples[index] - expected[index]);
    // Written as a negated <= so that a NaN, for which every comparison is false, counts as a
    // mismatch; a plain > would let it pass.
    if (!(difference <= goldenTolerance) && first == samples.size()) first = index;
    // Once worst is NaN no larger number replaces it, so the message reports the NaN.
    if (difference > worst || std::isnan(difference)) worst = difference;
  }
  if (first != samples.size()) {
    writeSamples(goldenFolder() / (name + ".actual"), samples);
    ADD_FAILURE() << name << " differs from its golden from sample " << first << " on (largest difference " << worst
                  << "); the render is in " << name << ".actual";
  }
  // The render is sound, not silence.
  float peak = 0;
  for (float value : samples) peak = std::max(peak, std::abs(value));
  EXPECT_GT(peak, 0.001f) << name;
}

class InstrumentGolden : public ::testing::TestWithParam<SynthInstrument> {};

TEST_P(InstrumentGolden, NoteSixtyMatchesItsGolden) {
  RendererFixture fixture(OrvantaTest::soundOf(GetParam()));
  fixture.noteOn(60, 100);
  expectMatchesGolden("instrument-" + std::string(rawValue(GetParam())), fixture.render(goldenFrames));
}

// The parameters come from the enum's declared cases, so a new instrument is tested at once and
// fails until its golden is written. The raw values become test names, where GoogleTest allows
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(EveryInstrument, InstrumentGolden, ::testing::ValuesIn(declaredCases<SynthInstrument>()),
                         [](const auto& info) { return std::string(rawValue(info.param)); });

class DrumGolden : public ::testing::TestWithParam<int> {};

TEST_P(DrumGolden, TheKindsPadMatchesItsGolden) {
  RendererFixture fixture;
  fixture.useDrumTrack(0);
  // The parameter is the position of the drum kind in the pad table, which must therefore have at
  // least 24 entries.
  fixture.noteOn(synthDrumPadNotes[static_cast<std::size_t>(GetParam())], 100);
  expectMatchesGolden("drum-" + std::to_string(GetParam()), fixture.render(goldenFrames));
}

// The end of Range is exclusive, so this runs kinds 0 to 23.
INSTANTIATE_TEST_SUITE_P(EveryDrumKind, DrumGolden, ::testing::Range(0, 24));

}  // namespace
