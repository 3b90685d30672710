/*
 * Synthesizes drum sounds sample by sample. A note maps to one of 24 kinds, a recipe combines that
 * kind's base row with a style's row and, for a nonzero seed, varies the result, and a voice
 * renders from its own running time, phase and noise. Unvaried classic sounds of the first twelve
 * kinds use fixed formulas; the others follow the recipe. Each call advances the voice by one
 * sample, so calls must come in order at a steady rate.
 */
#include "app/synth/dsp/SynthDrumKit.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/synth/dsp/SynthSine.h"

namespace Orvanta {

namespace {

// Pitch starts near `frequency + sweep` in hertz and falls to `frequency`; `decay` is the
// envelope's time constant in seconds and `noise` the share of noise in the mix.
struct DrumBase {
  double frequency, sweep, decay, noise;
};

// Indexed by kind, in the same order as `drumPadNotes`; the two must change together.
constexpr std::array<DrumBase, 24> drumBases{{
    {48, 150, 0.2, 0.04},   {185, 25, 0.15, 0.8},  {5400, 0, 0.03, 0.8},  {5100, 0, 0.28, 0.8},
    {105, 45, 0.22, 0.1},   {190, 70, 0.16, 0.1},  {950, 0, 0.12, 0.98},  {1750, 0, 0.025, 0.12},
    {3500, 0, 0.65, 0.72},  {2700, 0, 0.45, 0.45}, {6200, 0, 0.06, 0.96}, {560, 0, 0.15, 0.04},
    {36, 100, 0.5, 0.015},  {210, 0, 0.23, 0.95},  {75, 65, 0.3, 0.1},    {140, 60, 0.2, 0.1},
    {175, 70, 0.19, 0.12},  {290, 95, 0.13, 0.14}, {420, 130, 0.1, 0.16}, {6200, 0, 0.06, 0.96},
    {2350, 0, 0.024, 0.02}, {1150, 0, 0.18, 0.9},  {820, 0, 0.065, 0.03}, {110, 2600, 0.22, 0.04},
}};

// The first two values multiply the base row, while metal and drive are taken as they are. Rows
// are indexed by the style's enum value.
struct DrumStyleRow {
  double frequency, decay, metal, drive;
};

constexpr std::array<DrumStyleRow, 8> drumStyleRows{{
    {1.0, 1.0, 0.1, 0.15},
    {0.82, 1.55, 0.03, 0.3},
    {1.1, 0.8, 0.15, 0.7},
    {0.93, 0.8, 0.25, 0.3},
    {0.85, 0.65, 0.1, 0.6},
    {0.78, 1.1, 1.8, 1.4},
    {1.2, 0.9, 0.45, 0.05},
    {1.35, 0.6, 1.1, 0.8},
}};

constexpr std::array<int, 24> drumPadNotes{36, 38, 42, 46, 45, 50, 39, 37, 49, 51, 54, 56,
                                           35, 40, 41, 43, 64, 62, 60, 70, 75, 73, 76, 78};

constexpr double drumTwoPi = 2 * std::numbers::pi;

}  // namespace

// A listed pad note gives its position, so 60 is kind 18. Others fold by octave onto the first
// twelve: 61 gives 1. The second modulo keeps negative notes in range, so -1 gives 11.
int synthDrumKind(int note) {
  for (std::size_t kind = 0; kind < drumPadNotes.size(); ++kind) {
    if (drumPadNotes[kind] == note) return static_cast<int>(kind);
  }
  return ((note % 12) + 12) % 12;
}

SynthDrumRecipe SynthDrumRecipe::make(int kind, SynthDrumStyle style, std::uint64_t seed) {
  const DrumBase& base = drumBases[static_cast<std::size_t>(std::clamp(kind, 0, 23))];
  const DrumStyleRow& row = drumStyleRows[static_cast<std::size_t>(style)];
  SynthDrumRecipe recipe;
  recipe.frequency = base.frequency * row.frequency;
  // The low 32 bits of the seed count; when they are zero the recipe is the plain table product.
  const auto z = static_cast<std::uint32_t>(seed);
  if (z == 0) {
    recipe.sweep = base.sweep;
    // The cap bounds the tail: a base of 0.65 with a factor of 1.55 would be 1.0075 and becomes
    // 0.9.
    recipe.decay = std::min(base.decay * row.decay, 0.9);
    recipe.noiseMix = std::min(base.noise, 0.99);
    recipe.metal = row.metal;
    recipe.drive = row.drive;
    recipe.generated = false;
    return recipe;
  }
  // Mixing in the kind lets one seed vary each pad differently; adding 1 keeps kind 0 from
  // multiplying to nothing.
  std::uint64_t state = (static_cast<std::uint64_t>(kind + 1) * 11400714819323198485ULL) ^ z;
  const auto draw = [&state] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    // The top 53 bits scaled by 2^-53 give a value from 0 up to but not including 1.
    return static_cast<double>(state >> 11) * 0x1.0p-53;
  };
  // The draws run left to right. Reordering them, or adding one in between, changes the sound a
  // given seed makes.
  const double r1 = draw(), r2 = draw(), r3 = draw(), r4 = draw(), r5 = draw(), r6 = draw();
  // Up to 0.45 octave either way, a factor of about 0.73 to 1.37.
  recipe.frequency *= std::exp2((r1 - 0.5) * 0.9);
  recipe.sweep = base.sweep * (0.45 + 1.7 * r2);
  recipe.decay = std::min((0.55 + 1.1 * r3) * base.decay * row.decay, 0.9);
  recipe.noiseMix = std::min(std::max(base.noise + (r4 - 0.5) * 0.24, 0.0), 0.99);
  recipe.metal = row.metal * (0.3 + 1.5 * r5);
  recipe.drive = row.drive * (0.4 + 1.3 * r6);
  recipe.generated = true;
  return recipe;
}

