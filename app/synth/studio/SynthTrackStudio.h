#pragma once
// The four-track studio: tracks with their sounds, effects, loop audio and
// recorded notes and controllers; the transport (play, stop, seek, loop or
// song mode, the metronome); live MIDI takes; and the per-frame scheduling
// and mix the renderer drives.
//
// Owner: the synthesizer renderer, one studio. Thread: the one that owns it
// (the render thread while it renders, or an offline render); nothing
// locks it. Work on the render thread never allocates or frees: a take's
// storage is made beforehand (prepareTake()) and what a stop drops inside
// a callback waits in retired slots for the owner to free elsewhere.
// Failures: limits stop the transport and leave a message.
#include <QString>

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "app/platform/audio/SynthMIDIMessage.h"
#include "app/interfaces/synth/SynthesizerControlling.h"
#include "app/interfaces/synth/SynthesizerStatus.h"
#include "app/synth/dsp/SynthDrumKit.h"
#include "app/synth/dsp/SynthPedalDSP.h"
#include "app/synth/sound-design/SynthDesignRuntime.h"
#include "app/synth/studio/SynthMicTexture.h"
#include "app/synth/studio/SynthNoteStorage.h"
#include "app/synth/studio/SynthQuantization.h"

namespace Orvanta {

// Controllers 0...127; 128 the pitch bend (signed value), 129 the channel
// pressure.
struct SynthMIDIControllerEvent {
  double beat = 0;
  std::uint8_t channel = 0;
  std::uint8_t controller = 0;
  std::int64_t value = 0;
  friend bool operator==(const SynthMIDIControllerEvent&, const SynthMIDIControllerEvent&) = default;
};

// The whole settings of one effect at a beat; the effect is found by id.
struct SynthEffectAutomation {
  double beat = 0;
  SynthPedalSettings settings;
  friend bool operator==(const SynthEffectAutomation&, const SynthEffectAutomation&) = default;
};

struct SynthPendingNote {
  std::int64_t key = 0;
  std::size_t index = 0;
  std::int64_t absoluteStart = 0;
};

enum class SynthStudioMessage { none, storageFull, controllerLimit, automationLimit, noteGeneratorFull };
QString synthStudioMessageText(SynthStudioMessage message);

// The default sound of a new track.
SynthParameters synthStudioTrackSound();

class SynthStudioTrack {
 public:
  static constexpr std::size_t maximumHeldNotes = 128;
  static constexpr std::size_t maximumControllerEvents = 100'000;
  static constexpr std::size_t maximumAutomationPoints = 16'384;

  std::shared_ptr<SynthLoopAudio> audio;
  std::int64_t recordedFrames = 0;
  bool recording = false;
  bool queued = false;
  bool muted = false;
  bool solo = false;
  double gain = 1.0;
  double smoothedGain = 1.0;
  std::vector<SynthPedalDSP> pedals;
  SynthParameters sound = synthStudioTrackSound();
  // The runtime of the sound's design, which the track's notes play (the
  // selected track's play the renderer's live sound while it has one).
  std::unique_ptr<SynthDesignRuntime> designRuntime;
  QString instrumentID = QStringLiteral("aetherGlass");
  // Played by the keys while instrumentID is "micSample".
  std::shared_ptr<const SynthMicTexture> micTexture;
  double drumVariation = 0.35;
  SynthDrumStyle drumStyle = SynthDrumStyle::classic;
  std::uint32_t drumKitSeed = 0;
  std::shared_ptr<SynthNoteStorage> notes;
  std::array<SynthPendingNote, maximumHeldNotes> pending{};
  std::size_t pendingCount = 0;
  // One bit per channel whose sustain pedal is down while recording.
  std::uint16_t pedalDown = 0;
  std::vector<SynthMIDIControllerEvent> controllers;
  std::vector<SynthMIDIControllerEvent> controllerPlayback;
  std::vector<SynthEffectAutomation> automation;
  SynthQuantization quantization;
  std::size_t noteCursor = 0;
  std::size_t controllerCursor = 0;
  std::size_t automationCursor = 0;
  std::optional<SynthPedalDSP> spaceEffect;
  std::int64_t recordStart = 0;
  double contentEndBeat = 0;
  std::uint64_t revision = 0;

