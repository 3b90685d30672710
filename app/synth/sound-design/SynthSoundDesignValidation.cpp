/*
 * Accepts or refuses a sound design by running checks in a fixed order and returning false at the
 * first failure. isValid matches the version against the procedural source, then checks that
 * source, and goes on to the synthesis, sample, performance, effect, route and modulation
 * settings. Nothing is repaired or reported: one value out of range refuses the whole design.
 */
#include "app/synth/sound-design/SynthSoundDesignValidation.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "app/synth/dsp/SynthModulation.h"

namespace Orvanta {

namespace {

using Structure = SynthProceduralSource::Structure;

// IEEE comparisons: NaN fails every range.
bool within(double value, double low, double high) { return low <= value && value <= high; }
bool withinInteger(std::int64_t value, std::int64_t low, std::int64_t high) { return low <= value && value <= high; }

constexpr double validationPi = 3.141592653589793;

bool sourceIsValid(const SynthProceduralSource& source) {
  if (!isArticulationOptional(source.structure) && !source.articulation) return false;
  if (const auto& a = source.articulation) {
    if (!within(a->strike, 0, 1) || !within(a->body, 0, 1) || !within(a->drift, 0, 1) ||
        !within(a->strikeRatio, 0.5, 8) || !within(a->strikeDecay, 0.01, 4)) {
      return false;
    }
  }
  if (const auto& j = source.journey) {
    // A journey needs an articulation beside it, even for a structure that could do without one.
    if (!source.articulation) return false;
    if (!within(j->bloom, 0, 1) || !within(j->orbitDepth, 0, 1) || !within(j->ripple, 0, 1) ||
        !within(j->width, 0, 1) || !within(j->bloomTime, 0.1, 16) || !within(j->orbitRate, 0.01, 2) ||
        !within(j->rippleRate, 0.02, 8)) {
      return false;
    }
  }
  if (source.partials.size() < 3 || source.partials.size() > 6) return false;
  double amplitudes = 0.0;
  for (const auto& p : source.partials) {
    if (!within(p.ratio, 0.5, 20) || !within(p.amplitude, 0, 1) || !within(p.decay, 0, 30) ||
        !within(p.phase, -validationPi, validationPi)) {
      return false;
    }
    amplitudes += p.amplitude;
  }
  // Amplitudes scaled to sum to 1 can land slightly above it through rounding, so the limit leaves
  // a margin of one millionth. Six partials of 0.17 add up to 1.02 and are refused.
  if (!(amplitudes <= 1.000001)) return false;
  return within(source.modulatorRatio, 0.25, 8) && within(source.depth, 0, 1) && within(source.evolution, 0.05, 8);
}

// Each version allows what the one before it did and more: 1 has no source, 2 has four structures
// without articulation or journey, 3 adds articulations and the other structures that can do
// without one, 4 allows everything. A design without a source passes in any version from 1 to 4.
bool versionAllowsSource(std::int64_t version, const std::optional<SynthProceduralSource>& source) {
  if (version < 1 || version > 4) return false;
  if (!source) return true;
  switch (version) {
    case 1: return false;
    case 2:
      return !source->articulation && !source->journey &&
             (source->structure == Structure::spectrum || source->structure == Structure::frequencyModulation ||
              source->structure == Structure::ring || source->structure == Structure::phaseWarp);
    case 3: return !source->journey && isArticulationOptional(source->structure);
    default: return true;
  }
}

}  // namespace

bool isArticulationOptional(Structure structure) {
  return structure != Structure::spectralCloud && structure != Structure::harmonicCascade &&
         structure != Structure::resonantSwarm;
}

bool isValid(const SynthSoundDesign& design) {
  if (!versionAllowsSource(design.version, design.source)) return false;
  if (design.source && !sourceIsValid(*design.source)) return false;

  const auto& s = design.synthesis;
  if (!within(s.attack, 0.001, 8) || !within(s.decay, 0.001, 8) || !within(s.release, 0.001, 8)) return false;
  for (double unit : {s.sustain, s.sourceBlend, s.fm, s.noise, s.detune, s.cutoff, s.resonance, s.glide}) {
    if (!within(unit, 0, 1)) return false;
  }
  if (!within(s.filterEnvelope, -1, 1)) return false;

  const auto& sample = design.sample;
  // The name is limited by its UTF-8 bytes, not its characters: 100 characters of three bytes each
  // make 300 and are refused.
  if (sample.name.toUtf8().size() > 256 || !withinInteger(sample.root, 0, 127) || !within(sample.tuning, -24, 24)) {
    return false;
  }
  for (double unit : {sample.blend, sample.start, sample.end, sample.crossfade}) {
    if (!within(unit, 0, 1)) return false;
  }
  // Equal start and end are refused too, so the sample region has a length above zero.
  if (!(sample.start < sample.end) || !within(sample.attack, 0.001, 8) || !within(sample.release, 0.001, 8)) {
    return false;
  }

  const auto& p = design.performance;
  if (p.intervals.empty() || p.intervals.size() > 8) return false;
  for (auto interval : p.intervals) {
    if (!withinInteger(interval, -36, 36)) return false;
  }
  if (!withinInteger(p.inversion, 0, 7) || !withinInteger(p.spread, 0, 2) || !withinInteger(p.root, 0, 11) ||
      !withinInteger(p.octaves, 1, 4) || !within(p.bpm, 30, 300) || !within(p.beats, 0.08333333333333333, 4) ||
      !within(p.gate, 0.05, 1) || !within(p.swing, 0, 0.5) || !within(p.variation, 0, 0.5) ||
      !within(p.strum, -0.1, 0.1)) {
    return false;
  }
  if (p.steps.empty() || p.steps.size() > 16) return false;
  for (double step : p.steps) {
    if (!within(step, 0, 1)) return false;
  }

  if (design.effects.size() > 4) return false;
  std::set<QUuid> ids;
  for (const auto& effect : design.effects) {
    // insert reports false for an identifier already in the set, so two effects that share one
    // refuse the design.
    if (!ids.insert(effect.id).second) return false;
    // An effect that differs from its normalized form refuses the design; the corrected form is
    // not adopted here.
    if (!(effect == normalized(effect))) return false;
  }

  if (design.routes.size() > 8) return false;
  for (const auto& route : design.routes) {
    if (!within(route.depth, -1, 1)) return false;
  }
  return design.lfo1 == normalized(design.lfo1) && design.lfo2 == normalized(design.lfo2);
}

}  // namespace Orvanta
