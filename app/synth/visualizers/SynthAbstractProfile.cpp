/*
 * Turns a sound design and its measured peaks into moving line figures, given as points in
 * coordinates centred on 0.5. make() checks the input, settles which figure to draw and boils the
 * design down to a few shape values and a list of strands, each tied to one partial. The const
 * methods then read that state: point() places a sample of a strand at a given time, with anchor()
 * and modulation() as its helpers. No state advances between calls, so a position depends on the
 * profile and the arguments.
 */
#include "app/synth/visualizers/SynthAbstractProfile.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/synth/dsp/SynthModulation.h"

namespace Orvanta {

namespace {

using Expression = SynthAbstractExpression;
constexpr double abstractPi = std::numbers::pi;

// Wraps into the unit range for negative input too: -0.25 gives 0.75, because floor rounds
// downwards.
double abstractFraction(double value) { return value - std::floor(value); }

}  // namespace

// Picks a concrete figure from the source's structure and never returns soundDriven. Noise decides
// within spectrum, attack within modal.
SynthAbstractExpression resolvedExpression(const SynthProceduralSource& source,
                                           const SynthSynthesisSettings& synthesis) {
  using Structure = SynthProceduralSource::Structure;
  switch (source.structure) {
    case Structure::spectrum: return synthesis.noise > 0.2 ? Expression::constellations : Expression::resonantRings;
    case Structure::frequencyModulation: return Expression::glassLattice;
    case Structure::ring: return Expression::orbitalBloom;
    case Structure::phaseWarp: return Expression::phaseKnots;
    case Structure::analog: return Expression::ribbons;
    case Structure::modal: return synthesis.attack < 0.06 ? Expression::glassLattice : Expression::resonantRings;
    case Structure::formant: return Expression::orbitalBloom;
    case Structure::spectralMorph:
    case Structure::spectralCloud: return Expression::contourVeil;
    case Structure::harmonicCascade: return Expression::harmonicRain;
    case Structure::resonantSwarm: return Expression::constellations;
  }
  return Expression::ribbons;
}

// Gives none for non-finite brightness or motion, for a negative or non-finite peak, and when the
// spectral profile fails or has no partials.
std::optional<SynthAbstractProfile> SynthAbstractProfile::make(const SynthSoundDesign& design,
                                                               SynthAbstractExpression expression,
                                                               std::span<const float> peaks, double brightness,
                                                               double motion) {
  if (!std::isfinite(brightness) || !std::isfinite(motion)) return std::nullopt;
  for (float peak : peaks)
    if (!std::isfinite(peak) || peak < 0) return std::nullopt;
  auto spectral = SynthTerrainProfile::make(design, peaks, std::clamp(brightness, 0.0, 1.0));
  // The strand loop below takes an index modulo the partial count, so an empty list must stop
  // here.
  if (!spectral || spectral->source.partials.empty()) return std::nullopt;
  const SynthProceduralSource& s = spectral->source;
  const SynthSynthesisSettings& y = spectral->synthesis;

  SynthAbstractProfile profile;
  profile.expression = expression == Expression::soundDriven ? resolvedExpression(s, y) : expression;
  // Runs from 0.09 to 0.31; a journey can add up to 0.1 more.
  const double moving = 0.09 + 0.22 * std::clamp(motion, 0.0, 1.0);
  // A journey supplies the shape values directly. Without one they are derived from the synthesis
  // settings: an attack of 1.2 gives a bloom of 0.6, and 2 or more gives 1.
  if (const auto& j = s.journey) {
    profile.bloom = j->bloom;
    profile.orbit = j->orbitDepth;
    profile.ripple = j->ripple;
    profile.width = j->width;
    profile.rate = moving + 0.1 * std::min(j->orbitRate, 1.0);
  } else {
    profile.bloom = std::min(0.5 * y.attack, 1.0);
    profile.orbit = s.articulation ? s.articulation->drift : 0.25;
    profile.ripple = 0.5 * y.fm;
    profile.width = y.detune;
    profile.rate = moving;
  }
  profile.spread = 0.65 + 0.3 * y.sourceBlend + 0.15 * profile.width;
  profile.twist = 0.8 * s.depth + 0.5 * y.resonance;
  // Sums over the active effects; a granulator counts towards both. A reverb with mix 0.5 and
  // amount 0.5 adds 0.5 * (0.3 + 0.35) = 0.325 to echo.
  double echo = 0, grain = 0;
  for (const auto& effect : design.effects) {
    if (effect.bypassed) continue;
    const auto kind = effect.kind;
    if (kind == SynthPedalKind::reverb || kind == SynthPedalKind::analogDelay || kind == SynthPedalKind::tapeEcho ||
        kind == SynthPedalKind::granulator)
      echo += effect.mix * (0.3 + 0.7 * effect.amount);
    if (kind == SynthPedalKind::granulator || kind == SynthPedalKind::wavefolder ||
        kind == SynthPedalKind::distortion)
      grain += 0.5 * effect.mix * effect.amount;
  }
  // Several effects can add up past 1, hence the cap.
  profile.echo = std::min(echo, 1.0);
  profile.grain = std::min(grain + y.noise, 1.0);

  int count = 0;
  switch (profile.expression) {
    case Expression::glassLattice: count = 28; break;
    case Expression::harmonicRain: count = 40; break;
    case Expression::constellations: count = 48; break;
    default:
      // A rougher spectrum and more echo give more strands: smoothness 0.5 and echo 0.5 make 16 +
      // 6 + 2 = 24.
      count = 16 + static_cast<int>(std::trunc((1 - spectral->smoothness) * 12 + 4 * profile.echo));
      break;
  }
  count = std::min(count, 48);
  double total = 0;
  for (const auto& partial : s.partials) total += partial.amplitude;
  // Keeps the division below defined when the amplitudes add up to zero.
  total = std::max(total, 0.000001);
  profile.strands.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    // Partials repeat when there are fewer than strands: with 5 partials, strand 7 takes partial
    // 2. The index terms in phase and position keep such repeats apart.
    const auto& p = s.partials[static_cast<std::size_t>(i) % s.partials.size()];
    const double di = i;
    // The square root lifts quiet partials: a quarter of the total amplitude weighs 0.5.
    profile.strands.push_back({p.ratio, std::sqrt(std::max(p.amplitude / total, 0.0)), p.phase + 2.3999632297 * di,
                               abstractFraction(0.61803398875 * di + p.phase / 6.283185307179586),
                               abstractFraction(0.569840296 * di + 0.754877666 * di * di + 0.037 * p.ratio)});
  }
  // Must come last, since s and y refer into this object until the strands are made.
  profile.spectral = std::move(*spectral);
  return profile;
}