  bool hasNotes() const { return notes && notes->count() > 0; }
  // Missing delay lines and the echo of the sound's space. Allocates: the
  // owner calls it before the render thread needs them.
  void prepareEffects();
  // The echo's settings for the sound's space, kept on an echo the track
  // has so its line rings on. No allocation: the render thread calls it.
  void followSpace();
  // The runtime of the sound's design (none without one, or when its
  // sample cannot be read). Allocates and may read the sample store: the
  // owner's work, off the render thread.
  void prepareRuntime();
};

// What a take needs, made off the render thread. After
// startMIDIRecording() it holds what the track let go of (or, refused,
// what it was given), for the maker to free.
struct SynthStudioTake {
  std::shared_ptr<SynthNoteStorage> notes;
  std::vector<SynthMIDIControllerEvent> controllers;
  std::vector<SynthMIDIControllerEvent> controllerPlayback;
  std::vector<SynthEffectAutomation> automation;
};

// What the studio starts as it plays back; the renderer plays it with the
// track's sound.
class SynthStudioPlayer {
 public:
  virtual ~SynthStudioPlayer() = default;
  virtual void startNote(int track, const SynthTrackNote& note) = 0;
  virtual void controller(int track, std::uint8_t channel, std::uint8_t controller, std::int64_t value) = 0;
};

class SynthTrackStudio {
 public:
  static constexpr int trackCount = 4;
  static constexpr double sampleRate = 48'000;
  static constexpr double minimumDuration = 0.0010416666666666667;
  static constexpr int minimumBpm = 60;
  static constexpr int maximumBpm = 180;

  SynthTrackStudio();

  std::array<SynthStudioTrack, trackCount> tracks;
  int selected = 0;
  bool playing = false;
  bool completedNaturally = false;
  std::int64_t position = 0;
  std::int64_t bpm = 120;
  std::int64_t bars = 4;
  bool metronome = false;
  bool midiEnabled = false;
  bool songMode = true;
  std::int64_t elapsedFrames = 0;
  SynthStudioMessage message = SynthStudioMessage::none;
  double eventEndBeat = std::numeric_limits<double>::infinity();

  // Tempo into 60...180 and bars to 1, 2, 4 or 8 (the nearest not above,
  // else 1), the values a session file may hold.
  static std::int64_t clampedBpm(double bpm);
  static std::int64_t clampedBars(std::int64_t bars);

  double lengthBeats() const;
  std::int64_t loopFrames() const;
  double beatOf(std::int64_t frames) const { return static_cast<double>(frames) / sampleRate * bpm / 60.0; }
  bool hasContent() const;
  bool needsProcessing() const;

  // In a callback (`inCallback`) playback takes the effects' lines the
  // tracks hold and makes none: the owner makes them beforehand.
  void togglePlayback(bool inCallback = false);
  // The owner's stop: frees what it drops and trims the note pages.
  void stop();
  // Inside a render callback: what a stop drops waits in the retired
  // slots, and no page is trimmed.
  void stopInCallback();
  void seek(double beat);
  void clearTrack(int index);
  // In a callback: the track swaps places with `empty` (a new track made
  // by the owner), which takes the old one away to be freed.
  void clearTrackInCallback(int index, SynthStudioTrack& empty);
  // Stops, then takes the other studio's tracks, tempo, bars, mode and MIDI
  // switch; what this studio held goes to the other. In a callback the
  // stop frees nothing (stopInCallback()).
  void adopt(SynthTrackStudio& other, bool inCallback = false);
  void resetCursors();
  // The playback list of each track's controllers, in beat order, and
  // outside a callback the missing effect lines of the tracks that sound.
  void prepareForPlayback(bool inCallback = false);

  // A store of two pages and room for the controller limit.
  static SynthStudioTake prepareTake();
  bool startMIDIRecording(int track, SynthStudioTake& take, bool inCallback = false);
  // seed: the seed of the voice the renderer started for the note; voice:
  // the identifier of a source that holds its notes by voice
  // (keyedByNote false).
  void handleMIDIMessage(const SynthMIDIMessage& message, std::uint32_t seed, std::int64_t voice, bool keyedByNote);
  void recordController(SynthStudioTrack& track, std::uint8_t channel, std::uint8_t controller, std::int64_t value);

  void scheduleEvents(SynthStudioPlayer& player);
  std::pair<double, double> renderFrame(double liveLeft, double liveRight,
                                        const std::array<std::pair<double, double>, trackCount>& voices);

  // What stopInCallback() dropped, for the owner to free.
  std::vector<std::shared_ptr<SynthNoteStorage>> takeRetiredNotes();
  std::vector<std::shared_ptr<SynthLoopAudio>> takeRetiredAudio();
  // The same into lists the owner reserved: moves only what fits, never
  // allocates (the render thread's way).
  void moveRetired(std::vector<std::shared_ptr<SynthNoteStorage>>& notes,
                   std::vector<std::shared_ptr<SynthLoopAudio>>& audio);

 private:
  void stop(bool inCallback);
  void closePendingNote(const SynthPendingNote& pending, SynthStudioTrack& track);
  void endTake(SynthStudioTrack& track);
  static std::int64_t noteKey(std::uint8_t channel, std::uint8_t note, std::int64_t voice, bool keyedByNote);

  static constexpr std::size_t retiredSlots = 16;
  std::array<std::shared_ptr<SynthNoteStorage>, retiredSlots> retiredNotes_;
  std::array<std::shared_ptr<SynthLoopAudio>, retiredSlots> retiredAudio_;
};

}  // namespace Orvanta
