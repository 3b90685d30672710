#pragma once
// The synthesizer service's published state as the application reads it:
// the sound (instrument, tuning, the five parameters, the designed sound),
// the procedural visualizer, the multi-track studio, the assistant's score
// and the last completed performance; and the factory presets with the rule
// that recognises one. Plain values; any thread.
//
// SynthesizerControlling gives them; SynthInstrument is defined there.
#include <QString>
#include <QStringList>
#include <QUuid>

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "app/platform/settings/RawValueEnum.h"

namespace Orvanta {

enum class SynthInstrument;

enum class SynthGeneratedVisualizer { terrain, abstract, off };

template <>
struct RawValues<SynthGeneratedVisualizer> {
  static constexpr std::array<std::string_view, 3> values{"terrain", "abstract", "off"};
};

enum class SynthAbstractExpression {
  soundDriven, ribbons, orbitalBloom, glassLattice, resonantRings, phaseKnots, harmonicRain, constellations,
  contourVeil
};

template <>
struct RawValues<SynthAbstractExpression> {
  static constexpr std::array<std::string_view, 9> values{
      "soundDriven", "ribbons",     "orbitalBloom",   "glassLattice", "resonantRings",
      "phaseKnots",  "harmonicRain", "constellations", "contourVeil"};
};

// The shape of one cycle of a design's LFO or an effect's modulation.
enum class SynthModulationShape { sine, triangle, ramp, steps, envelope };

template <>
struct RawValues<SynthModulationShape> {
  static constexpr std::array<std::string_view, 5> values{"Sine", "Triangle", "Ramp", "Steps", "Envelope"};
};

// A normalized rate (0.05 x 240^rate Hz) or one cycle per `beats` beats.
struct SynthEffectModulation {
  SynthModulationShape shape = SynthModulationShape::sine;
  double rate = 0.3;
  double depth = 1.0;
  std::optional<double> beats;

  friend bool operator==(const SynthEffectModulation&, const SynthEffectModulation&) = default;
};

enum class SynthPedalKind {
  analogDelay, tapeEcho, classicPhaser, stagePhaser, distortion, granulator, lowpass, highpass, bandpass,
  combResonator, wavefolder, ringModulator, tremolo, sidechainCompressor, equalizer, chorus, flanger, autoPan,
  bitcrusher, reverb
};

template <>
struct RawValues<SynthPedalKind> {
  static constexpr std::array<std::string_view, 20> values{
      "analogDelay", "tapeEcho",      "classicPhaser", "stagePhaser", "distortion",
      "granulator",  "lowpass",       "highpass",      "bandpass",    "combResonator",
      "wavefolder",  "ringModulator", "tremolo",       "sidechainCompressor", "equalizer",
      "chorus",      "flanger",       "autoPan",       "bitcrusher",  "reverb"};
};

// One effect of a chain; every knob is 0...1 and the processor gives it its
// meaning. Equality covers all fields (NaN never equals).
struct SynthPedalSettings {
  SynthPedalKind kind = SynthPedalKind::analogDelay;
  bool bypassed = false;
  QUuid id;
  double mix = 0.35;
  double amount = 0.4;
  double character = 0.4;
  std::optional<SynthEffectModulation> modulation;
  std::optional<std::int64_t> sidechainTrack;
  std::optional<double> extra;

  friend bool operator==(const SynthPedalSettings&, const SynthPedalSettings&) = default;
};

// How a sample joins the designed sound.
enum class SynthFusionMode { layer, imprint, ring };

template <>
struct RawValues<SynthFusionMode> {
  static constexpr std::array<std::string_view, 3> values{"Layer", "Imprint", "Ring fusion"};
};

struct SynthFusionSettings {
  // None: no sample is fused.
  std::optional<QUuid> assetID;
  QString name;
  SynthFusionMode mode = SynthFusionMode::layer;
  double blend = 0.5;
  std::int64_t root = 60;
  double tuning = 0;
  double start = 0;
  double end = 1;
  bool reverse = false;
  bool loop = false;
  bool keyTracking = true;
  double crossfade = 0.02;
  double attack = 0.005;
  double release = 0.15;