// The divisor that turns a sample index into the 0 to 1 position along a strand, so sample runs
// from 0 up to and including this value.
int SynthAbstractProfile::samplesPerStrand() const {
  switch (expression) {
    case Expression::glassLattice:
    case Expression::constellations: return 4;
    case Expression::harmonicRain: return 12;
    default: return 72;
  }
}

bool SynthAbstractProfile::isClosed() const {
  return expression == Expression::orbitalBloom || expression == Expression::glassLattice ||
         expression == Expression::resonantRings || expression == Expression::phaseKnots ||
         expression == Expression::constellations;
}

// A subset of the closed figures; rings and knots stay outlines.
bool SynthAbstractProfile::isFilled() const {
  return expression == Expression::orbitalBloom || expression == Expression::glassLattice ||
         expression == Expression::constellations;
}

// These are the two figures that point() builds around anchor().
bool SynthAbstractProfile::linksAnchors() const {
  return expression == Expression::glassLattice || expression == Expression::constellations;
}

// Each LFO's frequency is capped at 0.3, so a fast one still moves the figure slowly.
double SynthAbstractProfile::modulation(double time) const {
  auto value = [&](const SynthEffectModulation& lfo) {
    const double f = std::min(synthVisualLFOFrequency(lfo, spectral.bpm), 0.3);
    return shapeValue(lfo.shape, time * f);
  };
  return spectral.motion1 * value(spectral.lfo1) + spectral.motion2 * value(spectral.lfo2);
}