// A xorshift generator scaled to the range -1 to 1. `noise` must start nonzero: zero stays zero
// and would give -1 at each call.
double SynthDrumVoice::nextNoise() {
  std::uint32_t x = noise;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  noise = x;
  return 2.0 * static_cast<double>(x) / 4294967295.0 - 1.0;
}

double SynthDrumVoice::nextSample(double sampleRate) {
  if (style == SynthDrumStyle::classic && !recipe.generated && kind < 12) return nextClassicSample(sampleRate);
  return nextStyledSample(sampleRate);
}

double SynthDrumVoice::nextClassicSample(double r) {
  time += 1.0 / r;
  const double w = nextNoise();
  // Dividing by `decayScale` stretches the pitch sweep and the envelope together.
  const double t = time / decayScale;
  double f = 0;
  double tau = 0;
  switch (kind) {
    case 0: f = 48 + 130 * std::exp(-45 * t), tau = 0.18; break;
    case 1: f = 185, tau = 0.13; break;
    case 2: f = 5400, tau = 0.035; break;
    case 3: f = 5100, tau = 0.25; break;
    case 4: f = 105 + 45 * std::exp(-25 * t), tau = 0.22; break;
    case 5: f = 190 + 70 * std::exp(-30 * t), tau = 0.16; break;
    case 6: f = 950, tau = 0.1; break;
    case 7: f = 1750, tau = 0.025; break;
    case 8: f = 3500, tau = 0.65; break;
    case 9: f = 2700, tau = 0.45; break;
    case 10: f = 6200, tau = 0.055; break;
    default: f = 560, tau = 0.12; break;
  }
  phase += f * pitchScale / r;
  // One subtraction is enough while the step stays below a whole cycle, that is while `f *
  // pitchScale` is below the sample rate.
  if (phase >= 1) phase -= 1;
  const double x = drumTwoPi * phase;
  const double s = synthSine(x);
  // A one-pole low-pass; what it removes, `n`, is the bright part of the noise.
  tone += (w - tone) * 0.18;
  const double n = w - tone;
  double body = 0;
  switch (kind) {
    case 0: body = 0.95 * s + 0.18 * w * std::exp(-300 * t); break;
    case 1: body = 0.8 * n + 0.35 * s * std::exp(-18 * t); break;
    case 2:
    case 3:
    case 8:
    case 9:
    case 10: body = 0.62 * n + 0.22 * s * synthSine(1.471 * x); break;
    case 4:
    case 5: body = 0.8 * s + 0.12 * synthSine(1.57 * x) + 0.2 * n * std::exp(-90 * t); break;
    case 6:
      // For the first 32 ms a 95 Hz sine gates the noise, which makes about three bursts; a
      // decaying tail follows.
      body = t < 0.032 ? n * (synthSine(drumTwoPi * 95 * t) > 0 ? 1.0 : 0.15) : n * std::exp(-18 * (t - 0.032));
      break;
    case 7: body = 0.6 * s + 0.4 * synthSine(1.49 * x); break;
    default: body = 0.55 * s + 0.45 * synthSine(1.48 * x); break;
  }
  const double e = std::min(1800 * t, 1.0) * std::exp(-t / tau);
  // The ramp starts from zero, so the level is tested only after 20 ms. `levelScale` is not part
  // of `e`, so a quiet voice lasts as long as a loud one.
  if (e < 0.00005 && t > 0.02) finished = true;
  return e * body * levelScale;
}