  friend bool operator==(const SynthFusionSettings&, const SynthFusionSettings&) = default;
};

enum class SynthChordKind {
  major, minor, diminished, augmented, sus2, sus4, fifth, sixth, minorSixth, seventh, majorSeventh, minorSeventh,
  ninth, custom
};

template <>
struct RawValues<SynthChordKind> {
  static constexpr std::array<std::string_view, 14> values{
      "Major", "Minor",      "Diminished", "Augmented", "Sus2",    "Sus4",    "Fifth",
      "Sixth", "Minor sixth", "Dominant 7", "Major 7",   "Minor 7", "Ninth",   "Custom"};
};

enum class SynthArpPattern { up, down, upDown, played, random, shuffle, chord };

template <>
struct RawValues<SynthArpPattern> {
  static constexpr std::array<std::string_view, 7> values{"Up",     "Down",        "Up / Down",     "Played order",
                                                          "Random", "Random once", "Repeated chord"};
};

// Chords and the arpeggiator act on live input only.
struct SynthNoteSettings {
  bool chordEnabled = false;
  bool arpEnabled = false;
  SynthChordKind chord = SynthChordKind::major;
  std::vector<std::int64_t> intervals{0, 4, 7};
  std::int64_t inversion = 0;
  std::int64_t spread = 0;
  double strum = 0;
  bool scaleAware = false;
  bool minorScale = false;
  std::int64_t root = 0;
  SynthArpPattern pattern = SynthArpPattern::up;
  double bpm = 120;
  double beats = 0.25;
  double gate = 0.75;
  double swing = 0;
  std::int64_t octaves = 1;
  bool latch = false;
  bool retrigger = true;
  double variation = 0;
  std::vector<double> steps{1, 1, 1, 1};

  friend bool operator==(const SynthNoteSettings&, const SynthNoteSettings&) = default;
};

// Envelope, filter and oscillator mix of a designed sound.
struct SynthSynthesisSettings {
  bool enabled = false;
  bool generic = false;
  double attack = 0.01;
  double decay = 0.6;
  double sustain = 0.6;
  double release = 0.4;
  double sourceBlend = 0.4;
  double fm = 0;
  double noise = 0;
  double detune = 0;
  double cutoff = 0.7;
  double resonance = 0.1;
  double filterEnvelope = 0;
  bool mono = false;
  bool legato = false;
  double glide = 0;

  friend bool operator==(const SynthSynthesisSettings&, const SynthSynthesisSettings&) = default;
};

enum class SynthRouteSource { lfo1, lfo2, envelope, velocity, pressure, wheel, key };

template <>
struct RawValues<SynthRouteSource> {
  static constexpr std::array<std::string_view, 7> values{"LFO 1",    "LFO 2",     "Envelope",    "Velocity",
                                                          "Pressure", "Mod wheel", "Key tracking"};
};

enum class SynthRouteTarget { cutoff, fm, blend, pitch, amplitude };

template <>
struct RawValues<SynthRouteTarget> {
  static constexpr std::array<std::string_view, 5> values{"Cutoff", "FM", "Sample blend", "Pitch", "Amplitude"};
};

// One entry of a design's modulation matrix.
struct SynthSoundRoute {
  QUuid id;
  SynthRouteSource source = SynthRouteSource::lfo1;
  SynthRouteTarget target = SynthRouteTarget::cutoff;
  double depth = 0;

  friend bool operator==(const SynthSoundRoute&, const SynthSoundRoute&) = default;
};

// A design's procedural oscillator source.
struct SynthProceduralSource {
  struct Articulation {
    double strike = 0;
    double strikeRatio = 1;
    double strikeDecay = 0.1;
    double body = 0;
    double drift = 0;
    friend bool operator==(const Articulation&, const Articulation&) = default;
  };
  struct Journey {
    double bloom = 0;
    double bloomTime = 1;
    double orbitRate = 0.1;
    double orbitDepth = 0;
    double ripple = 0;
    double rippleRate = 0.1;
    double width = 0;
    friend bool operator==(const Journey&, const Journey&) = default;
  };
  enum class Structure {
    spectrum, frequencyModulation, ring, phaseWarp, analog, modal, formant, spectralMorph, spectralCloud,
    harmonicCascade, resonantSwarm
  };
  struct Partial {
    double ratio = 1;
    double amplitude = 0;
    double decay = 0;
    double phase = 0;
    friend bool operator==(const Partial&, const Partial&) = default;
  };

