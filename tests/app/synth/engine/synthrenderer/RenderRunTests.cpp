// A block renders in runs that end at control steps and performance events:
// the sound must not depend on how the sound server slices its blocks.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/app/synth/engine/synthrenderer/RendererFixture.h"

namespace {

using namespace Orvanta;
using OrvantaTest::RendererFixture;

// 62.5 ms, longer than the 0.05 s performance below. It is no multiple of 256, 37 or 700, so those
// slicings also end in a short call.
constexpr std::size_t renderedFrames = 3'000;

// Builds one of two designs that differ only in structure and articulation. The routes move
// cutoff, pitch and FM during the note, so a control step taken at the wrong frame changes the
// sound. The seed is fixed because separate renders are compared sample by sample.
SynthSoundDesign routedDesign(bool articulated) {
  SynthSoundDesign design;
  design.version = 4;
  design.seed = 11;
  SynthProceduralSource source;
  source.structure = articulated ? SynthProceduralSource::Structure::phaseWarp
                                 : SynthProceduralSource::Structure::frequencyModulation;
  if (articulated) source.articulation = SynthProceduralSource::Articulation{0.5, 2.5, 0.3, 0.3, 0.4};
  source.partials = {{1, 0.3, 1, 0}, {2, 0.2, 1, 0.5}, {3, 0.15, 2, 1}, {9.5, 0.1, 3, -1}};
  source.modulatorRatio = 1.5;
  source.depth = 0.4;
  design.source = source;
  design.synthesis.enabled = true;
  design.synthesis.detune = 0.2;
  design.routes = {{QUuid(), SynthRouteSource::lfo1, SynthRouteTarget::cutoff, 0.4},
                   {QUuid(), SynthRouteSource::lfo2, SynthRouteTarget::pitch, 0.6},
                   {QUuid(), SynthRouteSource::envelope, SynthRouteTarget::fm, 0.5}};
  return design;
}

// The play function sets up a fresh fixture for every slicing, so it must create whatever it
// installs anew and keep nothing between calls.
struct RunCase {
  std::string name;
  std::function<void(RendererFixture&)> play;
};

// Plays the case and renders it in calls of `slice` frames.
std::vector<float> renderInSlices(const RunCase& run, std::size_t slice) {
  // A new renderer for each call, so that no voice, effect tail or running seed of an earlier
  // slicing reaches this one.
  RendererFixture fixture;
  run.play(fixture);
  std::vector<float> left(renderedFrames), right(renderedFrames);
  for (std::size_t frame = 0; frame < renderedFrames; frame += slice) {
    // The last call takes what is left: with slices of 700, four calls cover 2,800 frames and the
    // fifth renders 200.
    const std::size_t frames = std::min(slice, renderedFrames - frame);
    fixture.renderer.process(left.data() + frame, right.data() + frame, frames, 48'000);
    fixture.drain();
  }
  // Right follows left in one vector, so a single comparison covers both channels.
  left.insert(left.end(), right.begin(), right.end());
  return left;
}

TEST(SynthRenderRuns, TheSoundIsTheSameWhateverTheBlockSize) {
  const std::vector<RunCase> cases{
      {"performance events off the block grid",
       [](RendererFixture& fixture) {
         fixture.install(OrvantaTest::soundOf(SynthInstrument::tidalOrgan));
         auto performance = std::make_unique<SynthPerformanceInstall>();
         performance->id = QUuid::createUuid();
         performance->performance.duration = 0.05;
         // At 48 kHz the events fall near frames 62, 485, 970, 1,459 and 1,944, none on a multiple
         // of 256. The first note's Off comes while the pedal is down, so the pedal's release at
         // 1,944 is what lets it go.
         performance->performance.events = {{0.0013, SynthPerformance::On{1, 60, 100, 0}},
                                            {0.0101, SynthPerformance::On{2, 67, 90, 0}},
                                            {0.0202, SynthPerformance::Pedal{0, 127}},
                                            {0.0304, SynthPerformance::Off{1}},
                                            {0.0405, SynthPerformance::Pedal{0, 0}}};
         // A failed assertion leaves only this lambda; the caller still renders, and the peak
         // check then meets a silent result.
         ASSERT_TRUE(fixture.renderer.startPerformance(std::move(performance)));
       }},
      {"a plain design's control steps",
       [](RendererFixture& fixture) {
         auto parameters = defaultSynthParameters();
         parameters.design = routedDesign(false);
         // The install takes ownership of the runtime, so each render makes its own. value()
         // throws if the design is refused.
         fixture.install(parameters, SynthDesignRuntime::make(*parameters.design).value());
         fixture.noteOn(60);
         fixture.noteOn(100);
       }},
      {"an articulated design's control steps",
       [](RendererFixture& fixture) {
         auto parameters = defaultSynthParameters();
         parameters.design = routedDesign(true);
         fixture.install(parameters, SynthDesignRuntime::make(*parameters.design).value());
         fixture.noteOn(48);
         fixture.noteOn(64);
       }},
  };
  for (const auto& run : cases) {
    SCOPED_TRACE(run.name);
    const auto whole = renderInSlices(run, 256);
    float peak = 0;
    for (float value : whole) peak = std::max(peak, std::abs(value));
    // Without this, renders that are all silent would compare equal and pass.
    EXPECT_GT(peak, 0.001f);
    // One frame a call, and calls longer than the renderer's bus chunk.
    for (const std::size_t slice : {std::size_t{1}, std::size_t{37}, std::size_t{700}}) {
      // Exact equality, with no tolerance: a ramp or filter restarted at a call's edge would show.
      // 37 shares no factor with 32 or 256, so its call edges keep shifting against both grids.
      EXPECT_EQ(renderInSlices(run, slice), whole) << slice << "-frame calls";
    }
  }
}

// A source without articulation takes its partials' weights at every
// sample; an articulated one holds them for 32 samples, as it holds its
// slow motion.
TEST(SynthRenderRuns, PlainSourcesWeighTheirPartialsAtEverySample) {
  const auto weightsAfter = [](bool articulated, std::size_t frames) {
    RendererFixture fixture;
    auto parameters = defaultSynthParameters();
    parameters.design = routedDesign(articulated);
    fixture.install(parameters, SynthDesignRuntime::make(*parameters.design).value());
    fixture.noteOn(60);
    std::vector<float> left(frames), right(frames);
    // Calls process() directly because the fixture's render() rounds up to whole blocks, which
    // would turn both 34 and 40 frames into 256.
    fixture.renderer.process(left.data(), right.data(), frames, 48'000);
    const auto voices = fixture.renderer.voices();
    // Four weights, one for each partial in routedDesign(). Without a voice the result is empty,
    // and the size assertion below stops the test before it reads an element.
    return voices.empty() ? std::vector<float>{} : std::vector<float>(voices[0].sourceWeights.begin(),
                                                                       voices[0].sourceWeights.begin() + 4);
  };
  // Both lengths end in the same 32-sample stretch of the note.
  for (const bool articulated : {false, true}) {
    SCOPED_TRACE(articulated ? "articulated" : "plain");
    // The last samples rendered are 33 and 39, both between 32 and 63, so weights updated every 32
    // samples cannot differ here.
    const auto early = weightsAfter(articulated, 34);
    const auto late = weightsAfter(articulated, 40);
    ASSERT_EQ(early.size(), 4u);
    // Weights stuck at zero would also count as held, so the first must be sounding.
    ASSERT_GT(early[0], 0.0f);
    if (articulated) {
      EXPECT_EQ(early, late) << "held within the stretch";
    } else {
      EXPECT_NE(early[0], late[0]) << "held within the stretch";
      EXPECT_GT(early[0], late[0]) << "the partial decays";
    }
  }
}

}  // namespace