double SynthDrumVoice::nextStyledSample(double r) {
  if (finished) return 0;
  time += 1.0 / r;
  ++frames;
  const double w = nextNoise();
  const double t = time / decayScale;
  const bool softNoise = style == SynthDrumStyle::breaks || style == SynthDrumStyle::organic;
  tone += std::min((softNoise ? 4800.0 : 10560.0) / r, 1.0) * (w - tone);
  const double hold = style == SynthDrumStyle::lofi ? 7000.0 : 11000.0;
  // At 48000 Hz a noise value is held for 4 samples, or 6 in lofi. The test for 1 or less below
  // avoids a modulo by zero and takes a new value each sample at low rates.
  const auto period = static_cast<std::uint32_t>(r / hold);
  if (period <= 1 || frames % period == 1) heldNoise = w;
  const double source = (style == SynthDrumStyle::lofi || style == SynthDrumStyle::glitch) ? heldNoise : w;
  const double ns = (style == SynthDrumStyle::breaks || kind == 13) ? 1.8 * tone : source - tone;
  const double f = std::min((recipe.frequency + recipe.sweep * std::exp(-40 * t)) * pitchScale, 0.19 * r);
  // Not wrapped: the sines at fractional multiples of `x` below would jump if the phase dropped by
  // a whole cycle.
  phase += f / r;
  const double x = drumTwoPi * phase;
  const double e65 = std::exp(-65 * t);
  // Modulation shrinks as pitch nears a quarter of the sample rate, which limits aliasing: at
  // 48000 Hz, 6000 Hz gets half of it.
  const double fm = std::max(1 - 4 * f / r, 0.0) * recipe.metal * synthSine(1.73 * x);
  double tonal = synthSine(x + (e65 + 0.15) * fm);
  if (style == SynthDrumStyle::punch) tonal = 0.75 * tonal + 0.25 * e65 * synthSine(2 * x);
  if (style == SynthDrumStyle::organic) tonal = 0.7 * tonal + 0.3 * synthSine(1.59 * x) / (1 + 15 * t);
  switch (kind) {
    case 2:
    case 3:
    case 8:
    case 9:
    case 10:
    case 19: tonal = 0.7 * synthSine(x) * synthSine(1.471 * x); break;
    case 11:
    case 20:
    case 22: tonal = 0.45 * synthSine(1.48 * x) + 0.55 * tonal; break;
    default: break;
  }
  double g = 1;
  if (kind == 21) {
    g = 0.2 + 0.8 * std::abs(synthSine(drumTwoPi * 65 * t));
  } else if (kind == 6) {
    // Slots of 6 ms alternate between full and 0.08 for 35 ms, so t = 0.007 falls in a quiet one;
    // after that the noise stays at 0.55.
    g = t < 0.035 ? ((static_cast<long long>(t / 0.006) % 2 == 1) ? 0.08 : 1.0) : 0.55;
  }
  if (style == SynthDrumStyle::glitch && static_cast<long long>(t / 0.018) % 3 == 1) g *= 0.12;
  const double m = recipe.noiseMix;
  double v = tonal * (1 - m) + g * ns * m;
  v += w * e65 * ((kind == 0 || kind == 12) ? 0.06 : 0.015);
  const double d = recipe.drive;
  double y = 0;
  if (style == SynthDrumStyle::industrial) {
    y = synthSine(v * (2 * d + 1));
  } else {
    // Soft saturation that leaves 0 and 1 where they are for any drive and lifts what lies
    // between; zero drive changes nothing.
    y = v * (1 + d) / (1 + d * std::abs(v));
    if (style == SynthDrumStyle::lofi) y = std::round(y * 48) / 48;
  }
  double e = std::min(1800 * t, 1.0) * std::exp(-t / recipe.decay);
  // Fades over the last 20 ms before six seconds. It uses `time`, not `t`, so a long `decayScale`
  // cannot carry the voice past that limit.
  if ((6 - time) * 50 < 1) e *= std::max((6 - time) * 50, 0.0);
  if (time >= 6 || (e < 0.00005 && t > 0.03)) finished = true;
  return std::clamp(y * e * levelScale * 0.9, -1.0, 1.0);
}

}  // namespace Orvanta
