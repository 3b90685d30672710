#pragma once
// The renderer's plain records: the voice controls of a sound, one sounding
// note (SynthVoice) with its envelope stage, the meter frame the render loop
// leaves behind, and the instruments' envelope tables.
//
// Values; copied freely. A voice refers to its design runtime without
// owning it (the renderer owns every runtime it plays).
#include <array>
#include <cstdint>
#include <limits>
#include <optional>

#include "app/interfaces/synth/SynthesizerControlling.h"
#include "app/synth/dsp/SynthDrumKit.h"
#include "app/synth/dsp/SynthFilterCoefficients.h"

namespace Orvanta {

class SynthDesignRuntime;
class SynthMicTexture;

struct SynthVoiceControls {
  double tuningCents = 0;
  double brightness = 0.62;
  double texture = 0.48;
  double motion = 0.38;
  double space = 0.58;
  double masterGain = 0.72;

  static SynthVoiceControls from(const SynthParameters& parameters) {
    return {parameters.tuningCents, parameters.brightness, parameters.texture,
            parameters.motion,      parameters.space,      parameters.masterGain};
  }
};

// What a value made without arguments holds: aetherGlass, 0 cents, 0.62,
// 0.48, 0.38, 0.58, 0.72, no design (the renderer's and a track's start).
SynthParameters defaultSynthParameters();

enum class SynthEnvelopeStage { attack, decay, sustain, release, finished };

struct SynthInstrumentEnvelope {
  double attackSeconds;
  double decaySeconds;
  double sustainLevel;
  double releaseSeconds;
};

const SynthInstrumentEnvelope& envelopeOf(SynthInstrument instrument);

struct SynthNoteVisualEvent {
  std::uint64_t id = 0;
  int note = 0;
  double velocity = 0;
  friend bool operator==(const SynthNoteVisualEvent&, const SynthNoteVisualEvent&) = default;
};

// A sine whose phase moves on by the same turn every sample, rotated from
// the last one and taken afresh every 256 samples or when its turn changes;
// and a decay e^(-rate t) kept the same way.
// `next` is the sample that may be rotated to (0 before the first, as
// samples count from 1) and `refresh` the one taken afresh again.
struct SynthRunningSine {
  double sine = 0;
  double cosine = 1;
  double turn = 0;
  double turnSine = 0;
  double turnCosine = 1;
  std::uint64_t next = 0;
  std::uint64_t refresh = 0;
};

struct SynthRunningDecay {
  double value = 1;
  double step = 1;
  double rate = 0;
  std::uint64_t next = 0;
  std::uint64_t refresh = 0;
};

struct SynthVoice {
  static constexpr std::size_t imprintCapacity = 24;
  static constexpr std::size_t runningSineCount = 8;
  static constexpr std::size_t runningDecayCount = 7;

  int note = 0;
  std::uint8_t channel = 0;
  double velocity = 0;
  std::uint64_t age = 0;
  double phaseA = 0;
  double phaseB = 0;
  double phaseC = 0;
  double phaseStep = 0;
  double lfoPhase = 0;
  double lfoValue = 0;
  double envelope = 0;
  SynthEnvelopeStage stage = SynthEnvelopeStage::attack;
  double filterA = 0;
  double filterB = 0;
  double releaseRate = 0.0001;
  bool isSustained = false;
  std::uint64_t elapsedSamples = 0;
  // A design has at most six partials; an articulated one reads eight.
  static constexpr std::size_t sourcePartialCapacity = 8;
  // Partial weights, held between control samples at single precision.
  std::array<double, sourcePartialCapacity> sourceWeights{};
  std::array<float, 4> sourceMotion{};
  SynthInstrument instrument = SynthInstrument::aetherGlass;
  double cycles = 0;
  double cyclesB = 0;
  double cyclesC = 0;
  std::optional<std::uint64_t> scoreVoiceID;
  // Fixed capacity: a note-on copies its row of the imprint table.
  std::array<double, imprintCapacity> imprintHarmonics{};
  std::uint8_t imprintCount = 0;
  // A track's microphone texture (held by the track) and the place in it.
  const SynthMicTexture* texture = nullptr;
  double texturePosition = 0;
  std::optional<int> trackID;
  bool isStudioPlayback = false;
  std::int64_t gateFrames = -1;
  std::optional<SynthDrumVoice> drum;
  double samplePosition = 0;
  double velocityGain = 0;
  double fusionPosition = 0;
  double fusionEnvelope = 0;
  double fusionStep = 1;
  double smoothedBlend = 0;
  double smoothedCutoff = 0.7;
  double stereoOffset = 0;
  SynthDesignRuntime* designRuntime = nullptr;
  // The runtime is its track's own (a studio note of a track not
  // selected), not the live sound's.
  bool tracksRuntime = false;
  std::optional<std::uint64_t> generatedID;
  SynthBiquadState designFilter;
  SynthFilterCoefficients designCoefficients;
  double glideStep = 0;
  // Envelope steps per sample, worked out at note-on and each block.
  double attackStep = 0;
  double decayStep = 0;
  double sustainLevel = 0;
  // A concert piano's extra decay: higher notes die faster.
  double pianoDecayRate = 0;
  // sin and cos of the voice's place in the stereo field, from its note.
  double panSine = 0;
  double panCosine = 1;
  // The instrument recipe's partials and decays, and the voice's LFO.
  std::array<SynthRunningSine, runningSineCount> partials{};
  std::array<SynthRunningDecay, runningDecayCount> decays{};
  SynthRunningSine lfoOscillator;
  // The recipe's power of the envelope, kept while the envelope holds.
  double envelopePowerBase = std::numeric_limits<double>::quiet_NaN();
  double envelopePower = 0;

  bool isLive() const { return !scoreVoiceID && !generatedID && !isStudioPlayback; }
};

}  // namespace Orvanta
