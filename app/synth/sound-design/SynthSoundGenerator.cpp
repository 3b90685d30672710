/*
 * Builds a complete synthesizer sound from a seed, a family name, two amounts (character and
 * movement) and, if given, the previous sound to vary. generate picks one of three recipes by
 * name; each seeds its own random sequence, draws the partials and their source, then the
 * envelope, modulation, routes and effects, and hands the design to result. The draws form one
 * shared sequence, so adding, removing or moving one changes the values drawn after it for the
 * same seed. That is why some draws are taken even when their value goes unused.
 */
#include "app/synth/sound-design/SynthSoundGenerator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <vector>

#include "app/interfaces/synth/SynthesizerControlling.h"
#include "app/synth/dsp/SynthModulation.h"
#include "app/synth/sound-design/SynthSeededRandom.h"

// Every draw below is taken into a local of its own, in the order the sound
// depends on: C++ leaves the order of operands unspecified.
namespace Orvanta::SynthSoundGenerator {

namespace {

using Structure = SynthProceduralSource::Structure;
using Kind = SynthPedalKind;
using Partial = SynthProceduralSource::Partial;

constexpr double pi = 3.141592653589793;

// pick sees just the span it is given, so reordering or extending this list can give an existing
// seed another structure.
constexpr std::array<Structure, 11> allStructures{
    Structure::spectrum,      Structure::frequencyModulation, Structure::ring,
    Structure::phaseWarp,     Structure::analog,              Structure::modal,
    Structure::formant,       Structure::spectralMorph,       Structure::spectralCloud,
    Structure::harmonicCascade, Structure::resonantSwarm};

// Turns the array into the span that pick expects and returns the chosen item by value.
template <typename T, std::size_t count>
T pickFrom(SynthSeededRandom& random, const std::array<T, count>& items) {
  return random.pick(std::span<const T>(items));
}

// NaN and negatives to 0, 1 and above (infinity too) to 1.
double clampedAmount(double value) {
  // NaN fails both comparisons, so without the isnan test it would be returned unchanged.
  if (std::isnan(value) || value < 0) return 0;
  return value >= 1 ? 1 : value;
}

// The bounds are the ones validation sets for a partial's ratio.
double limitedRatio(double ratio) { return std::clamp(ratio, 0.5, 20.0); }

void normalizeAmplitudes(std::vector<Partial>& partials, double smallestSum = 0) {
  double sum = 0;
  for (const auto& partial : partials) sum += partial.amplitude;
  sum = std::max(sum, smallestSum);
  for (auto& partial : partials) partial.amplitude /= sum;
}

// Null when there is no previous sound or it has no design. The pointer leads into the caller's
// optional, so it is valid only as long as that lives and is not changed.
const SynthSoundDesign* previousDesign(const std::optional<SynthParameters>& previous) {
  return previous && previous->design ? &*previous->design : nullptr;
}

const SynthProceduralSource* previousSource(const SynthSoundDesign* design) {
  return design && design->source ? &*design->source : nullptr;
}

// Version 4 is the one validation requires for journeys and for the structures that need an
// articulation. The design keeps the caller's seed, and fields not set here or by a recipe stay at
// their defaults.
SynthSoundDesign startingDesign(std::uint64_t seed) {
  SynthSoundDesign design;
  design.version = 4;
  design.seed = seed;
  design.synthesis.enabled = true;
  design.synthesis.generic = true;
  design.synthesis.mono = false;
  design.synthesis.legato = false;
  design.synthesis.glide = 0;
  return design;
}

// For depths that need no draw. The depth argument is evaluated before the body runs, so a draw in
// it would come before the identifier's; addDrawnRoute takes a callable instead to hold that draw
// back.
void addRoute(SynthSoundDesign& design, SynthSeededRandom& random, SynthRouteSource source, SynthRouteTarget target,
              double depth) {
  design.routes.push_back(SynthSoundRoute{random.uuid(), source, target, depth});
}

// The identifier first, then the route's own depth draw.
template <typename Depth>
void addDrawnRoute(SynthSoundDesign& design, SynthSeededRandom& random, SynthRouteSource source,
                   SynthRouteTarget target, Depth depth) {
  const QUuid id = random.uuid();
  design.routes.push_back(SynthSoundRoute{id, source, target, depth()});
}

SynthPedalSettings effectOf(Kind kind, const QUuid& id) {
  SynthPedalSettings effect;
  effect.kind = kind;
  effect.id = id;
  return effect;
}

SynthEffectModulation lfoOf(SynthModulationShape shape, double rate) { return {shape, rate, 1.0, std::nullopt}; }

// The last step of all three recipes. Brightness follows character from 0.3 to 0.9, so a character
// of 0.5 gives 0.6; the other amounts pass through as the recipe scaled them.
SynthParameters result(SynthSoundDesign design, double character, double texture, double motion, double space,
                       double masterGain) {
  SynthParameters parameters;
  parameters.instrument = SynthInstrument::velvetCurrent;
  parameters.tuningCents = 0;
  parameters.brightness = 0.3 + 0.6 * character;
  parameters.texture = texture;
  parameters.motion = motion;
  parameters.space = space;
  parameters.masterGain = masterGain;
  parameters.design = std::move(design);
  return parameters;
}

// The family generator's leanings.
struct FamilyTraits {
  // Full width of the random offset around a partial's whole-number ratio: 0.015 moves it by at
  // most 0.0075 either way, the 0.8 of Keys and Acoustic by up to 0.4.
  double spread = 0.015;
  double decayScale = 9;
  // A view, not a copy. It may point only at arrays that outlive the traits, as the constants at
  // namespace scope do.
  std::span<const Structure> structures = allStructures;
  bool keysOrAcoustic = false;
  bool plucks = false;
  bool pads = false;
  bool bass = false;
};

constexpr std::array<Structure, 3> keysStructures{Structure::modal, Structure::frequencyModulation,
                                                  Structure::spectralMorph};
constexpr std::array<Structure, 3> acousticStructures{Structure::modal, Structure::frequencyModulation,
                                                      Structure::spectrum};
constexpr std::array<Structure, 4> padStructures{Structure::analog, Structure::formant, Structure::spectralMorph,
                                                 Structure::spectrum};
constexpr std::array<Structure, 3> driveStructures{Structure::analog, Structure::frequencyModulation,
                                                   Structure::phaseWarp};

// Names are compared exactly, case included. A name that matches none keeps the defaults, with all
// structures open to it.
FamilyTraits traitsOf(const QString& family) {
  FamilyTraits traits;
  if (family == QLatin1String("Keys") || family == QLatin1String("Acoustic")) {
    traits.spread = 0.8;
    traits.keysOrAcoustic = true;
    traits.structures = family == QLatin1String("Keys") ? std::span<const Structure>(keysStructures)
                                                        : std::span<const Structure>(acousticStructures);
  } else if (family == QLatin1String("Plucks")) {
    traits.plucks = true;
    traits.structures = acousticStructures;
  } else if (family == QLatin1String("Pads")) {
    traits.pads = true;
    traits.decayScale = 0.8;
    traits.structures = padStructures;
  } else if (family == QLatin1String("Bass")) {
    traits.bass = true;
    traits.structures = driveStructures;
  } else if (family == QLatin1String("Poly & Leads")) {
    traits.structures = driveStructures;
  }
  return traits;
}

// The same three structures that validation refuses without an articulation. The family recipe
// gives a journey to these alone.
bool evolving(Structure structure) {
  return structure == Structure::spectralCloud || structure == Structure::harmonicCascade ||
         structure == Structure::resonantSwarm;
}

// Draws six partials and a structure, blends them with the previous sound, then reworks them to
// suit the structure. The rework comes last on purpose of order: for modal, analog, formant and
// spectralMorph it replaces the ratios taken over from the previous sound.
SynthParameters family(const QString& name, std::uint64_t seed, const std::optional<SynthParameters>& previous,
                       double character, double movement) {
  const double c = clampedAmount(character);
  const double m = clampedAmount(movement);
  const FamilyTraits traits = traitsOf(name);
  SynthSeededRandom random{seed};
  const auto u = [&random] { return random.unit(); };
  SynthSoundDesign design = startingDesign(seed);
  SynthProceduralSource source;

  // Used only at the end, as the texture, but drawn first. Moving it down to its use would shift
  // the draws in between.
  const double t = u();
  for (int n = 1; n <= 6; ++n) {
    Partial partial;
    if (n == 1) {
      partial.ratio = 1;
      partial.amplitude = 1;
      partial.decay = 0;
    } else {
      const double a = u();
      const double b = u();
      // The floor gives a whole number from n up to 2n - 1, and the second draw moves it off by
      // the family's spread. For n = 3, a = 0.5, b = 0.75 and a spread of 0.8 this is 1 + 3 + 0.2
      // = 4.2.
      partial.ratio = (std::floor(a * n) + n) + (b - 0.5) * traits.spread;
      const double loudness = u();
      // Character flattens the falloff: the fourth partial is divided by about 12.1 at character 0
      // and by about 3.0 at character 1, so the upper partials grow louder.
      partial.amplitude = (loudness + 0.1) / std::pow(static_cast<double>(n), 1.8 - c);
      const double decay = u();
      partial.decay = decay * traits.decayScale;
    }
    const double phase = u();
    partial.phase = (phase - 0.5) * pi;
    source.partials.push_back(partial);
  }
  normalizeAmplitudes(source.partials);

  Structure structure = pickFrom(random, allStructures);
  source.modulatorRatio = 0.5 + 5.5 * u();
  source.depth = 0.1 + 0.65 * u();
  source.evolution = 0.1 + 2.5 * u();
  // The pick from all structures has already been drawn and stands when this draw is 0.6 or more.
  // Otherwise the family's own list decides.
  if (u() < 0.6) structure = random.pick(traits.structures);

  if (const auto* before = previousSource(previousDesign(previous))) {
    // A draw of 0.25 or more keeps the previous structure, which also overrules the family's
    // choice above.
    if (u() >= 0.25) structure = before->structure;
    const std::size_t shared = std::min(source.partials.size(), before->partials.size());
    for (std::size_t i = 0; i < shared; ++i) {
      // Ratios come from the previous sound, moved by up to 6 percent, while amplitudes are the
      // mean of old and new. Partials beyond the shorter list keep their new values.
      const double scale = 0.94 + 0.12 * u();
      source.partials[i].ratio = limitedRatio(before->partials[i].ratio * scale);
      source.partials[i].amplitude = (source.partials[i].amplitude + before->partials[i].amplitude) * 0.5;
    }
    // The scaling above may have moved the first partial, which this recipe holds at exactly 1.
    source.partials[0].ratio = 1;
    // Averaging only the partials the previous sound had can leave the sum
    // above 1, which validation refuses.
    double sum = 0;
    // For example, if the first three of six partials sum to 0.6 and a previous sound of three
    // sums to 1, they average to 0.8, and the other 0.4 brings the total to 1.2.
    for (const auto& partial : source.partials) sum += partial.amplitude;
    if (sum > 1) normalizeAmplitudes(source.partials);
  }

  SynthProceduralSource::Articulation articulation;
  // Both branches take one draw, here and for body, so the family does not shift the draws that
  // follow.
  articulation.strike = traits.pads ? 0.08 * u() : 0.1 + 0.35 * u();
  articulation.strikeRatio = 0.75 + 6 * u();
  articulation.strikeDecay = 0.015 + 0.18 * u();
  articulation.body = traits.bass ? 0.3 + 0.4 * u() : 0.25 * u();
  articulation.drift = m * (0.15 + 0.8 * u());
  source.articulation = articulation;

  // Replaces the ratio, decay and phase of all six partials with a drawn table. The fixed index
  // range relies on the loop above having made exactly six. The highest ratio, 18.64 raised by 1.5
  // percent, is about 18.92 and stays under the limit of 20.
  if (structure == Structure::modal) {
    static constexpr std::array<std::array<double, 6>, 3> tables{{{1, 2.756, 5.404, 8.933, 13.34, 18.64},
                                                                  {1, 1.59, 2.14, 2.3, 2.65, 3.16},
                                                                  {1, 2, 3, 4, 6, 8}}};
    // pickFrom returns a copy; binding it to a const reference keeps that copy alive to the end of
    // the block.
    const auto& table = pickFrom(random, tables);
    source.partials[0].ratio = table[0];
    const double first = u();
    source.partials[0].decay = (first + first) + 0.2;
    source.partials[0].phase = 0;
    for (std::size_t i = 1; i < 6; ++i) {
      const double detune = u();
      source.partials[i].ratio = table[i] * (0.985 + 0.03 * detune);
      const double decay = u();
      // The base rises with the index, from 0.55 for the second partial to 1.95 for the sixth,
      // before the doubled draw is added.
      source.partials[i].decay = (static_cast<double>(i) * 0.35 + 0.2) + (decay + decay);
      source.partials[i].phase = 0;
    }
  }
  // Exact whole-number ratios 1 to 6 replace both the drawn offsets and the ratios of a previous
  // sound.
  if (structure == Structure::analog || structure == Structure::formant || structure == Structure::spectralMorph) {
    for (std::size_t i = 0; i < source.partials.size(); ++i) source.partials[i].ratio = static_cast<double>(i + 1);
  }
  // Overrides the modulator ratio drawn earlier with one from a fixed list, at the cost of one
  // more draw.
  if (structure == Structure::frequencyModulation) {
    static constexpr std::array<double, 8> ratios{0.5, 1, 1.5, 2, 3, 3.5, 5.01, 7.07};
    source.modulatorRatio = pickFrom(random, ratios);
  }
  // Redraws the amplitudes now that the ratios are final. Outside formant they fall with the
  // square root of the ratio, so a partial at ratio 4 gets half the level. The new values need
  // scaling to a sum of 1 again.
  if (structure == Structure::modal || structure == Structure::formant || structure == Structure::spectralMorph) {
    for (auto& partial : source.partials) {
      const double w = structure == Structure::formant ? 1 : std::sqrt(partial.ratio);
      partial.amplitude = (0.5 + 0.5 * u()) / w;
    }
    normalizeAmplitudes(source.partials);
  }
  if (evolving(structure)) source.journey = synthRandomJourney(random, m);
  source.structure = structure;
  design.source = source;

  auto& synthesis = design.synthesis;
  synthesis.attack = traits.pads ? 0.1 + 0.8 * u() : 0.003 + 0.025 * u();
  synthesis.decay = 0.15 + 1.2 * u();
  // Plucks take a fixed value without a draw, and bass does the same for the release, so from here
  // the sequence differs between families.
  synthesis.sustain = traits.plucks ? 0.05 : 0.3 + 0.5 * u();
  synthesis.release = traits.bass ? 0.12 : u() + 0.15;
  synthesis.cutoff = 0.35 + 0.5 * c;
  // Kept for the call to result at the end; the draw belongs at this place in the sequence. Bass
  // gets 0 and takes no draw.
  const double space = traits.bass ? 0 : 0.28 * u();
  synthesis.sourceBlend = 0.1 + 0.7 * u();
  synthesis.detune = traits.pads ? 0.15 + 0.5 * u() : 0.1 * u();
  synthesis.noise = 0.025 * u();
  synthesis.resonance = 0.35 * u();
  // The first bass sustain is replaced but its draw has been taken. The cutoff drops to 65
  // percent: at character 1, from 0.85 to about 0.55.
  if (traits.bass) {
    synthesis.sustain = 0.55 + 0.35 * u();
    synthesis.cutoff = synthesis.cutoff * 0.65;
  }
  // Must follow the bass block, which would otherwise overwrite the reduced sustain. For plucks
  // the fixed 0.05 becomes 0.0075.
  if (traits.plucks || structure == Structure::modal) {
    synthesis.decay = 0.12 + 1.8 * u();
    synthesis.sustain = synthesis.sustain * 0.15;
  }
  synthesis.filterEnvelope = 0.2 * u();

  design.lfo1.rate = 0.05 + 0.45 * u();
  design.lfo2.rate = 0.03 + 0.3 * u();

  addRoute(design, random, SynthRouteSource::velocity, SynthRouteTarget::cutoff, c * 0.2 + 0.08);
  // At a movement of 0.1 or less velocity is the one route. The first route draws its own depth;
  // the second has a fixed share of movement.
  if (m > 0.1) {
    addDrawnRoute(design, random, SynthRouteSource::lfo1, SynthRouteTarget::cutoff,
                  [&] { return m * (0.08 + 0.22 * u()); });
    addRoute(design, random, SynthRouteSource::lfo2,
             structure == Structure::analog ? SynthRouteTarget::pitch : SynthRouteTarget::fm, m * 0.12);
  }

  // Effects come in with movement: none up to 0.2, one above it, and a reverb as well above 0.4
  // unless the family is bass.
  if (m > 0.2) {
    static constexpr std::array<Kind, 5> kinds{Kind::chorus, Kind::classicPhaser, Kind::tapeEcho, Kind::distortion,
                                               Kind::bitcrusher};
    // The identifier is drawn before the kind, in a statement of its own, because the order of two
    // draws among call arguments is unspecified.
    const QUuid id = random.uuid();
    auto effect = effectOf(pickFrom(random, kinds), id);
    effect.mix = 0.08 + 0.18 * m;
    effect.amount = 0.12 + 0.3 * u();
    effect.character = u();
    design.effects.push_back(effect);
  }
  if (!traits.bass && m > 0.4) {
    auto effect = effectOf(Kind::reverb, random.uuid());
    effect.mix = 0.1 + 0.13 * m;
    effect.amount = 0.2 + 0.4 * u();
    effect.character = u();
    design.effects.push_back(effect);
  }
  return result(std::move(design), c, 0.3 * t, 0.65 * m, space, 0.72);
}

}  // namespace

// Draws over much wider ranges than the family recipe, then narrows or replaces the values
// according to two independent flags, tonal and driven. Values that get replaced have still used
// their draws. Every sound made here has both an articulation and a journey.
SynthParameters unrestricted(std::uint64_t seed, const std::optional<SynthParameters>& previous, double character,
                             double movement) {
  static constexpr std::array<Structure, 8> tonalStructures{
      Structure::spectrum,      Structure::analog,        Structure::modal,         Structure::formant,
      Structure::spectralMorph, Structure::frequencyModulation, Structure::spectralCloud, Structure::harmonicCascade};
  static constexpr std::array<SynthModulationShape, 4> shapes{SynthModulationShape::sine, SynthModulationShape::triangle,
                                                              SynthModulationShape::ramp, SynthModulationShape::steps};
  static constexpr std::array<Kind, 5> tonalEffects{Kind::chorus, Kind::classicPhaser, Kind::stagePhaser,
                                                    Kind::tremolo, Kind::granulator};
  static constexpr std::array<Kind, 7> freeEffects{Kind::ringModulator, Kind::wavefolder, Kind::combResonator,
                                                   Kind::flanger,       Kind::granulator, Kind::bitcrusher,
                                                   Kind::stagePhaser};
  const double c = clampedAmount(character);
  const double m = clampedAmount(movement);
  SynthSeededRandom random{seed};
  const auto u = [&random] { return random.unit(); };
  const SynthSoundDesign* before = previousDesign(previous);
  const SynthProceduralSource* beforeSource = previousSource(before);
  SynthSoundDesign design = startingDesign(seed);
  SynthProceduralSource source;

  const bool tonal = u() < 0.52;
  const bool driven = u() < 0.38;
  Structure structure = tonal ? pickFrom(random, tonalStructures) : pickFrom(random, allStructures);
  const bool cluster = u() < 0.35;
  // Drawn even when cluster is false and the value goes unused, so the flag does not shift the
  // partials' draws.
  const double base = 0.7 + 5 * u();
  // The cast drops the fraction: a draw of 0.6 gives 2.4, then 2, then 5 partials. With draws from
  // 0 to below 1 the count runs from 3 to 6, the range validation accepts.
  const int count = static_cast<int>(4 * u()) + 3;

  for (int i = 0; i < count; ++i) {
    Partial partial;
    const double a = u();
    // A cluster stays within a factor of about 0.87 to 1.15 around base. Otherwise the draw
    // spreads evenly by proportion from 0.5 to 20, so 0.5 lands at about 3.16 and not at the
    // midpoint.
    partial.ratio = cluster ? base * std::exp2((a - 0.5) * 0.4) : 0.5 * std::pow(40.0, a);
    const double b = u();
    partial.amplitude = std::pow(b, 1.7) + 0.08;
    const double g = u();
    // The second draw is taken only when g is 0.4 or more; it spans 0.05 to 20, with 1 at a draw
    // of 0.5.
    partial.decay = g < 0.4 ? 0 : 0.05 * std::pow(400.0, u());
    const double phase = u();
    partial.phase = (2 * phase - 1) * pi;
    partial.ratio = limitedRatio(partial.ratio);
    // The draw sits behind the index test, so only the first partial takes it.
    if (i == 0 && u() < 0.35) partial.ratio = 1;
    source.partials.push_back(partial);
  }

  // Rebuilds the partials as a near-harmonic series, replacing ratio, amplitude and decay and
  // keeping the drawn phases.
  if (tonal) {
    const bool odd = u() < 0.3;
    const double exponent = 1.2 + 1.6 * u();
    auto& first = source.partials[0];
    first.ratio = 1;
    first.amplitude = 0.8 + 0.4 * u();
    // The result is 0 whatever is drawn, yet the draw counts: writing a plain 0 would shift the
    // values that follow for tonal sounds.
    first.decay = (0.2 + 1.8 * u()) * 0;
    for (int k = 1; k < count; ++k) {
      auto& partial = source.partials[static_cast<std::size_t>(k)];
      // Odd series run 3, 5, 7 and so on, others 2, 3, 4. The detune moves each by at most 0.6
      // percent, so 3 stays between 2.982 and 3.018.
      const double h = odd ? 2 * k + 1 : k + 1;
      const double detune = u();
      partial.ratio = h * (1 + (detune - 0.5) * 0.012);
      const double loudness = u();
      partial.amplitude = (0.8 + 0.4 * loudness) / std::pow(h, exponent);
      const double decay = u();
      partial.decay = (0.2 + 1.8 * decay) * k;
    }
  }
  // Done once, after the tonal rework, because that replaces the amplitudes.
  normalizeAmplitudes(source.partials);

  // Exponential scaling across the whole range validation allows, 0.25 to 8; a draw of 0.5 gives
  // about 1.41.
  source.modulatorRatio = 0.25 * std::exp2(5 * u());
  source.depth = 0.15 + 0.85 * u();
  source.evolution = 0.08 * std::pow(100.0, u());

  SynthProceduralSource::Articulation articulation;
  const double strike = u();
  // Squaring favours low values: a draw of 0.5 gives 0.2, not 0.4. The body below works the same
  // way.
  articulation.strike = 0.8 * (strike * strike);
  articulation.strikeRatio = 0.5 * std::exp2(4 * u());
  articulation.strikeDecay = 0.012 * std::pow(200.0, u());
  const double body = u();
  articulation.body = 0.7 * (body * body);
  articulation.drift = m * (0.3 + 0.7 * u());
  // Tonal sounds replace these with narrower ranges and whole-number modulator ratios. The wide
  // versions have already been drawn, so the replacements are extra draws.
  if (tonal) {
    static constexpr std::array<double, 4> ratios{1, 2, 3, 4};
    source.modulatorRatio = pickFrom(random, ratios);
    source.depth = 0.04 + 0.28 * u();
    articulation.strike = 0.08 + 0.3 * u();
    articulation.strikeRatio = 1 + 2 * u();
    articulation.strikeDecay = 0.012 + 0.09 * u();
    articulation.body = 0.02 + 0.1 * u();
  }

  // Runs after the tonal rework, so inherited ratios win over the harmonic series, moved by a
  // factor of about 0.86 to 1.17. Amplitudes are left alone, which keeps their sum at 1. Unlike in
  // the family recipe, the first ratio may move too.
  if (beforeSource) {
    if (u() >= 0.3) structure = beforeSource->structure;
    const std::size_t shared = std::min(source.partials.size(), beforeSource->partials.size());
    for (std::size_t i = 0; i < shared; ++i) {
      const double turn = u();
      source.partials[i].ratio = limitedRatio(beforeSource->partials[i].ratio * std::exp2((turn - 0.5) * 0.45));
    }
  }
  source.articulation = articulation;
  source.structure = structure;

  auto& synthesis = design.synthesis;
  // A, B and C are exponential factors for attack, decay and release, reaching at most 700, 70 and
  // 24. They are drawn here for every sound, though tonal ones use only C.
  const double A = std::pow(700.0, u());
  const double B = std::pow(70.0, u());
  const double sa = u();
  const double sb = u();
  // The first draw chooses the band and the second the place in it: at most 0.12 in the low band,
  // 0.3 to 0.95 in the other.
  synthesis.sustain = sa < 0.3 ? 0.12 * sb : 0.3 + 0.65 * sb;
  const double C = std::pow(24.0, u());
  synthesis.sourceBlend = u();
  synthesis.fm = 0.8 * std::pow(u(), 1.4);
  const double nz = u();
  const double detune = u();
  synthesis.detune = 0.85 * (detune * detune);
  synthesis.cutoff = std::min(0.36 * c + 0.16 + 0.35 * u(), 0.95);
  synthesis.resonance = 0.08 + 0.68 * u();
  synthesis.filterEnvelope = (2 * u() - 1) * 0.8;
  if (!tonal) {
    synthesis.attack = 0.003 * A;
    synthesis.decay = 0.08 * B;
  } else {
    // Going by the values, sharp selects the slower attack, 0.12 to 1.32, with a sustain of 0.5 to
    // 0.85. The other case has an attack of at most 0.028 and a sustain of at most 0.24.
    const bool sharp = u() >= 0.6;
    synthesis.attack = sharp ? 1.2 * u() + 0.12 : 0.025 * u() + 0.003;
    synthesis.decay = 0.35 + 2.8 * u();
    synthesis.sustain = sharp ? 0.35 * u() + 0.5 : 0.2 * u() + 0.04;
    // These four scale the wide values drawn above instead of drawing again, which keeps tonal
    // sounds milder.
    synthesis.fm = synthesis.fm * 0.18;
    synthesis.detune = synthesis.detune * 0.3;
    synthesis.resonance = synthesis.resonance * 0.4;
    synthesis.filterEnvelope = synthesis.filterEnvelope * 0.3;
  }
  synthesis.release = 0.25 * C;
  if (driven) {
    synthesis.cutoff = synthesis.cutoff * (0.65 + 0.2 * u());
    synthesis.noise = 0.008 + 0.045 * u();
  } else {
    synthesis.noise = 0.22 * (nz * nz);
    // Sounds with a slow attack get a slower evolution, a weaker strike and a long release. A
    // tonal sound gets here only through the sharp case; others need A above 40, as 0.003 times 40
    // is 0.12.
    if (synthesis.attack > 0.12) {
      source.evolution = 4 + 4 * u();
      articulation.strike = articulation.strike * 0.2;
      // source already holds an earlier copy of the articulation, so the weaker strike must be
      // stored again.
      source.articulation = articulation;
      for (auto& partial : source.partials) partial.decay = partial.decay * 0.06;
      synthesis.sustain = 0.55 + 0.3 * u();
      synthesis.release = 2 + 4 * u();
      synthesis.noise = synthesis.noise * 0.15;
    }
  }

  auto journey = synthRandomJourney(random, m);
  // Carries over two traits of the previous journey: bloom within 0.1 and orbit rate within 15
  // percent, both clamped to the limits validation sets.
  if (beforeSource && beforeSource->journey) {
    journey.bloom = std::clamp(beforeSource->journey->bloom + (u() - 0.5) * 0.2, 0.0, 1.0);
    journey.orbitRate = std::clamp(beforeSource->journey->orbitRate * (0.85 + 0.3 * u()), 0.01, 2.0);
  }
  source.journey = journey;
  // This copies, so a later change to the local source would not reach the design.
  design.source = source;

  {
    const auto shape = pickFrom(random, shapes);
    design.lfo1 = lfoOf(shape, 0.72 * u());
  }
  {
    const auto shape = pickFrom(random, shapes);
    design.lfo2 = lfoOf(shape, 0.65 * u());
  }

  // These routes last only for sounds that are neither tonal nor driven; the branches below
  // replace them, as they do both modulators.
  addRoute(design, random, SynthRouteSource::velocity, SynthRouteTarget::cutoff, 0.12);
  if (m > 0) {
    addDrawnRoute(design, random, SynthRouteSource::lfo1, SynthRouteTarget::cutoff,
                  [&] { return m * (0.15 + 0.5 * u()); });
    addDrawnRoute(design, random, SynthRouteSource::lfo2, SynthRouteTarget::fm,
                  [&] { return m * (0.2 + 0.65 * u()); });
    // The pitch depth can be negative: it runs from -0.15 to 0.15 times the movement.
    addDrawnRoute(design, random, SynthRouteSource::lfo2, SynthRouteTarget::pitch,
                  [&] { return m * (u() - 0.5) * 0.3; });
    addDrawnRoute(design, random, SynthRouteSource::lfo1, SynthRouteTarget::amplitude,
                  [&] { return m * (0.1 + 0.45 * u()); });
  }

  if (!driven && tonal) {
    design.lfo1 = lfoOf(SynthModulationShape::sine, 0.04 + 0.25 * u());
    design.lfo2 = lfoOf(SynthModulationShape::triangle, 0.02 + 0.3 * u());
    // Without clearing, the five routes above plus the four here would make nine, one more than
    // validation allows. The driven branch adds four as well.
    design.routes.clear();
    addRoute(design, random, SynthRouteSource::velocity, SynthRouteTarget::cutoff, 0.16);
    if (m > 0) {
      addRoute(design, random, SynthRouteSource::lfo1, SynthRouteTarget::cutoff, 0.16 * m);
      addRoute(design, random, SynthRouteSource::lfo2, SynthRouteTarget::amplitude, 0.18 * m);
      addRoute(design, random, SynthRouteSource::lfo2, SynthRouteTarget::pitch, 0.025 * m);
    }
  } else if (driven) {
    // Driven sounds get two sine modulators, the second much faster, and both act on the pitch,
    // with the faster one at the smaller depth.
    design.lfo1 = lfoOf(SynthModulationShape::sine, 0.06 + 0.18 * u());
    design.lfo2 = lfoOf(SynthModulationShape::sine, 0.45 + 0.25 * u());
    design.routes.clear();
    addRoute(design, random, SynthRouteSource::velocity, SynthRouteTarget::cutoff, 0.18);
    if (m > 0) {
      addDrawnRoute(design, random, SynthRouteSource::lfo1, SynthRouteTarget::pitch,
                    [&] { return m * (0.08 + 0.18 * u()); });
      addDrawnRoute(design, random, SynthRouteSource::lfo2, SynthRouteTarget::pitch,
                    [&] { return m * (0.01 + 0.04 * u()); });
      addRoute(design, random, SynthRouteSource::lfo1, SynthRouteTarget::cutoff, 0.12 * m);
    }
  }

  {
    // The identifier comes first, then the kind, then the three settings; tonal and other sounds
    // pick from separate lists but take the same draws.
    const QUuid id = random.uuid();
    auto effect = effectOf(tonal ? pickFrom(random, tonalEffects) : pickFrom(random, freeEffects), id);
    effect.mix = 0.12 + 0.28 * u();
    effect.amount = 0.12 + 0.68 * u();
    effect.character = 0.15 + 0.55 * u();
    design.effects = {effect};
  }
  bool echoed = false;
  // Replaces the effect just made with a drive, which may be followed by an echo. Assigning the
  // list, not appending, keeps the chain at three effects at most once chorus or echo and the
  // reverb are added, within validation's limit of four.
  if (driven) {
    const bool crushed = u() < 0.3;
    auto drive = effectOf(crushed ? Kind::bitcrusher : Kind::distortion, random.uuid());
    drive.mix = 0.25 + 0.4 * u();
    drive.amount = crushed ? 0.28 * u() + 0.32 : 0.55 * u() + 0.16;
    drive.character = crushed ? 0.2 * u() + 0.04 : 0.3 * u() + 0.08;
    design.effects = {drive};
    if (u() < 0.45) {
      auto echo = effectOf(Kind::tapeEcho, random.uuid());
      echo.mix = 0.1 + 0.2 * u();
      echo.amount = 0.1 + 0.4 * u();
      echo.character = 0.15 + 0.35 * u();
      design.effects.push_back(echo);
      echoed = true;
    }
  }
  if (!echoed) {
    const bool hasChorus = std::ranges::any_of(design.effects, [](const auto& e) { return e.kind == Kind::chorus; });
    // The draw stands first in the condition, so it is taken even when a chorus is already there.
    // Swapping the two tests would skip it and shift the reverb's values.
    if (u() < 0.5 && !hasChorus) {
      auto chorus = effectOf(Kind::chorus, random.uuid());
      chorus.mix = 0.1 + 0.25 * u();
      chorus.amount = 0.5 * u();
      chorus.character = 0.3 + 0.5 * u();
      design.effects.push_back(chorus);
    }
  }
  {
    // Added last, so the reverb ends the effect list of every sound this recipe makes.
    auto reverb = effectOf(Kind::reverb, random.uuid());
    reverb.mix = 0.18 + 0.22 * u();
    reverb.amount = 0.4 + 0.45 * u();
    reverb.character = 0.25 + 0.65 * u();
    design.effects.push_back(reverb);
  }
  const double texture = 0.35 * u();
  return result(std::move(design), c, texture, 0.65 * m, 0, 0.64);
}

// Builds a slow, sustained sound from one of eight recipes. With a previous sound, its source,
// synthesis and effects replace the new ones with slight changes, so the recipe then has little
// say. The recipe's draws are taken all the same.
SynthParameters atmosphere(std::uint64_t seed, const std::optional<SynthParameters>& previous, int variant,
                           bool randomVariant, double character, double movement) {
  // Fixed starting values of one variant. ratios and modulatorRatio shape the source, strike the
  // articulation, attackBase and sustain the envelope; one of the two structures and one of the
  // two effects is drawn.
  struct Recipe {
    std::array<double, 6> ratios;
    std::array<Structure, 2> structures;
    double modulatorRatio;
    double strike;
    double attackBase;
    double sustain;
    std::array<Kind, 2> effects;
  };
  // The position is the variant number. Code below tests for single numbers, such as 4 for its own
  // decay and strike, so moving a row means changing those tests too.
  static constexpr std::array<Recipe, 8> recipes{{
      {{1, 2.002, 3, 4.004, 5, 7.002}, {Structure::spectralCloud, Structure::spectralMorph}, 1, 0.015, 1.5, 0.78,
       {Kind::chorus, Kind::stagePhaser}},
      {{1, 2, 2.997, 4, 6.002, 8}, {Structure::harmonicCascade, Structure::frequencyModulation}, 2, 0.2, 0.025, 0.62,
       {Kind::analogDelay, Kind::granulator}},
      {{1, 2, 3, 5, 7, 9}, {Structure::formant, Structure::spectralCloud}, 1, 0.005, 1.1, 0.76,
       {Kind::stagePhaser, Kind::chorus}},
      {{1, 2.001, 3.003, 4, 6, 8.002}, {Structure::analog, Structure::spectralMorph}, 2, 0.02, 1.9, 0.82,
       {Kind::chorus, Kind::classicPhaser}},
      {{1, 2.756, 5.404, 8.933, 13.34, 18.64}, {Structure::harmonicCascade, Structure::resonantSwarm}, 1.414, 0.3,
       0.008, 0.45, {Kind::tapeEcho, Kind::analogDelay}},
      {{1, 1.003, 1.498, 2.002, 3.007, 4.013}, {Structure::ring, Structure::resonantSwarm}, 0.501, 0.04, 0.55, 0.65,
       {Kind::granulator, Kind::flanger}},
      {{1, 2, 3.002, 4, 5.006, 6}, {Structure::spectrum, Structure::analog}, 2, 0.08, 0.12, 0.7,
       {Kind::distortion, Kind::bitcrusher}},
      {{0.5, 1, 1.501, 2.003, 3.01, 4.02}, {Structure::resonantSwarm, Structure::spectralCloud}, 0.5, 0.025, 2.3,
       0.85, {Kind::classicPhaser, Kind::combResonator}},
  }};
  // Differs from clampedAmount for values that are not finite: NaN and either infinity give the
  // middle, 0.5, not an end of the range.
  const auto limited = [](double value) { return std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.5; };
  const double c = limited(character);
  const double m = limited(movement);
  // Gives this recipe another random sequence than the others have for the same seed. The design
  // still stores the plain seed.
  SynthSeededRandom random{seed ^ 0xD1B54A32D192ED03ULL};
  const auto u = [&random] { return random.unit(); };
  const SynthSoundDesign* before = previousDesign(previous);
  const SynthProceduralSource* beforeSource = previousSource(before);
  SynthSoundDesign design = startingDesign(seed);

  // A random variant ignores the argument and takes one draw, 0.7 giving 5.6 and so row 5. A fixed
  // variant is clamped, 12 becoming 7, and takes none, so the same seed then continues differently
  // even on the same row.
  const int v = randomVariant ? static_cast<int>(u() * 8) : std::clamp(variant, 0, 7);
  const Recipe& recipe = recipes[static_cast<std::size_t>(v)];
  SynthProceduralSource source;
  source.structure = pickFrom(random, recipe.structures);
  source.modulatorRatio = recipe.modulatorRatio;
  source.depth = 0.14 * u() + (0.24 * c + 0.08);
  source.evolution = 5 + 3 * u();
  for (std::size_t k = 0; k < 6; ++k) {
    Partial partial;
    double numerator = 1.2;
    // The first partial keeps the recipe's exact ratio and the highest numerator; the others are
    // detuned by up to 0.2 percent.
    if (k == 0) {
      partial.ratio = recipe.ratios[0];
    } else {
      const double detune = u();
      partial.ratio = std::min(recipe.ratios[k] * (0.998 + 0.004 * detune), 20.0);
      numerator = 0.5 + 0.7 * u();
    }
    const double e = 0.7 + 0.6 * u();
    // Variant 4 decays by position, from 0 to 0.3 for the sixth partial, and takes no draw; the
    // others draw up to 0.04.
    partial.decay = v == 4 ? 0.06 * static_cast<double>(k) : 0.04 * u();
    const double phase = u();
    partial.phase = (2 * phase - 1) * pi;
    partial.amplitude = numerator / std::pow(static_cast<double>(k + 1), e);
    source.partials.push_back(partial);
  }

  SynthProceduralSource::Articulation articulation;
  articulation.strike = recipe.strike;
  // Variant 4 fixes the strike ratio at its recipe's second ratio. The others draw it, and variant
  // 7 has a fixed body.
  if (v == 4) {
    const double a = u();
    articulation.strikeRatio = 2.756;
    articulation.strikeDecay = 0.03 + 0.1 * a;
    articulation.body = 0.015 + 0.035 * u();
  } else {
    articulation.strikeRatio = 1 + 2 * u();
    articulation.strikeDecay = 0.03 + 0.1 * u();
    articulation.body = v == 7 ? 0.12 : 0.015 + 0.035 * u();
  }
  articulation.drift = m * (0.35 + 0.6 * u());
  source.articulation = articulation;

  auto journey = synthRandomJourney(random, m);
  // Variants 1 and 4 get a strong, faster ripple, 0.55 to 0.95 of the movement against at most
  // 0.25 for the rest. These values replace those of the random journey.
  const bool rippling = v == 1 || v == 4;
  journey.ripple = rippling ? m * (0.55 + 0.4 * u()) : m * 0.25 * u();
  journey.rippleRate = rippling ? 0.6 + 2.2 * u() : 0.08 + 0.35 * u();
  journey.bloomTime = 2 + 9 * u();
  source.journey = journey;

  // Discards the source built above, structure and partial count included, and nudges the previous
  // one instead: ratios by up to 0.3 percent, amplitudes by up to 15 percent.
  if (beforeSource) {
    source = *beforeSource;
    for (auto& partial : source.partials) {
      partial.ratio = limitedRatio(partial.ratio * (0.997 + 0.006 * u()));
      partial.amplitude = partial.amplitude * (0.85 + 0.3 * u());
    }
    // Validation refuses a journey without an articulation, so a source that had neither gets
    // both. Filling in the journey also makes the access to its orbit rate below valid.
    if (!source.articulation) source.articulation = SynthProceduralSource::Articulation{0.03, 2, 0.1, 0.03, 0.5 * m};
    if (!source.journey) source.journey = synthRandomJourney(random, m);
    source.journey->orbitRate = std::clamp(source.journey->orbitRate * (0.8 + 0.4 * u()), 0.01, 2.0);
  }
  // A previous source may have amplitudes that are all 0, which validation accepts. The small
  // floor then keeps them at 0 instead of dividing 0 by 0.
  normalizeAmplitudes(source.partials, 0.000001);
  design.source = source;

  auto& synthesis = design.synthesis;
  synthesis.attack = recipe.attackBase * (0.75 + 0.5 * u());
  synthesis.decay = 1.8 + 2.5 * u();
  synthesis.release = 3.2 + 4 * u();
  synthesis.cutoff = 0.35 * c + 0.38 + 0.12 * u();
  synthesis.sourceBlend = 0.35 + 0.35 * u();
  synthesis.detune = v == 3 ? 0.12 + 0.15 * u() : 0.06 * u();
  synthesis.noise = v == 5 || v == 6 ? 0.006 + 0.012 * u() : 0.003 * u();
  synthesis.resonance = 0.04 + 0.12 * u();
  synthesis.sustain = recipe.sustain;
  synthesis.fm = 0;
  synthesis.filterEnvelope = 0.06;
  // Replaces the whole block, so the voice flags set by startingDesign are inherited as well. The
  // draws above have still been used.
  if (before) synthesis = before->synthesis;

  // Modulators and routes are made anew even when a previous sound supplies the rest.
  design.lfo1 = lfoOf(SynthModulationShape::sine, 0.025 + 0.12 * u());
  design.lfo2 = lfoOf(SynthModulationShape::triangle, 0.04 + 0.18 * u());

  addRoute(design, random, SynthRouteSource::velocity, SynthRouteTarget::cutoff, 0.12);
  addRoute(design, random, SynthRouteSource::wheel, SynthRouteTarget::cutoff, 0.16);
  if (m > 0) {
    addRoute(design, random, SynthRouteSource::lfo1, SynthRouteTarget::cutoff, 0.14 * m);
    addRoute(design, random, SynthRouteSource::lfo2, SynthRouteTarget::amplitude, 0.1 * m);
  }

  // Here the kind is drawn before the identifier, the reverse of the other two recipes.
  const Kind kind = pickFrom(random, recipe.effects);
  auto effect = effectOf(kind, random.uuid());
  effect.mix = 0.14 + 0.13 * u();
  effect.amount = 0.12 + 0.28 * u();
  effect.character = 0.15 + 0.25 * u();
  if (kind == Kind::tapeEcho || kind == Kind::analogDelay) {
    static constexpr std::array<double, 4> times{0.1875, 0.25, 0.375, 0.5};
    const double time = pickFrom(random, times);
    // Maps a time from the list to an amount, the inverse of time = 0.045 + 0.8 * amount: 0.25
    // gives about 0.256 and 0.5 about 0.569. It replaces the amount already drawn.
    effect.amount = (time - 0.045) / 0.8;
    effect.character = 0.25 + 0.2 * u();
  } else if (kind == Kind::combResonator) {
    effect.amount = 0.3 + 0.2 * u();
    effect.character = 0.25;
  } else if (kind == Kind::bitcrusher) {
    effect.amount = 0.65 + 0.15 * u();
    effect.character = 0.04;
  }
  auto reverb = effectOf(Kind::reverb, random.uuid());
  reverb.mix = 0.25 + 0.12 * u();
  reverb.amount = 0.6 + 0.22 * u();
  reverb.character = 0.35 + 0.25 * u();
  design.effects = {effect, reverb};

  // The previous chain replaces both new effects, and an empty one leaves the design without
  // effects. Kinds and order stay, while each copy gets a fresh identifier.
  if (before) {
    std::vector<SynthPedalSettings> chain;
    for (const auto& previousEffect : before->effects) {
      auto copy = previousEffect;
      copy.id = random.uuid();
      copy.amount = copy.amount + (u() - 0.5) * 0.12;
      copy.character = copy.character + (u() - 0.5) * 0.08;
      // The nudges, up to 0.06 for amount and 0.04 for character, can leave the allowed range, and
      // validation refuses an effect that differs from its normalized form.
      chain.push_back(normalized(copy));
    }
    design.effects = std::move(chain);
  }
  const double texture = 0.08 + 0.12 * u();
  return result(std::move(design), c, texture, 0.55 * m, 0, 0.68);
}

// Entry point by family name, compared exactly. Two names share the atmosphere recipe with a
// random variant, and a name known to none of the tests ends in the family recipe with its default
// traits.
SynthParameters generate(const QString& family, std::uint64_t seed, const std::optional<SynthParameters>& previous,
                         double character, double movement) {
  if (family == QLatin1String("Soundscapes") || family == QLatin1String("Atmospheres")) {
    return atmosphere(seed, previous, 0, true, character, movement);
  }
  if (family == QLatin1String("Unrestricted")) return unrestricted(seed, previous, character, movement);
  // The qualified name is needed because the parameter family hides the function of the same name.
  return SynthSoundGenerator::family(family, seed, previous, character, movement);
}

}  // namespace Orvanta::SynthSoundGenerator
