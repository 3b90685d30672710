#pragma once
// The synthesizer service's published state as the application reads it:
// the sound (instrument, tuning, the five parameters, the designed sound),
// the procedural visualizer, the multi-track studio, the assistant's score
// and the last completed performance; and the factory presets with the rule
// that recognises one. Plain values; any thread.
//
// SynthesizerControlling gives them; SynthInstrument is defined there.
#include <QString>
#include <QUuid>

#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "app/platform/RawValueEnum.h"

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

// How a sample joins the designed sound.
enum class SynthFusionMode { layer, imprint, ring };

struct SynthFusionSettings {
  // None: no sample is fused.
  std::optional<QUuid> assetID;
  SynthFusionMode mode = SynthFusionMode::layer;

  friend bool operator==(const SynthFusionSettings&, const SynthFusionSettings&) = default;
};

// Chords and the arpeggiator act on live input only.
struct SynthNoteSettings {
  bool chordEnabled = false;
  bool arpEnabled = false;

  friend bool operator==(const SynthNoteSettings&, const SynthNoteSettings&) = default;
};

// A designed sound; the sound designer adds the rest of its patch here, and
// equality covers all of it.
struct SynthSoundDesign {
  int version = 0;
  SynthFusionSettings sample;
  SynthNoteSettings performance;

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

struct SynthPedalSettings {
  SynthPedalKind kind = SynthPedalKind::analogDelay;
  bool bypassed = false;
};

struct SynthTrackInfo {
  // Zero-based track index.
  int id = 0;
  bool hasAudio = false;
  bool isRecording = false;
  bool isQueued = false;
  std::vector<SynthPedalSettings> pedals;
};

struct SynthStudioStatus {
  std::vector<SynthTrackInfo> tracks;
  bool playing = false;
  int bpm = 0;
  int bars = 0;
};

struct AISynthScoreNote {
  double beat = 0;
  double duration = 0;
  int note = 0;
  int velocity = 0;
};

struct AISynthScore {
  QUuid id;
  QString title;
  std::vector<AISynthScoreNote> notes;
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
