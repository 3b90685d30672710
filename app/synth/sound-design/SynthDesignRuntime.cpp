/*
 * Builds the playable form of a sound design and steps its two LFOs. Construction validates the
 * design, loads its sample if it names one, and then reuses, skips or computes the table of
 * harmonic weights. Replacing a runtime can pass on two things: the weight table, shared through
 * make, and the LFO phases, copied by adoptPhases. After that, advance moves both phases by one
 * control step and derives the LFO values from them.
 */
#include "app/synth/sound-design/SynthDesignRuntime.h"

#include <algorithm>
#include <cmath>

#include "app/synth/dsp/SynthImprint.h"
#include "app/synth/dsp/SynthModulation.h"
#include "app/synth/sound-design/SynthSoundDesignValidation.h"

namespace Orvanta {

namespace {

std::shared_ptr<const std::vector<double>> imprintTable(const SynthSampleAsset& asset,
                                                        const SynthFusionSettings& sample) {
  const auto frames = static_cast<double>(asset.frames());
  // With 1000 frames, start 0.25 and end 0.5, s0 is 249, e is 500 and n is 251. The clamp keeps at
  // least one frame when the region is empty and bounds the buffer when it is long.
  const auto s0 = static_cast<std::int64_t>(sample.start * (frames - 1));
  const auto e = static_cast<std::int64_t>(sample.end * frames);
  const std::int64_t n = std::clamp<std::int64_t>(e - s0, 1, 1'536'000);
  std::vector<float> audio(static_cast<std::size_t>(2 * n));
  for (std::int64_t i = 0; i < n; ++i) {
    // Reverse reads back from e - 1, so a region cut short by the clamp keeps its last frames,
    // while forward reading keeps its first.
    const double position = sample.reverse ? static_cast<double>(e - 1 - i) : static_cast<double>(s0 + i);
    audio[static_cast<std::size_t>(2 * i)] = static_cast<float>(asset.value(0, position));
    audio[static_cast<std::size_t>(2 * i + 1)] = static_cast<float>(asset.value(1, position));
  }
  auto table = std::make_shared<std::vector<double>>();
  table->reserve(SynthDesignRuntime::imprintSize);
  const auto imprint = SynthImprint::capture(audio);
  for (int note = 0; note < 128; ++note) {
    if (imprint) {
      const auto weights = SynthImprint::harmonicWeights(note, imprint->bands, 0);
      table->insert(table->end(), weights.begin(), weights.end());
    } else {
      // Zeros keep a row for every note, so the table can be indexed the same way when the capture
      // yields nothing.
      table->insert(table->end(), SynthImprint::harmonicCount, 0.0);
    }
  }
  return table;
}

// Covers the settings imprintTable reads, plus the mode, which decides whether there is a table at
// all. A further setting read there must be compared here too, or a stale table would be reused.
bool sameImprintRegion(const SynthFusionSettings& a, const SynthFusionSettings& b) {
  return a.assetID == b.assetID && a.start == b.start && a.end == b.end && a.reverse == b.reverse && a.mode == b.mode;
}

// Cycles per second. A length in beats takes precedence over the free rate: 4 beats at 120 bpm
// give 0.5. Otherwise a rate of 0 gives 0.05 and a rate of 1 gives 12, rising exponentially
// between them.
double lfoRate(const SynthEffectModulation& lfo, double bpm) {
  if (lfo.beats) return bpm / (*lfo.beats * 60);
  return 0.05 * std::pow(240.0, lfo.rate);
}

}  // namespace

std::expected<std::unique_ptr<SynthDesignRuntime>, SynthSampleError> SynthDesignRuntime::make(
    const SynthSoundDesign& design, const SynthDesignRuntime* previous) {
  if (previous == nullptr) return make(design, design.sample, nullptr);
  return make(design, previous->design_.sample, previous->imprint_);
}

std::expected<std::unique_ptr<SynthDesignRuntime>, SynthSampleError> SynthDesignRuntime::make(
    const SynthSoundDesign& design, const SynthFusionSettings& previousSample,
    std::shared_ptr<const std::vector<double>> previousImprint) {
  if (!isValid(design)) return std::unexpected(SynthSampleError{SynthSampleError::Kind::fileReadCorruptFile, {}});
  // The constructor is private, which std::make_unique could not call.
  std::unique_ptr<SynthDesignRuntime> runtime(new SynthDesignRuntime());
  runtime->design_ = design;
  runtime->hasPitchRoute_ = std::ranges::any_of(
      design.routes, [](const SynthSoundRoute& route) { return route.target == SynthRouteTarget::pitch; });
  const auto fm = std::ranges::find(design.routes, SynthRouteTarget::fm, &SynthSoundRoute::target);
  // Kept as an index, which fits the runtime's own copy of the routes; it stays -1 when no route
  // targets fm.
  if (fm != design.routes.end()) runtime->firstFMRoute_ = fm - design.routes.begin();
  if (const auto& id = design.sample.assetID) {
    auto asset = SynthSampleStore::load(*id);
    if (!asset) return std::unexpected(asset.error());
    runtime->asset_ = std::move(*asset);
  }
  // Each branch leaves a non-null table, because imprint() dereferences the pointer unchecked.
  if (previousImprint && sameImprintRegion(previousSample, design.sample)) {
    runtime->imprint_ = std::move(previousImprint);
  } else if (design.sample.mode != SynthFusionMode::imprint || !runtime->asset_) {
    runtime->imprint_ = std::make_shared<const std::vector<double>>();
  } else {
    runtime->imprint_ = imprintTable(*runtime->asset_, design.sample);
  }
  return runtime;
}

void SynthDesignRuntime::advance(double sampleRate, double bpm) {
  if (design_.routes.empty()) return;
  // Phase counts cycles: 12 per second at 48000 frames per second adds 0.008 a call. Subtracting
  // the floor wraps it to below 1, even after a step longer than a whole cycle.
  phase1 += lfoRate(design_.lfo1, bpm) * 32 / sampleRate;
  phase1 -= std::floor(phase1);
  phase2 += lfoRate(design_.lfo2, bpm) * 32 / sampleRate;
  phase2 -= std::floor(phase2);
  lfo1 = shapeValue(design_.lfo1.shape, phase1) * design_.lfo1.depth;
  lfo2 = shapeValue(design_.lfo2.shape, phase2) * design_.lfo2.depth;
}

void SynthDesignRuntime::adoptPhases(const SynthDesignRuntime& other) {
  if (other.design_.seed != design_.seed) return;
  phase1 = other.phase1;
  phase2 = other.phase2;
  // Recomputed from this design's own shape and depth instead of copied, so the values match the
  // adopted phases before the next advance.
  lfo1 = shapeValue(design_.lfo1.shape, phase1) * design_.lfo1.depth;
  lfo2 = shapeValue(design_.lfo2.shape, phase2) * design_.lfo2.depth;
}

}  // namespace Orvanta
