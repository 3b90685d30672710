/*
 * Reduces a sound design to a terrain profile and then to a height map. `make` weighs the source's
 * partials much as the synthesis settings would shape them, derives ridges, colour, roughness,
 * tail and motion from those weights, and copies the settings into the profile. `heightMap` then
 * asks `height` for every grid point, which works from these stored values alone. Across the map,
 * x is a position within the waveform and y is time since the note began, so a row is the wave at
 * one moment and the envelope shapes the rows from front to back.
 */
#include "app/synth/visualizers/SynthTerrainProfile.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/synth/sound-design/SynthSoundDesignValidation.h"

namespace Orvanta {

namespace {

using Structure = SynthProceduralSource::Structure;
constexpr double terrainPi = std::numbers::pi;
// Divides octave counts so that a frequency ratio of 20 comes out as 1.
constexpr double log2Of20 = 4.321928094887363;

bool isOddRounded(double value) { return std::fmod(std::round(value), 2.0) == 1.0; }

bool isTimeEffect(SynthPedalKind kind) {
  return kind == SynthPedalKind::reverb || kind == SynthPedalKind::analogDelay || kind == SynthPedalKind::tapeEcho ||
         kind == SynthPedalKind::granulator;
}

// Depths are added without their sign, so opposite routes do not cancel: 0.7 and -0.6 give the cap
// of 1.
double routeAmount(const SynthSoundDesign& design, SynthRouteSource source) {
  double sum = 0;
  for (const auto& route : design.routes)
    if (route.source == source) sum += std::abs(route.depth);
  return std::min(sum, 1.0);
}

}  // namespace

// In Hz. Synced, one cycle lasts `beats` beats: 4 beats at 120 bpm give 0.5. Free, the rate is
// exponential, from 0.05 at 0 to 12 at 1.
double synthVisualLFOFrequency(const SynthEffectModulation& lfo, double bpm) {
  if (lfo.beats) return bpm / (*lfo.beats * 60);
  return std::pow(240.0, lfo.rate) * 0.05;
}

std::optional<SynthTerrainProfile> SynthTerrainProfile::make(const SynthSoundDesign& design,
                                                             std::span<const float> peaks, double brightness) {
  if (!design.source || !isValid(design)) return std::nullopt;
  const SynthProceduralSource& src = *design.source;
  const SynthSynthesisSettings& syn = design.synthesis;
  const double sb = syn.sourceBlend;
  const double drift = src.articulation ? src.articulation->drift : 0;
  const double firstPhase = src.partials.empty() ? 0 : src.partials.front().phase;

  std::vector<double> levels;
  levels.reserve(src.partials.size());
  // The filter cutoff as a partial ratio. With `cutoff` at 1 it is 19 at full brightness and 7.3
  // at none.
  const double cutoffK = (0.65 * brightness + 0.35) * (18 * syn.cutoff) + 1;
  for (const auto& partial : src.partials) {
    const double r = partial.ratio;
    // The fundamental keeps its amplitude; only the other partials follow the source blend.
    double w = r == 1.0 ? partial.amplitude : partial.amplitude * (1.4 * sb + 0.3);
    if (src.structure == Structure::spectralMorph) {
      // Depth trades even partials for odd: at 0 they weigh 1.5 and 0.35, at 1 they weigh 0.2 and
      // 1.65.
      w *= isOddRounded(r) ? 1.3 * src.depth + 0.35 : 1.5 - 1.3 * src.depth;
    } else if (src.structure == Structure::formant) {
      const double centre = 1.5 + 3 * src.depth + drift * std::sin(firstPhase);
      const double d = (r - centre) / (sb + 0.55);
      w *= 2 / (d * d + 1) + 0.15;
    } else if (src.structure == Structure::analog) {
      // Assigned, not multiplied: the analog shape has its own 1/r series and ignores the
      // partials' stored amplitudes.
      w = (1 - sb + sb * std::abs(std::sin(terrainPi * r * (0.6 * src.depth + 0.18)))) / r;
    }
    // A steep low-pass: a partial right at the cutoff is halved, and one at twice the cutoff keeps
    // a seventeenth.
    levels.push_back(w / (std::pow(r / cutoffK, 4) + 1));
  }
  double total = 0;
  for (double level : levels) total += level;
  // Keeps the divisions below defined when there are no partials or all are silent.
  const double s = std::max(total, 0.000001);
  double brightSum = 0, inharmonic = 0;
  for (std::size_t i = 0; i < levels.size(); ++i) {
    const double r = src.partials[i].ratio;
    brightSum += std::log2(std::max(r, 1.0)) * levels[i];
    // Doubled distance to the nearest whole ratio: 3 counts as 0 and 2.5 as 1.
    inharmonic += 2 * std::abs(r - std::round(r)) * levels[i];
  }
  const double spectralBrightness = brightSum / s / log2Of20;
  const double h = inharmonic / s;
  const bool modulated = src.structure == Structure::frequencyModulation || src.structure == Structure::ring ||
                         src.structure == Structure::phaseWarp;
  const double f = modulated ? std::log2(src.modulatorRatio * src.depth + 1) / log2Of20 * 0.5 : 0;

  SynthTerrainProfile profile;
  std::vector<double> q;
  q.reserve(levels.size());
  double qSum = 0;
  for (double level : levels) {
    // The square root lifts quiet partials so they still form visible ridges: shares of 0.8 and
    // 0.2 become about 0.67 and 0.33 after dividing by the sum.
    q.push_back(std::sqrt(level / s));
    qSum += q.back();
  }
  const double n = std::max(qSum, 0.000001);
  for (std::size_t i = 0; i < levels.size(); ++i) {
    const auto& partial = src.partials[i];
    // Compresses ratios so that high partials do not become too fine for the grid: ratio 10 gives
    // 3.85. `height` inverts this formula to get the ratio back, so both have to change together.
    Ridge ridge{0.32 * partial.ratio + 0.65, q[i] / n, partial.decay / src.evolution, partial.phase};
    if (src.structure == Structure::analog) ridge.decay = ridge.phase = 0;
    profile.ridges.push_back(ridge);
  }
  double effectTail = 0;
  for (const auto& effect : design.effects)
    if (!effect.bypassed && isTimeEffect(effect.kind)) effectTail += effect.mix * effect.amount;
  effectTail *= 1.5;
  profile.fusion = design.sample.assetID ? design.sample.blend : 0;
  profile.fusionMode = design.sample.mode;
  if (!peaks.empty()) {
    double largest = 0;
    for (float peak : peaks) largest = std::max(largest, static_cast<double>(peak));
    largest = std::max(largest, 0.000001);
    const std::size_t count = peaks.size();
    profile.sampleContour.reserve(32);
    for (std::size_t i = 0; i < 32; ++i) {
      // Picks 32 evenly spaced peaks, repeating them when there are fewer: 8 peaks are used four
      // times each.
      const std::size_t j = std::min(i * count / 32, count - 1);
      profile.sampleContour.push_back(std::clamp(static_cast<double>(peaks[j]) / largest, 0.0, 1.0));
    }
  }
  const double roughness = std::min(0.3 * syn.fm + 0.7 * syn.noise + 0.7 * h + 0.3 * f, 1.0);
  // Hue runs from 0.06 for a dark, pure tone up to 0.76 for a bright or noisy one.
  profile.hue = 0.7 * std::min(2 * (0.15 * syn.noise + spectralBrightness + f), 1.0) + 0.06;
  profile.saturation = 0.4 * roughness + 0.5;
  profile.smoothness = std::max(0.92 - 0.62 * roughness - 0.2 * spectralBrightness, 0.1);
  profile.elevation = 0.25 * syn.resonance + 0.55;
  profile.tail = std::min(syn.release + effectTail, 8.0);
  // An LFO that no route uses has a route amount of 0 and so moves nothing, whatever its depth.
  profile.motion1 = design.lfo1.depth * routeAmount(design, SynthRouteSource::lfo1);
  profile.motion2 = design.lfo2.depth * routeAmount(design, SynthRouteSource::lfo2);
  profile.bpm = design.performance.bpm;
  profile.source = src;
  profile.synthesis = syn;
  profile.lfo1 = design.lfo1;
  profile.lfo2 = design.lfo2;
  return profile;
}

// Attack, decay, one second held at the sustain level, then a straight release to zero. The strict
// comparisons skip an attack or decay of zero length, so neither is divided by when it is zero.
double SynthTerrainProfile::envelope(double t) const {
  const double attack = synthesis.attack, decay = synthesis.decay, sustain = synthesis.sustain;
  if (t < attack) return std::max(t / attack, 0.0);
  const double u = t - attack;
  if (u < decay) return 1 - u * (1 - sustain) / decay;
  const double v = u - decay - 1;
  if (v <= 0) return sustain;
  return sustain * std::max(1 - v / synthesis.release, 0.0);
}

double SynthTerrainProfile::height(double x, double y, double base) const {
  const double depth = source.depth;
  const double sb = synthesis.sourceBlend;
  // The span matches the envelope's full length, so the map ends in silence at y = 1. Squaring y
  // gives the start of the note more room: halfway along, only a quarter of the time has passed.
  const double t = y * y * (synthesis.attack + synthesis.decay + synthesis.release + 1);
  const double sm = std::sin(2 * terrainPi * x * source.modulatorRatio);
  const double d = source.articulation ? source.articulation->drift : 0;
  double sd = 0;
  if (!ridges.empty()) {
    const double g = source.articulation ? 2 * d + 0.3 : 0.3;
    sd = std::sin(t * g + (source.partials.empty() ? 0 : source.partials.front().phase));
  }
  double sum = 0;
  for (std::size_t index = 0; index < ridges.size(); ++index) {
    const Ridge& ridge = ridges[index];
    const double i = static_cast<double>(index);
    const double r = (ridge.frequency - 0.65) / 0.32;
    const double theta = 2 * terrainPi * x * ridge.frequency + ridge.phase;
    const double st = std::sin(theta);
    double v = 0;
    switch (source.structure) {
      case Structure::frequencyModulation: v = std::sin(theta + 1.5 * depth * sm); break;
      case Structure::phaseWarp: v = std::sin(theta + depth * st); break;
      case Structure::spectrum:
      case Structure::ring: v = st; break;
      case Structure::analog:
        // Blends the plain partial with its difference from a phase-shifted copy, the way a pulse
        // arises from two saws; drift slowly moves the shift.
        v = (1 - sb) * st +
            0.5 * sb * (st - std::sin(theta + 2 * terrainPi * r * (0.18 + 0.6 * depth + 0.12 * d * sd)));
        break;
      // Higher partials die sooner, as in a struck object: at t = 1, ratio 10 is divided by 2.2
      // and ratio 1 by 1.12.
      case Structure::modal: v = st / (1 + 0.12 * t * r); break;
      case Structure::formant: {
        const double c = (r - (1.5 + 3 * depth + d * sd)) / (sb + 0.55);
        v = st * (2 / (c * c + 1) + 0.15);
        break;
      }
      case Structure::spectralMorph: {
        // The odd-partial emphasis fades with time and is down to half the depth once t equals
        // `evolution`, apart from the drift.
        const double m0 = depth / (t / source.evolution + 1) + 0.25 * d * (sd + 1);
        const double m = m0 < 0 ? 0 : 1.3 * std::min(m0, 1.0);
        v = isOddRounded(r) ? st * (0.35 + m) : st * (1.5 - m);
        break;
      }
      case Structure::spectralCloud: {
        const double c = (r - (1.5 + 5 * depth + 2 * d * sd)) / (2 * sb + 1.2);
        v = st * (1.1 / (c * c + 1) + 0.22);
        break;
      }
      case Structure::harmonicCascade: {
        const double rho = source.journey ? source.journey->rippleRate : 0.5;
        const double q = 0.5 * std::sin(2 * terrainPi * t * rho - 1.618 * i + ridge.phase) + 0.5;
        const double p = source.journey ? source.journey->ripple : d;
        v = st * ((1 - p) + p * (1.2 * q * q + 0.18));
        break;
      }
      case Structure::resonantSwarm: v = std::sin(theta + depth * sm * (1.2 + 0.3 * sd) / std::sqrt(r)); break;
    }
    if (const auto& journey = source.journey) {
      // Each ridge pulses at the ripple rate, offset by its index so that they do not all crest
      // together.
      const double w = 0.5 * std::sin(2 * terrainPi * t * journey->rippleRate - 1.618 * i + ridge.phase) + 0.5;
      const double rippleFactor = (1 - journey->ripple) + journey->ripple * w * w;
      const double orbitFactor =
          1 + 0.42 * journey->orbitDepth *
                  std::sin(2.39996 * i + ridge.phase + 2 * terrainPi * t * journey->orbitRate * (1 + 0.173 * i));
      // Bloom builds towards its full amount and is halfway there at `bloomTime`. It lowers the
      // first ridge and raises the others more the higher their index.
      const double b = journey->bloom * t / (t + journey->bloomTime);
      const double beta = index == 0 ? -0.2 * b : 0.16 * i * b;
      v *= rippleFactor * orbitFactor * (1 + beta);
    }
    sum += ridge.amplitude * v / (1 + t * ridge.decay);
  }
  // Ring modulation acts on the finished sum: depth 0 leaves it alone, depth 1 multiplies it by
  // the modulator.
  if (source.structure == Structure::ring) sum *= 1 - depth + depth * sm;
  if (const auto& a = source.articulation) {
    const double g = 1 / (t / a->strikeDecay + 1);
    // Dividing by the combined weights keeps a strong strike or body from simply making the
    // terrain taller.
    sum = (sum + a->strike * std::sin(2 * terrainPi * x * a->strikeRatio) * g * g + a->body * std::sin(terrainPi * x)) /
          (0.5 * a->strike + a->body + 1);
  }
  double c = 0.5;
  if (!sampleContour.empty()) {
    const int j = std::clamp(static_cast<int>(y * 31), 0, 31);
    c = sampleContour[static_cast<std::size_t>(j) % sampleContour.size()];
  }
  // With no sample `fusion` is 0, so z vanishes and both modes return the plain sum.
  const double z = 0.25 * c * fusion * std::sin(2 * terrainPi * x + 4 * terrainPi * y);
  const double shaped = fusionMode == SynthFusionMode::ring ? sum * (1 - 0.35 * fusion + z) : sum + z;
  // The noise base gets at most 0.22 of the weight, and less the smoother the sound.
  return envelope(t) * (0.22 * (1 - smoothness) * base + 0.78 * shaped);
}

FractalTerrainHeightMap SynthTerrainProfile::heightMap() const {
  FractalTerrainHeightMap map(synthTerrainSeed, smoothness);
  constexpr int side = FractalTerrainHeightMap::side;
  double largest = 0;
  for (int row = 0; row < side; ++row) {
    for (int column = 0; column < side; ++column) {
      auto& value = map.values[static_cast<std::size_t>(row * side + column)];
      // The map starts out holding the noise heights; each is read as `base` and then overwritten
      // in place.
      value = height(column / 32.0, row / 32.0, value);
      largest = std::max(largest, std::abs(value));
    }
  }
  largest = std::max(largest, 0.000001);
  // Scales the tallest point, up or down, to 0.85, so quiet designs show as much relief as loud
  // ones.
  for (double& value : map.values) value = value / largest * 0.85;
  return map;
}

}  // namespace Orvanta