  std::optional<Articulation> articulation;
  std::optional<Journey> journey;
  Structure structure = Structure::spectrum;
  std::vector<Partial> partials;
  double modulatorRatio = 1;
  double depth = 0;
  double evolution = 1;

  friend bool operator==(const SynthProceduralSource&, const SynthProceduralSource&) = default;
};

template <>
struct RawValues<SynthProceduralSource::Structure> {
  static constexpr std::array<std::string_view, 11> values{
      "spectrum", "frequencyModulation", "ring",          "phaseWarp",      "analog",        "modal",
      "formant",  "spectralMorph",       "spectralCloud", "harmonicCascade", "resonantSwarm"};
};

// A designed sound: source, synthesis, sample layer, note settings, effect
// chain, modulation matrix and two LFOs. Equality covers all of it.
struct SynthSoundDesign {
  std::int64_t version = 1;
  std::uint64_t seed = 1;
  std::optional<SynthProceduralSource> source;
  SynthSynthesisSettings synthesis;
  SynthFusionSettings sample;
  SynthNoteSettings performance;
  std::vector<SynthPedalSettings> effects;
  std::vector<SynthSoundRoute> routes;
  SynthEffectModulation lfo1{SynthModulationShape::sine, 0.3, 1.0, std::nullopt};
  SynthEffectModulation lfo2{SynthModulationShape::triangle, 0.15, 1.0, std::nullopt};

  friend bool operator==(const SynthSoundDesign&, const SynthSoundDesign&) = default;
};

struct SynthParameters {
  SynthInstrument instrument{};
  double tuningCents = 0;
  double brightness = 0;
  double texture = 0;
  double motion = 0;
  double space = 0;
  double masterGain = 0;
  // None: the instrument plays its built-in sound.
  std::optional<SynthSoundDesign> design;

  friend bool operator==(const SynthParameters&, const SynthParameters&) = default;
};

struct SynthFactoryPreset {
  QString id;
  QString name;
  QString category;
  SynthParameters sound;
};

// The same instrument, designed sound and five levels; the tuning is not
// compared.
inline bool matches(const SynthFactoryPreset& preset, const SynthParameters& parameters) {
  const SynthParameters& sound = preset.sound;
  return sound.instrument == parameters.instrument && sound.design == parameters.design &&
         sound.brightness == parameters.brightness && sound.texture == parameters.texture &&
         sound.motion == parameters.motion && sound.space == parameters.space &&
         sound.masterGain == parameters.masterGain;
}

enum class SynthDrumStyle { classic, sub, punch, breaks, lofi, industrial, organic, glitch };

template <>
struct RawValues<SynthDrumStyle> {
  static constexpr std::array<std::string_view, 8> values{"classic", "sub",        "punch",   "breaks",
                                                          "lofi",    "industrial", "organic", "glitch"};
};

enum class SynthQuantizeGrid { quarter, eighth, sixteenth, thirtySecond, triplet };

// A studio track's quantization (the studio's SynthQuantization.h holds the
// grids' arithmetic).
struct SynthQuantization {
  bool enabled = false;
  SynthQuantizeGrid grid = SynthQuantizeGrid::sixteenth;
  // 0 leaves a note where it was played, 1 snaps it; clamped when used.
  double strength = 1.0;

  // Never negative; a disabled setting gives the beat bit for bit.
  double apply(double beat) const;

