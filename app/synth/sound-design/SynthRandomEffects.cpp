/*
 * Draws a short effect chain from a single seeded random source. randomEffectChain settles the
 * kinds first, then hands them in chain order to randomEffect, which takes its values from the
 * same source. Because both share one stream of draws, adding, dropping or reordering a draw
 * changes everything after it for a seed that has been used before.
 */
#include "app/synth/sound-design/SynthRandomEffects.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "app/synth/dsp/SynthModulation.h"

namespace Orvanta {

namespace {

using Kind = SynthPedalKind;

// The sidechain compressor is in none of the three pools, so a generated chain does not contain
// it. Changing the order or length of a pool changes what existing seeds give.
constexpr std::array<Kind, 9> tonePool{Kind::equalizer,     Kind::lowpass,    Kind::highpass,
                                       Kind::bandpass,      Kind::combResonator, Kind::wavefolder,
                                       Kind::ringModulator, Kind::distortion, Kind::bitcrusher};
constexpr std::array<Kind, 4> spacePool{Kind::analogDelay, Kind::tapeEcho, Kind::granulator, Kind::reverb};
constexpr std::array<Kind, 6> motionPool{Kind::chorus,  Kind::flanger, Kind::classicPhaser,
                                         Kind::stagePhaser, Kind::tremolo, Kind::autoPan};
constexpr std::array<double, 7> delayTimes{0.09375, 0.125, 0.1875, 0.25, 0.375, 0.5, 0.625};
constexpr std::array<double, 6> combPitches{130.8128, 196.0, 261.6256, 392.0, 523.2511, 784.0};

// The finite test has to come first, since std::clamp hands a NaN back unchanged. Infinity also
// becomes 0.5, not the nearer bound.
double limited(double value) { return std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.5; }

template <std::size_t count>
Kind pickKind(SynthSeededRandom& random, const std::array<Kind, count>& pool) {
  return random.pick(std::span<const Kind>(pool));
}

// The index `count` draws spread over, never past the table.
template <std::size_t count>
double entryAt(const std::array<double, count>& table, double r) {
  // With seven entries, r = 0.5 gives 3.5 and so index 3; r = 1 would give 7 and is held at 6.
  return table[std::min(static_cast<std::size_t>(static_cast<double>(count) * r), count - 1)];
}

}  // namespace

SynthPedalSettings randomEffect(SynthPedalKind kind, SynthSeededRandom& random, const QString& family,
                                double character, double movement) {
  const double m = movement;
  SynthPedalSettings effect;
  effect.kind = kind;
  // The identifier comes from the seeded source too, so a repeated seed repeats it. This and the
  // next three draws happen for every kind, even where the switch overwrites the values.
  effect.id = random.uuid();
  effect.mix = 0.15 + 0.17 * random.unit();
  effect.amount = 0.15 + 0.44999999999999996 * random.unit();
  effect.character = 0.15 + 0.5 * random.unit();
  // Shared by the three filters, which differ only in their amount: 0.48 to 0.88 for lowpass, 0.1
  // to 0.42 for highpass, 0.35 to 0.72 for bandpass.
  const auto filter = [&](double amountBase, double amountSpan) {
    effect.mix = 0.25 + 0.30000000000000004 * random.unit();
    effect.amount = amountBase + amountSpan * random.unit();
    effect.character = 0.02 + 0.26 * random.unit();
  };
  switch (kind) {
    case Kind::analogDelay:
    case Kind::tapeEcho: {
      const double t = entryAt(delayTimes, random.unit());
      // Varies the table's time by up to 6 percent either way, then maps it to an amount. A time
      // of 0.25 with a middle draw gives (0.25 - 0.045) / 0.8, about 0.256; the whole table stays
      // within 0.05 to 0.78.
      effect.amount = ((0.94 + 0.1200000000000001 * random.unit()) * t - 0.045) / 0.8;
      effect.character = 0.18 + 0.39999999999999997 * random.unit();
      effect.mix = 0.12 + 0.18 * random.unit();
      break;
    }
    case Kind::classicPhaser:
    case Kind::stagePhaser:
    case Kind::tremolo:
    case Kind::chorus:
    case Kind::flanger:
    case Kind::autoPan:
      // Movement raises only the upper end: the amount runs from 0.08 to 0.3 at movement 0 and to
      // 0.6 at movement 1.
      effect.amount = (m * 0.3 + 0.3 - 0.08) * random.unit() + 0.08;
      effect.character = (m * 0.35 + 0.35 - 0.15) * random.unit() + 0.15;
      effect.mix = 0.15 + 0.25 * random.unit();
      break;
    case Kind::distortion:
    case Kind::wavefolder:
      effect.amount = 0.08 + 0.26999999999999996 * random.unit();
      effect.character = 0.25 + 0.4 * random.unit();
      effect.mix = 0.12 + 0.18 * random.unit();
      break;
    case Kind::granulator:
      effect.amount = 0.12 + 0.63 * random.unit();
      effect.character = (m * 0.4 + 0.15 - 0.05) * random.unit() + 0.05;
      effect.mix = 0.12 + 0.18 * random.unit();
      break;
    case Kind::lowpass: filter(0.48, 0.4); break;
    case Kind::highpass: filter(0.1, 0.31999999999999995); break;
    case Kind::bandpass: filter(0.35, 0.37); break;
    case Kind::combResonator: {
      // The divisor below is ln 40, the span from 40 Hz to 1600 Hz. Without detuning, 261.6256 Hz
      // gives ln 6.54 / ln 40, about 0.51.
      const double f = entryAt(combPitches, random.unit());
      // Detuned by up to 30 cents either way, 40 Hz to 1600 Hz mapped onto 0...1.
      effect.amount = std::log(std::exp2((60 * random.unit() - 30) / 1200) * f / 40) / 3.6888794541139363;
      effect.character = 0.15 + 0.4 * random.unit();
      effect.mix = 0.12 + 0.16000000000000003 * random.unit();
      break;
    }
    case Kind::ringModulator:
      effect.amount = 0.25 + 0.4 * random.unit();
      effect.mix = 0.1 + 0.15 * random.unit();
      break;
    // Keeps the mix, amount and character drawn before the switch.
    case Kind::sidechainCompressor: break;
    case Kind::equalizer:
      effect.mix = 0.35 + 0.30000000000000004 * random.unit();
      effect.amount = 0.38 + 0.18000000000000005 * random.unit();
      effect.character = 0.4 + 0.17999999999999994 * random.unit();
      // The one place where the character input counts: it moves the upper end from 0.5 to 0.62.
      effect.extra = (character * 0.12 + 0.5 - 0.38) * random.unit() + 0.38;
      break;
    case Kind::bitcrusher:
      effect.amount = 0.45 + 0.39999999999999997 * random.unit();
      effect.character = 0.02 + 0.18000000000000002 * random.unit();
      effect.mix = 0.1 + 0.15 * random.unit();
      break;
    case Kind::reverb:
      effect.amount = 0.25 + 0.5 * random.unit();
      effect.character = 0.2 + 0.55 * random.unit();
      // Either branch takes one draw, so the family does not shift later draws.
      effect.mix = family == u"Bass" ? 0.06 + 0.09 * random.unit() : 0.15 + 0.17 * random.unit();
      break;
  }
  const bool modulates = kind == Kind::lowpass || kind == Kind::highpass || kind == Kind::bandpass ||
                         kind == Kind::wavefolder || kind == Kind::ringModulator;
  // The order of the tests matters: the draw is taken only when movement and kind allow
  // modulation, so other effects use up nothing here.
  if (m > 0.1 && modulates && random.unit() < 0.65) {
    SynthEffectModulation modulation;
    modulation.shape = random.unit() >= 0.5 ? SynthModulationShape::triangle : SynthModulationShape::sine;
    modulation.rate = 0.05 + 0.3 * random.unit();
    modulation.depth = m * (0.02 + 0.08 * random.unit());
    effect.modulation = modulation;
  }
  return normalized(effect);
}

std::vector<SynthPedalSettings> randomEffectChain(std::uint64_t seed, const QString& family, double character,
                                                  double movement) {
  const double c = limited(character);
  const double m = limited(movement);
  SynthSeededRandom random{seed ^ 0xA0761D6478BD642FULL};
  // Tone and space are both picked before the middle effect, whose choice depends on the space
  // effect.
  const Kind first = pickKind(random, tonePool);
  const Kind second = pickKind(random, spacePool);
  std::vector<Kind> kinds{first};
  // The chance of a middle effect grows with movement from 0.45 to 0.85.
  if (random.unit() < 0.45 + 0.4 * m) {
    Kind middle = Kind::reverb;
    // When the space effect is already a reverb, the middle one comes from the motion pool without
    // a further draw, so a chain never holds two reverbs. Otherwise a quarter of the draws keep
    // the reverb.
    if (second == Kind::reverb || random.unit() >= 0.25) middle = pickKind(random, motionPool);
    kinds.push_back(middle);
  }
  kinds.push_back(second);
  // A reverb always comes last.
  if (kinds.size() == 3 && kinds[1] == Kind::reverb) std::swap(kinds[1], kinds[2]);
  std::vector<SynthPedalSettings> chain;
  chain.reserve(kinds.size());
  // Values are drawn only now, in the final order after any swap.
  for (const Kind kind : kinds) chain.push_back(randomEffect(kind, random, family, c, m));
  return chain;
}

}  // namespace Orvanta
