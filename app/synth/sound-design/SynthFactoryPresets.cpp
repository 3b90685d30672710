/*
 * Expands three constant tables into one list of presets and hands it out as a read-only view.
 * Instrument rows become plain parameter sets, scene rows go through synthFactorySoundscape to
 * become full designs, and atmosphere rows pass a seed and two amounts to SynthSoundGenerator. The
 * rows are appended table by table, so their order in the source is the order callers see: 30
 * voices, 6 scenes, 8 atmospheres. The scene code also picks special cases by row number, which
 * ties the second table to the function that reads it.
 */
#include "app/synth/sound-design/SynthFactoryPresets.h"

#include <QUuid>
#include <array>
#include <vector>

#include "app/interfaces/synth/SynthesizerControlling.h"
#include "app/synth/sound-design/SynthSoundGenerator.h"

namespace Orvanta {

namespace {

using PresetInstrument = SynthInstrument;

// One row of the voice table. Several rows may name the same instrument and differ only in levels:
// "sub", "punch" and "grit" all play deepOrbit, with texture at 0.04, 0.54 and 0.94.
struct InstrumentPreset {
  const char* id;
  const char* name;
  const char* category;
  PresetInstrument instrument;
  std::array<double, 5> levels;  // brightness, texture, motion, space, master gain
};

// The array size is written out, so it has to follow the number of rows. An extra row fails to
// compile, but a missing one would compile and leave a last entry with null strings.
constexpr std::array<InstrumentPreset, 30> instrumentPresets{{
    {"velvet", "Velvet Current", "Pads", PresetInstrument::velvetCurrent, {0.34, 0.24, 0.22, 0.24, 0.82}},
    {"solar", "Solar Silk", "Pads", PresetInstrument::solarStrings, {0.42, 0.32, 0.26, 0.28, 0.88}},
    {"choir", "Lunar Choir", "Pads", PresetInstrument::lunarChoir, {0.38, 0.28, 0.32, 0.32, 0.66}},
    {"dusk", "Dusk Fold", "Pads", PresetInstrument::velvetCurrent, {0.2, 0.12, 0.36, 0.32, 0.86}},
    {"sub", "Deep Orbit", "Bass", PresetInstrument::deepOrbit, {0.2, 0.04, 0.02, 0, 0.76}},
    {"punch", "Copper Bass", "Bass", PresetInstrument::deepOrbit, {0.48, 0.54, 0.06, 0, 0.72}},
    {"grit", "Iron Core", "Bass", PresetInstrument::deepOrbit, {0.64, 0.94, 0.04, 0.03, 0.62}},
    {"upright", "Upright Bass", "Bass", PresetInstrument::uprightBass, {0.42, 0.22, 0.08, 0.05, 0.78}},
    {"aurora", "Aurora Pluck", "Plucks", PresetInstrument::auroraPluck, {0.42, 0.22, 0.12, 0.16, 0.86}},
    {"prism", "Prism Steps", "Plucks", PresetInstrument::porcelainKeys, {0.68, 0.54, 0.08, 0.2, 0.8}},
    {"rain", "Rain Alloy", "Plucks", PresetInstrument::rainAlloy, {0.44, 0.26, 0.12, 0.2, 0.86}},
    {"nylon", "Nylon Guitar", "Plucks", PresetInstrument::nylonGuitar, {0.48, 0.18, 0.08, 0.12, 0.8}},
    {"harp", "Concert Harp", "Plucks", PresetInstrument::concertHarp, {0.52, 0.2, 0.1, 0.22, 0.72}},
    {"porcelain", "Porcelain Keys", "Keys", PresetInstrument::porcelainKeys, {0.42, 0.22, 0.14, 0.16, 0.78}},
    {"tines", "Amber Tines", "Keys", PresetInstrument::electricPiano, {0.48, 0.28, 0.2, 0.16, 0.82}},
    {"grand", "Concert Grand", "Keys", PresetInstrument::concertPiano, {0.56, 0.3, 0.08, 0.14, 0.78}},
    {"vibes", "Vibraphone", "Keys", PresetInstrument::vibraphone, {0.52, 0.22, 0.24, 0.22, 0.86}},
    {"marimba", "Marimba", "Keys", PresetInstrument::marimba, {0.52, 0.18, 0.08, 0.12, 0.86}},
    {"organ", "Tidal Organ", "Poly & Leads", PresetInstrument::tidalOrgan, {0.46, 0.24, 0.12, 0.12, 0.66}},
    {"brass", "Burnished Brass", "Poly & Leads", PresetInstrument::brassEnsemble, {0.44, 0.24, 0.18, 0.12, 0.82}},
    {"poly", "Polysun", "Poly & Leads", PresetInstrument::brassEnsemble, {0.64, 0.44, 0.12, 0.18, 0.78}},
    {"reed", "Nebula Reed", "Poly & Leads", PresetInstrument::nebulaReed, {0.42, 0.2, 0.22, 0.14, 0.76}},
    {"lead", "Signal Gold", "Poly & Leads", PresetInstrument::nebulaReed, {0.68, 0.42, 0.16, 0.2, 0.72}},
    {"cello", "Warm Cello", "Acoustic", PresetInstrument::warmCello, {0.38, 0.22, 0.22, 0.16, 0.86}},
    {"flute", "Breath Flute", "Acoustic", PresetInstrument::breathFlute, {0.5, 0.18, 0.28, 0.18, 0.66}},
    {"clarinet", "Chamber Clarinet", "Acoustic", PresetInstrument::chamberClarinet, {0.44, 0.2, 0.2, 0.14, 0.72}},
    {"glass", "Aether Glass", "Atmospheres", PresetInstrument::aetherGlass, {0.48, 0.28, 0.2, 0.28, 0.82}},
    {"comet", "Comet Dust", "Atmospheres", PresetInstrument::cometDust, {0.38, 0.24, 0.28, 0.32, 0.86}},
    {"beacon", "Lost Beacon", "Atmospheres", PresetInstrument::aetherGlass, {0.38, 0.62, 0.12, 0.34, 0.82}},
    {"moonrise", "Moonrise", "Atmospheres", PresetInstrument::lunarChoir, {0.24, 0.12, 0.44, 0.38, 0.7}},
}};

// The part of a soundscape that differs from scene to scene. The ratios become the six partials,
// the four envelope and filter values go into the synthesis settings, and the effect becomes the
// first pedal of the chain.
struct Scene {
  const char* id;
  const char* name;
  SynthProceduralSource::Structure structure;
  std::array<double, 6> ratios;
  double attack;
  double sustain;
  double release;
  double cutoff;
  SynthPedalKind effect;
};

using SceneStructure = SynthProceduralSource::Structure;
// Row position matters here: synthFactorySoundscape compares the index with 2, 3, 4 and 5 to shape
// single scenes. Moving or inserting a row means updating those comparisons too.
constexpr std::array<Scene, 6> scenes{{
    {"aurora-veil", "Aurora Veil", SceneStructure::spectralMorph, {1, 2.001, 3, 4.002, 5, 6}, 1.4, 0.78, 4.6, 0.72,
     SynthPedalKind::chorus},
    {"tidal-bloom", "Tidal Bloom", SceneStructure::formant, {1, 2, 3.002, 4, 5.003, 7}, 0.9, 0.72, 5.2, 0.64,
     SynthPedalKind::stagePhaser},
    {"glass-constellation", "Glass Constellation", SceneStructure::frequencyModulation, {1, 2, 3.001, 4, 6.002, 8},
     0.02, 0.38, 3.6, 0.82, SynthPedalKind::tapeEcho},
    {"velvet-horizon", "Velvet Horizon", SceneStructure::analog, {1, 2, 3, 4, 5, 6}, 1.8, 0.82, 6.0, 0.6,
     SynthPedalKind::chorus},
    {"temple-rain", "Temple Rain", SceneStructure::modal, {1, 2.756, 5.404, 8.933, 13.34, 18.64}, 0.006, 0.1, 2.8,
     0.76, SynthPedalKind::analogDelay},
    {"distant-lantern", "Distant Lantern", SceneStructure::ring, {1, 2.002, 3, 4.001, 5, 7}, 0.6, 0.65, 5.0, 0.67,
     SynthPedalKind::granulator},
}};

// Input for the generator rather than a finished sound: the seed and the two amounts are passed on
// as they stand.
struct SeededAtmosphere {
  const char* id;
  const char* name;
  std::uint64_t seed;
  double character;
  double movement;
};

// The row number is handed to the generator as well as the seed, so reordering rows changes the
// arguments of each moved preset and not just its place in the list.
constexpr std::array<SeededAtmosphere, 8> seededAtmospheres{{
    {"nebula-garden", "Nebula Garden", 49'408, 0.65, 0.75},
    {"crystal-tide", "Crystal Tide", 49'409, 0.8, 0.8},
    {"magnetic-choir", "Magnetic Choir", 49'410, 0.6, 0.6},
    {"ember-strings", "Ember Strings", 49'411, 0.5, 0.55},
    {"orbital-chimes", "Orbital Chimes", 49'412, 0.75, 0.75},
    {"submerged-transmission", "Submerged Transmission", 49'413, 0.4, 0.65},
    {"memory-cassette", "Memory Cassette", 49'414, 0.35, 0.45},
    {"tectonic-breath", "Tectonic Breath", 49'415, 0.4, 0.5},
}};

// Fills one pedal and leaves its remaining fields at their defaults. Each call makes a new id, so
// two pedals of the same kind in a chain can still be told apart.
SynthPedalSettings sceneEffect(SynthPedalKind kind, double mix, double amount, double character) {
  SynthPedalSettings effect;
  effect.kind = kind;
  effect.id = QUuid::createUuid();
  effect.mix = mix;
  effect.amount = amount;
  effect.character = character;
  return effect;
}

// Appends the three tables in turn. It calls synthFactorySoundscape, which creates random ids, so
// a second run would give scene presets that no longer compare equal to the first ones.
std::vector<SynthFactoryPreset> buildPresets() {
  std::vector<SynthFactoryPreset> presets;
  for (const auto& entry : instrumentPresets) {
    // Declared inside the loop so that every row starts from default parameters and nothing
    // carries over from the row before.
    SynthParameters sound;
    sound.instrument = entry.instrument;
    // Levels are read by position, in the order given beside the field in InstrumentPreset.
    sound.brightness = entry.levels[0];
    sound.texture = entry.levels[1];
    sound.motion = entry.levels[2];
    sound.space = entry.levels[3];
    sound.masterGain = entry.levels[4];
    presets.push_back({QString::fromUtf8(entry.id), QString::fromUtf8(entry.name), QString::fromUtf8(entry.category),
                       sound});
  }
  for (int index = 0; index < static_cast<int>(scenes.size()); ++index) {
    const auto& scene = scenes[static_cast<std::size_t>(index)];
    // Only the id and name come from the row here; the sound is built by index, and that call
    // looks up the same row again.
    presets.push_back({QString::fromUtf8(scene.id), QString::fromUtf8(scene.name), QStringLiteral("Atmospheres"),
                       synthFactorySoundscape(index)});
  }
  for (std::size_t variant = 0; variant < seededAtmospheres.size(); ++variant) {
    const auto& entry = seededAtmospheres[variant];
    presets.push_back({QString::fromUtf8(entry.id), QString::fromUtf8(entry.name), QStringLiteral("Atmospheres"),
                       SynthSoundGenerator::atmosphere(entry.seed, std::nullopt, static_cast<int>(variant), false,
                                                       entry.character, entry.movement)});
  }
  return presets;
}

}  // namespace

// Builds one scene from its table row plus values shared by all six. The checked at() throws
// std::out_of_range for a bad index; a negative one turns into a huge unsigned number and is
// refused the same way.
SynthParameters synthFactorySoundscape(int index) {
  const auto& scene = scenes.at(static_cast<std::size_t>(index));
  // Index 4 is "temple-rain", with the shortest attack in the table, 0.006, and the lowest
  // sustain, 0.1. Index 2, "glass-constellation", shares only the bright settings with it.
  const bool struck = index == 4;
  const bool bright = index == 2 || index == 4;
  SynthParameters sound;
  sound.instrument = SynthInstrument::velvetCurrent;
  sound.brightness = 0.65;
  sound.texture = 0.12;
  sound.motion = 0.35;
  sound.space = 0;
  sound.masterGain = 0.72;

  SynthSoundDesign design;
  design.version = 3;
  // Gives each scene its own seed, from 41072 for index 0 to 41077 for index 5.
  design.seed = 41'072 + static_cast<std::uint64_t>(index);
  SynthProceduralSource source;
  source.structure = scene.structure;
  // The six weights add up to 1.0, so a change to one of them should be balanced by the others to
  // keep that total.
  constexpr std::array<double, 6> amplitudes{0.52, 0.21, 0.12, 0.07, 0.05, 0.03};
  for (std::size_t k = 0; k < 6; ++k) {
    const double step = static_cast<double>(k);
    // The last two values grow with the partial number. For the sixth partial, k = 5, they are
    // 0.075 and 0.8 in an ordinary scene, but 1.75 and 0 in the struck one. The first partial gets
    // 0 for both in every scene.
    source.partials.push_back({scene.ratios[k], amplitudes[k], step * (struck ? 0.35 : 0.015), struck ? 0 : step * 0.16});
  }
  source.modulatorRatio = index == 5 ? 2.001 : 2.0;
  source.depth = index == 2 ? 0.16 : 0.12;
  source.evolution = 7.0;
  source.articulation = SynthProceduralSource::Articulation{bright ? 0.18 : 0.015, 2.0, 0.06, 0.025,
                                                            index == 3 ? 0.24 : 0.5};
  design.source = source;

  // Refers into the local design, so all writes through it have to come before the design is moved
  // into the result below.
  auto& synthesis = design.synthesis;
  synthesis.enabled = true;
  synthesis.generic = true;
  synthesis.attack = scene.attack;
  synthesis.decay = struck ? 2.4 : 3.0;
  synthesis.sustain = scene.sustain;
  synthesis.release = scene.release;
  synthesis.sourceBlend = index == 3 ? 0.25 : 0.5;
  synthesis.fm = 0;
  synthesis.noise = 0;
  synthesis.detune = index == 3 ? 0.22 : 0.04;
  synthesis.cutoff = scene.cutoff;
  synthesis.resonance = 0.08;
  synthesis.filterEnvelope = 0.05;

  // Each route needs its own id. lfo1 moves only the cutoff, while lfo2 drives amplitude and pitch
  // together, with pitch at a much smaller amount, 0.015 against 0.12.
  design.routes = {{QUuid::createUuid(), SynthRouteSource::velocity, SynthRouteTarget::cutoff, 0.1},
                   {QUuid::createUuid(), SynthRouteSource::lfo1, SynthRouteTarget::cutoff, 0.08},
                   {QUuid::createUuid(), SynthRouteSource::lfo2, SynthRouteTarget::amplitude, 0.12},
                   {QUuid::createUuid(), SynthRouteSource::lfo2, SynthRouteTarget::pitch, 0.015}};
  // The scene's own pedal comes first and the reverb second. Bright scenes get more amount on the
  // first pedal, 0.32 instead of 0.24, and less reverb mix, 0.22 instead of 0.3.
  design.effects = {sceneEffect(scene.effect, 0.16, bright ? 0.32 : 0.24, 0.25),
                    sceneEffect(SynthPedalKind::reverb, bright ? 0.22 : 0.3, 0.65, 0.45)};
  design.lfo1 = {SynthModulationShape::sine, 0.1, 1.0, std::nullopt};
  design.lfo2 = {SynthModulationShape::triangle, 0.2, 1.0, std::nullopt};
  sound.design = std::move(design);
  return sound;
}

std::span<const SynthFactoryPreset> synthFactoryPresets() {
  // A function-local static is initialised exactly once even when threads race for the first call.
  // The vector is const and lives until the program ends, so the returned span stays valid.
  static const std::vector<SynthFactoryPreset> presets = buildPresets();
  return presets;
}

}  // namespace Orvanta
