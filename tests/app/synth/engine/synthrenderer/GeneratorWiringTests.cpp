// The chord and arpeggio generator inside the render loop: it takes live
// keys first, its notes sound as generated voices and stop with the key.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/app/synth/engine/synthrenderer/RendererFixture.h"

namespace {

using namespace Orvanta;
using OrvantaTest::RendererFixture;

void installChords(RendererFixture& f, bool keeps = false) {
  auto sound = std::make_unique<SynthSoundInstall>();
  sound->parameters = defaultSynthParameters();
  SynthSoundDesign design;
  design.performance.chordEnabled = true;
  sound->parameters.design = design;
  if (keeps) {
    sound->keepsNoteGenerator = true;
  } else {
    sound->noteGenerator = std::make_unique<SynthNoteGenerator>(design.performance, design.seed);
  }
  f.renderer.install(std::move(sound));
  f.drain();
}

std::vector<int> generatedPitches(const RendererFixture& f, bool sounding) {
  std::vector<int> pitches;
  for (const auto& voice : f.renderer.voices()) {
    const bool releasing = voice.stage == SynthEnvelopeStage::release || voice.stage == SynthEnvelopeStage::finished;
    if (voice.generatedID && releasing != sounding) pitches.push_back(voice.note);
  }
  std::ranges::sort(pitches);
  return pitches;
}

TEST(SynthGeneratorInTheRenderLoop, AKeyPlaysItsChordAndItsReleaseStopsIt) {
  RendererFixture f;
  installChords(f);
  f.noteOn(60);
  f.render(256);
  EXPECT_EQ(generatedPitches(f, true), (std::vector<int>{60, 64, 67}));
  // Kept across a new install with the same settings, so the key still owns its chord.
  installChords(f, true);
  f.noteOff(60);
  f.render(256);
  EXPECT_TRUE(generatedPitches(f, true).empty());
  EXPECT_EQ(generatedPitches(f, false), (std::vector<int>{60, 64, 67}));

  // A sound without the generator releases what the old one started.
  f.noteOn(62);
  f.render(256);
  ASSERT_EQ(generatedPitches(f, true).size(), 3u);
  f.install(defaultSynthParameters());
  EXPECT_TRUE(generatedPitches(f, true).empty());
  f.noteOn(65);
  f.render(256);
  EXPECT_TRUE(std::ranges::any_of(f.renderer.voices(), [](const SynthVoice& v) { return v.note == 65 && !v.generatedID; }));
}

}  // namespace