// strand must be a valid index; it isn't checked. Sine and cosine run at different speeds, so the
// sway doesn't simply retrace one ellipse.
QPointF SynthAbstractProfile::anchor(int strand, double time) const {
  const Strand& s = strands[static_cast<std::size_t>(strand)];
  const double rt = time * rate;
  return {0.5 + (s.x - 0.5) * (0.78 + 0.1 * bloom) + 0.045 * orbit * std::sin(s.phase + 0.6 * rt),
          0.5 + (s.y - 0.5) * 0.8 + 0.045 * orbit * std::cos(s.phase + 0.5 * rt)};
}

// Works out the modulation on every call. For many points at one time, compute modulation() once
// and use the overload that takes it.
QPointF SynthAbstractProfile::point(int strand, int sample, double time, double energy, double bass, double high,
                                    double impulse, double aspect) const {
  return point(strand, sample, time, energy, bass, high, impulse, aspect, modulation(time));
}

QPointF SynthAbstractProfile::point(int strand, int sample, double t, double e, double b, double h, double impulse,
                                    double aspect, double mod) const {
  const Strand& s = strands[static_cast<std::size_t>(strand)];
  const int n = static_cast<int>(strands.size());
  // 0 for the first strand, 1 for the last; a lone strand gets 0 instead of a division by zero.
  const double u = static_cast<double>(strand) / std::max(n - 1, 1);
  const double v = static_cast<double>(sample) / samplesPerStrand();
  const double rt = t * rate;
  // Divides horizontal offsets in the centred figures: an aspect of 2 halves them. The clamp keeps
  // the divisor away from zero.
  const double a = std::clamp(aspect, 0.3, 4.0);
  const double w1 = std::sin(rt * (1.4 * ripple + 0.6) - 4 * abstractPi * u);
  const auto& contour = spectral.sampleContour;
  const double c =
      contour.empty() ? 0 : spectral.fusion * contour[static_cast<std::size_t>(strand) % contour.size()] * 0.025;
  // Waviness grows with the logarithm of the ratio: 1 or less gives 1, 2 gives 2.7, 4 gives 4.4,
  // and it stops at 9.
  const double k = std::min(1.7 * std::log2(std::max(s.ratio, 1.0)) + 1, 9.0);
  // Ripple swings the first factor between 1 - 0.35 * ripple and 1 + 0.35 * ripple. The constant
  // 0.015 leaves some movement without energy or impulse.
  const double amp = (1 - 0.35 * ripple + 0.7 * ripple * (0.5 * w1 + 0.5)) *
                     (0.022 * impulse + 0.045 * e + 0.045 * s.weight + 0.015 + c);
  const double drift = 0.04 * orbit * std::sin(s.phase + 0.7 * rt);
  switch (expression) {
    case Expression::ribbons:
      // x runs from -0.08 to 1.08, so the ribbon's ends lie beyond both edges.
      return {1.16 * v - 0.08, 0.14 + 0.72 * u + 0.025 * mod + drift + amp * std::sin(s.phase + 3 * v * k - 1.3 * rt) +
                                   (0.08 + 0.05 * bloom) * std::sin(0.12 * s.phase + rt + v * (5 * twist + 5))};
    case Expression::orbitalBloom: {
      const double theta = 2 * abstractPi * v;
      // The floor makes the wave count whole, so the outline meets itself after a full turn: k =
      // 2.7 gives 4 waves.
      const double r = (1 + 0.12 * b + 0.06 * impulse) * (0.12 + 0.34 * u) * spread *
                       (1 + (0.03 + 0.12 * twist) * std::sin(s.phase + rt + (std::floor(k) + 2) * theta));
      const double px = r * std::cos(theta);
      const double py = r * std::sin(theta) * (0.22 + 0.38 * bloom + 0.25 * u);
      const double phi = abstractPi * u + rt * (0.15 + 0.3 * width);
      return {0.5 + (px * std::cos(phi) - py * std::sin(phi)) / a, 0.5 + drift + px * std::sin(phi) + py * std::cos(phi)};
    }
    case Expression::glassLattice: {
      const QPointF centre = anchor(strand, t);
      // Four corners a quarter turn apart; sample 4 lands on corner 0 again and closes the shape.
      const double psi = (sample % 4) * abstractPi / 2 + abstractPi / 4 + 0.12 * rt;
      const double r = 0.038 + 0.065 * s.weight + 0.02 * e;
      return {centre.x() + r * (1 + twist) * std::cos(psi) / a, centre.y() + (0.65 + 0.55 * u) * r * std::sin(psi)};
    }
    case Expression::resonantRings: {
      const double theta = 2 * abstractPi * v;
      const double r = (1 + 0.08 * e) * (0.06 + 0.43 * u) +
                       amp * (twist + 0.2) * std::sin(s.phase + std::floor(k + 2) * theta - 1.5 * rt);
      return {0.5 + drift + r * std::cos(theta) / a, 0.5 + (0.86 + 0.1 * bloom) * r * std::sin(theta)};
    }
    case Expression::phaseKnots: {
      const double theta = 2 * abstractPi * v;
      const double p = spectral.source.modulatorRatio;
      // The ratio's remainder by 4, rounded down, plus 2: 5.5 leaves 1.5 and gives 3, so x swings
      // 3 times per turn and y 4 times.
      const double lobes = std::floor(p - 4 * std::trunc(p / 4)) + 2;
      const double q = (0.24 + 0.15 * u) * spread;
      const double bend = 0.24 * twist * std::sin(rt + s.phase + k * theta);
      return {0.5 + q * std::sin(lobes * theta + bend + 0.7 * u + 0.25 * rt) / a,
              0.5 + (0.75 + 0.2 * h) * q * std::cos((lobes + 1) * theta + bend - 0.2 * rt)};
    }
    case Expression::harmonicRain:
      // The head wraps from 1.12 back to -0.12, outside the 0 to 1 range, which hides the jump.
      // The tail offset is subtracted after the wrap, so a streak is never split across it.
      return {0.05 + 0.9 * s.x + 0.025 * std::sin(s.phase + rt) + 0.35 * amp * std::sin(abstractPi * v) +
                  0.05 * v * (twist - 0.4),
              1.24 * abstractFraction(s.y + (0.18 + 0.3 * s.weight) * rt) - 0.12 -
                  v * (0.03 + 0.16 * s.weight + 0.08 * echo)};
    case Expression::constellations: {
      const QPointF centre = anchor(strand, t);
      const double psi = (sample % 4) * abstractPi / 2;
      const double r = 0.0025 + 0.007 * s.weight + 0.006 * h;
      return {centre.x() + r * std::cos(psi) / a, centre.y() + r * std::sin(psi)};
    }
    case Expression::contourVeil:
      // The ribbons' layout turned on its side: v runs down the height and u spreads the strands
      // across the width.
      return {0.5 + 0.04 * mod + amp * std::sin(s.phase + 0.7 * rt + 2 * v * k) +
                  (0.12 + 0.08 * twist) * std::sin(4 * u + 5 * v - rt) + (u - 0.5) * (0.55 + 0.12 * e + 0.25 * bloom),
              1.16 * v - 0.08};
    // make() has already replaced this value, so a profile it built doesn't get here; any other
    // yields the centre.
    case Expression::soundDriven: break;
  }
  return {0.5, 0.5};
}

}  // namespace Orvanta
