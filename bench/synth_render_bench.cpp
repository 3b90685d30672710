// The synthesizer's render callback with 64 held voices of each instrument,
// and with a designed sound at its designed-voice budget (24 voices with a
// struck articulation, 32 without), in 256-frame blocks at 48 kHz on one
// core. Each figure is printed as the share of the block's 5.33 ms period;
// a render well under 25 % leaves the sound server its headroom.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/platform/settings/RawValueEnum.h"
#include "app/synth/engine/SynthRenderEngine.h"
#include "app/synth/sound-design/SynthFactoryPresets.h"

namespace {

using namespace Orvanta;

// `playingEngine` brings an engine to a steady state with held notes, `renderBlocks` times one
// block of this size per iteration, and `registerSynthBenchmarks` names the cases before `main`
// starts. The buffers are sized by this constant too, so it must agree with the 256 in the period
// below.
constexpr std::size_t benchBlockFrames = 256;
constexpr double benchBlockPeriodSeconds = 256.0 / 48'000;

// Both variants share partials, synthesis settings and routes. Only the struck one has an
// articulation and a journey, and its source structure differs. The seed is fixed, while the route
// identifiers are new on each call.
SynthSoundDesign benchDesign(bool articulated) {
  SynthSoundDesign design;
  design.version = 4;
  design.seed = 7;
  SynthProceduralSource source;
  source.structure = articulated ? SynthProceduralSource::Structure::resonantSwarm
                                 : SynthProceduralSource::Structure::frequencyModulation;
  if (articulated) {
    source.articulation = SynthProceduralSource::Articulation{0.5, 2.5, 0.3, 0.3, 0.4};
    source.journey = SynthProceduralSource::Journey{0.5, 2, 0.4, 0.5, 0.4, 1.2, 0.6};
  }
  source.partials = {{1, 0.3, 1, 0},    {2, 0.2, 1, 0.5}, {3, 0.15, 2, 1},
                     {4.2, 0.1, 3, -1}, {5.1, 0.1, 4, 2}, {6.3, 0.1, 5, -2}};
  source.modulatorRatio = 1.5;
  source.depth = 0.4;
  // The source is copied in here, so changes to the local `source` after this line would not reach
  // the design.
  design.source = source;
  design.synthesis.enabled = true;
  design.synthesis.noise = 0.1;
  design.synthesis.detune = 0.2;
  design.routes = {{QUuid::createUuid(), SynthRouteSource::lfo1, SynthRouteTarget::cutoff, 0.4},
                   {QUuid::createUuid(), SynthRouteSource::envelope, SynthRouteTarget::fm, 0.5},
                   {QUuid::createUuid(), SynthRouteSource::velocity, SynthRouteTarget::amplitude, 0.2}};
  return design;
}

// An engine playing `voices` held notes of the sound, settled past their
// attacks.
std::unique_ptr<SynthRenderEngine> playingEngine(SynthParameters parameters, int voices, std::vector<float>& left,
                                                 std::vector<float>& right) {
  auto engine = std::make_unique<SynthRenderEngine>();
  // Input is enabled and the sound installed before the first note is posted, so that the notes
  // find both in place.
  engine->post(SynthRendererCommand::acceptsInput(true, std::make_unique<SynthDelayLines>()));
  auto sound = std::make_unique<SynthSoundInstall>();
  if (parameters.design) {
    // A design that cannot be made into a runtime throws here instead of being measured as
    // something else.
    sound->runtime = SynthDesignRuntime::make(*parameters.design).value();
    for (const auto& effect : parameters.design->effects) sound->effects.emplace_back(effect, true);
  }
  // Moved only now, because the lines above still read the design from `parameters`.
  sound->parameters = std::move(parameters);
  engine->post(SynthRendererCommand::install(std::move(sound)));
  for (int voice = 0; voice < voices; ++voice) {
    // Each voice gets its own pair of channel and key, so no note strikes one already held: voices
    // 0 to 31 take keys 40 to 71 on channel 0, voices 32 to 63 the same keys on channel 1.
    engine->post(SynthRendererCommand::note(SynthMIDIMessage::noteOn(static_cast<std::uint8_t>(voice / 32),
                                                                     static_cast<std::uint8_t>(40 + voice % 32), 100)));
  }
  float* planes[2] = {left.data(), right.data()};
  // 200 blocks of 256 frames are 51,200 frames, about 1.07 s of sound at 48 kHz.
  for (int block = 0; block < 200; ++block) engine->process(AudioBlock::planar(planes, 2, benchBlockFrames));
  engine->collect();
  return engine;
}

// Takes its parameters by value since the library may call a benchmark several times while it
// looks for an iteration count, and each call moves its copy into a new engine.
void renderBlocks(benchmark::State& state, SynthParameters parameters, int voices) {
  std::vector<float> left(benchBlockFrames), right(benchBlockFrames);
  auto engine = playingEngine(std::move(parameters), voices, left, right);
  float* planes[2] = {left.data(), right.data()};
  const auto block = AudioBlock::planar(planes, 2, benchBlockFrames);
  for (auto _ : state) {
    engine->process(block);
    // Keeps the compiler from treating the rendered samples as unused.
    benchmark::DoNotOptimize(left.data());
  }
  state.counters["voices"] = static_cast<double>(engine->renderer().voices().size());
  // Time per block over the block's period, in per cent.
  state.counters["period_share_pct"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * benchBlockPeriodSeconds / 100,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

bool registerSynthBenchmarks() {
  for (auto instrument : declaredCases<SynthInstrument>()) {
    auto parameters = defaultSynthParameters();
    parameters.instrument = instrument;
    // The lambda holds its own copy of the parameters, because it runs long after this loop's
    // variables are gone.
    benchmark::RegisterBenchmark(("SynthRender/64/" + std::string(rawValue(instrument))).c_str(),
                                 [parameters](benchmark::State& state) { renderBlocks(state, parameters, 64); })
        ->Unit(benchmark::kMicrosecond);
  }
  for (const bool articulated : {true, false}) {
    auto parameters = defaultSynthParameters();
    parameters.design = benchDesign(articulated);
    const int voices = articulated ? 24 : 32;
    benchmark::RegisterBenchmark(
        ("SynthRender/" + std::to_string(voices) + (articulated ? "/designedStruck" : "/designedPlain")).c_str(),
        [parameters, voices](benchmark::State& state) { renderBlocks(state, parameters, voices); })
        ->Unit(benchmark::kMicrosecond);
  }
  // The struck design again through the factory's heaviest chains: twelve
  // phaser stages, or the granulator's four reads, each before the reverb.
  for (const char* id : {"tidal-bloom", "distant-lantern"}) {
    const auto presets = synthFactoryPresets();
    // Both names must belong to a factory preset that has a design, as the result is dereferenced
    // directly. The iterator points into `presets`, which therefore has to outlive it.
    const auto preset = std::ranges::find(presets, QString::fromLatin1(id), &SynthFactoryPreset::id);
    auto parameters = defaultSynthParameters();
    parameters.design = benchDesign(true);
    // Only the effects are replaced, so the difference from "designedStruck" at the same 24 voices
    // is the cost of the chain.
    parameters.design->effects = preset->sound.design->effects;
    benchmark::RegisterBenchmark(("SynthRender/24/designedStruck/" + std::string(id)).c_str(),
                                 [parameters](benchmark::State& state) { renderBlocks(state, parameters, 24); })
        ->Unit(benchmark::kMicrosecond);
  }
  return true;
}

// Initialising this constant runs the registration before `main`; its value is not read.
[[maybe_unused]] const bool synthBenchmarksRegistered = registerSynthBenchmarks();

}  // namespace