  friend bool operator==(const SynthQuantization&, const SynthQuantization&) = default;
};

struct SynthTrackInfo {
  // Zero-based track index.
  int id = 0;
  // Loop audio or notes, and not queued for a take.
  bool hasAudio = false;
  // Recording, or still holding notes or a sustain pedal of its take.
  bool isRecording = false;
  bool isQueued = false;
  bool muted = false;
  bool solo = false;
  double gain = 1;
  std::vector<SynthPedalSettings> pedals;
  // A SynthInstrument's raw value, "drumKit" or "micSample".
  QString instrumentID = QStringLiteral("aetherGlass");
  double drumVariation = 0.35;
  SynthDrumStyle drumStyle = SynthDrumStyle::classic;
  std::uint32_t drumKitSeed = 0;
  std::int64_t micFrames = 0;
  std::int64_t noteCount = 0;
  SynthQuantization quantization;
  std::int64_t automationCount = 0;
  friend bool operator==(const SynthTrackInfo&, const SynthTrackInfo&) = default;
};

struct SynthStudioStatus {
  std::vector<SynthTrackInfo> tracks;
  bool playing = false;
  // 0...1 through the loop, or through the song in song mode.
  double position = 0;
  int bpm = 0;
  int bars = 0;
  std::int64_t memoryBytes = 0;
  bool songMode = false;
  double beat = 0;
  double lengthBeats = 0;
  bool metronome = false;
  std::optional<QString> message;

  // A fresh studio, shown until the engine first reports.
  static SynthStudioStatus initial() {
    SynthStudioStatus status;
    for (int index = 0; index < 4; ++index) {
      SynthTrackInfo track;
      track.id = index;
      status.tracks.push_back(std::move(track));
    }
    status.bpm = 120;
    status.bars = 4;
    status.songMode = true;
    status.lengthBeats = 16;
    return status;
  }
  friend bool operator==(const SynthStudioStatus&, const SynthStudioStatus&) = default;
};

// The assistant's note-level score: beats are quarter notes from beat 0,
// tempos quarter-note beats per minute. Nothing is checked on assignment;
// the score room validates and renders it.
struct AISynthScoreNote {
  double beat = 0;
  double duration = 0;
  std::int64_t pitch = 0;
  std::uint8_t velocity = 0;
  std::uint8_t channel = 0;
  std::optional<SynthInstrument> instrument;
  friend bool operator==(const AISynthScoreNote&, const AISynthScoreNote&) = default;
};

struct AISynthScoreTempo {
  double beat = 0;
  double bpm = 0;
  friend bool operator==(const AISynthScoreTempo&, const AISynthScoreTempo&) = default;
};

// Sustain: 64 and above holds the channel's pedal down.
struct AISynthScorePedal {
  double beat = 0;
  std::uint8_t channel = 0;
  std::uint8_t value = 0;
  friend bool operator==(const AISynthScorePedal&, const AISynthScorePedal&) = default;
};

struct AISynthScore {
  using Note = AISynthScoreNote;
  using Tempo = AISynthScoreTempo;
  using Pedal = AISynthScorePedal;

  QUuid id = QUuid::createUuid();
  QString title = QStringLiteral("Untitled score");
  QString key = QStringLiteral("unspecified");
  QString meter = QStringLiteral("4/4");
  double bpm = 120;
  double lengthBeats = 0;
  // A note's index is its identity: edits address it, a performance numbers
  // its voice by index + 1.
  std::vector<Note> notes;
  std::vector<Tempo> tempos;
  std::vector<Pedal> pedals;
  QStringList warnings;
  std::optional<QUuid> parentLibraryID;
  std::optional<SynthParameters> sound;
  friend bool operator==(const AISynthScore&, const AISynthScore&) = default;
};

// What the service publishes besides its sound (`parameters()`).
struct SynthesizerStatus {
  bool isActive = false;
  SynthGeneratedVisualizer generatedVisualizer = SynthGeneratedVisualizer::terrain;
  SynthAbstractExpression abstractExpression = SynthAbstractExpression::soundDriven;
  SynthStudioStatus studioStatus;
  bool imprintEnabled = false;
  // The score the assistant is composing, and the last performance that
  // completed in this process.
  std::optional<AISynthScore> aiScore;
  std::optional<AISynthScore> lastPerformedScore;
  // A performance of an AI score runs.
  bool isPerformingScore = false;
};

}  // namespace Orvanta
