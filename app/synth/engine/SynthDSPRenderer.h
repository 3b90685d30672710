#pragma once
// The synthesizer's sound generator: every sounding note, the controller
// state per channel key, the stereo delay, the meter and a running
// performance, rendered block by block by process().
//
// Owner: one thread drives it at a time: the render thread inside the
// audio engine (which feeds it commands from its queues), or a test or an
// offline mixdown directly. It never locks. Objects it plays (sounds with
// their design runtimes, performances, imprint tables, delay lines) are
// made elsewhere and installed whole; what it replaces or finishes with is
// set aside in retired() for its owner to free off the render thread, so it
// neither allocates nor frees while it plays.
// Failures: none; out-of-range input is dropped, the voice limits steal.
#include <QUuid>
#include <algorithm>
#include <atomic>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "app/platform/audio/SynthMIDIMessage.h"
#include "app/synth/dsp/SynthImprint.h"
#include "app/synth/dsp/SynthPedalDSP.h"
#include "app/synth/engine/SynthMicInputState.h"
#include "app/synth/engine/SynthNoteGenerator.h"
#include "app/interfaces/synth/SynthPerformance.h"
#include "app/synth/engine/SynthVoice.h"
#include "app/synth/sound-design/SynthDesignRuntime.h"
#include "app/synth/studio/SynthTrackStudio.h"

namespace Orvanta {

// Anything handed to the renderer whole and handed back to be freed.
struct SynthRenderObject {
  virtual ~SynthRenderObject() = default;
};

// The ids and kinds of an effect chain, in order.
using SynthPedalChain = std::vector<std::pair<QUuid, SynthPedalKind>>;
// By position in `next`: the pedal of `running` it continues, the first
// with the same id and kind that no earlier position took; none for a new
// effect. So one effect added, removed or changed leaves the others' tails.
std::vector<std::optional<std::size_t>> synthPedalSources(const SynthPedalChain& running, const SynthPedalChain& next);
SynthPedalChain synthPedalChain(const std::vector<SynthPedalSettings>& effects);

// A sound made on the main thread: its parameters and, for a design whose
// runtime is not the one already playing, the new runtime (none keeps it).
struct SynthSoundInstall final : SynthRenderObject {
  SynthParameters parameters = defaultSynthParameters();
  std::unique_ptr<SynthDesignRuntime> runtime;
  bool keepsRuntime = false;
  // The design's effect chain, made on the main thread: a new effect with
  // its delay line, one that `effectSources` names without, as the running
  // pedal it names takes its place and the settings, so its tail and knobs
  // glide on.
  std::vector<SynthPedalDSP> effects;
  std::vector<std::optional<std::size_t>> effectSources;
  // Chords and the arpeggiator on live input, made on the main thread;
  // with `keepsNoteGenerator` the running one stays.
  std::unique_ptr<SynthNoteGenerator> noteGenerator;
  bool keepsNoteGenerator = false;
  // By effect index: a line for a continued effect that may have given its
  // own up while bypassed; taken only by one without.
  std::vector<std::vector<float>> spareDelays;
};

// Carries the delay lines of idle effects (the instrument's bypassed ones,
// the studio tracks' and their echoes) back to be freed; made on the main
// thread with room for every line it may take. When freed, on the main
// thread, it tells its owner which tracks gave anything up.
struct SynthEffectMemory final : SynthRenderObject {
  std::vector<std::vector<float>> lines;
  std::array<std::vector<std::vector<float>>, SynthTrackStudio::trackCount> trackLines;
  std::array<std::optional<SynthPedalDSP>, SynthTrackStudio::trackCount> spaceEffects;
  std::function<void(const SynthEffectMemory&)> freed;

  ~SynthEffectMemory() override {
    if (freed) freed(*this);
  }
  // Whether the track gave up a line or its echo.
  bool took(std::size_t track) const { return !trackLines[track].empty() || spaceEffects[track].has_value(); }
};

struct SynthPerformanceInstall final : SynthRenderObject {
  SynthPerformance performance;
  QUuid id;
};

// The 128 x 24 weights every new melodic voice takes its harmonics from;
// an empty table removes the imprint.
struct SynthImprintInstall final : SynthRenderObject {
  std::vector<double> table;
  double mix = 0;

  // The table of an imprint (none, or no bands: an empty table) with the
  // formant clamped to -24...24 (not a number: -24); the mix as given.
  static std::unique_ptr<SynthImprintInstall> make(const std::optional<SynthImprint>& imprint, double mix,
                                                   double formant);
};

// The microphone's input state the render thread monitors; none removes it.
struct SynthMicInstall final : SynthRenderObject {
  std::shared_ptr<SynthMicInputState> state;
};

struct SynthDelayLines final : SynthRenderObject {
  static constexpr std::size_t length = 48'000;
  std::vector<float> left = std::vector<float>(length);
  std::vector<float> right = std::vector<float>(length);
};

// A change of the renderer's studio, made on the main thread and applied on
// the render thread, which swaps what it replaces into the edit: the edit
// comes back with the old lists, sounds and tracks for the main thread to
// free. Everything a change needs (effects with their delay lines, a
// take's pages, a new track) is made beforehand.
struct SynthStudioEdit final : SynthRenderObject {
  enum class Kind {
    enableInput,
    select,
    trackSound,
    trackMix,
    trackDrums,
    clearTrack,
    togglePlayback,
    stop,
    seek,
    tempo,
    songMode,
    metronome,
    record,
    adopt,
    collect,
    snapshot,
    growNotes,
    trimNotes,
    trackNotes,
    trackQuantization,
    trackTexture,
    automate,
    switchOff,
    switchOn
  };
  Kind kind = Kind::collect;
  int track = 0;
  // trackSound, enableInput: the sound, its instrument id, the effects of
  // its design and the echo of its space (made by prepare()).
  SynthParameters sound = defaultSynthParameters();
  QString instrumentID;
  std::vector<SynthPedalDSP> pedals;
  std::optional<SynthPedalDSP> spaceEffect;
  // By position in `pedals`: the track's running pedal that continues there
  // (made without a line here), as for the instrument's effects.
  std::vector<std::optional<std::size_t>> pedalSources;
  // The runtime of the sound's design; with keepsRuntime the track keeps
  // the one it has (made for an equal design).
  std::unique_ptr<SynthDesignRuntime> runtime;
  bool keepsRuntime = false;
  // A sound without a design: the track keeps its effects and their
  // automation (`pedals` stays empty).
  bool keepsPedals = false;
  // trackMix.
  double gain = 1;
  bool muted = false;
  bool solo = false;
  // trackDrums.
  double drumVariation = 0.35;
  SynthDrumStyle drumStyle = SynthDrumStyle::classic;
  std::uint32_t drumKitSeed = 0;
  // seek: the beat; tempo: bpm and bars.
  double beat = 0;
  std::int64_t bpm = 120;
  std::int64_t bars = 4;
  bool flag = false;
  // record.
  SynthStudioTake take;
  bool accepted = false;
  // clearTrack: the empty track swapped in (and the old one out).
  std::unique_ptr<SynthStudioTrack> emptyTrack;
  // adopt: the studio taken in (it leaves with the old tracks).
  std::unique_ptr<SynthTrackStudio> studio;
  // growNotes: pages for a recording track's store; those it did not take
  // come back. trimNotes: reserved room for the pages a stopped track's
  // store no longer uses, which come back in it (taken only while nothing
  // else holds the store: a reader may be walking its pages).
  std::vector<std::unique_ptr<SynthNoteStorage::Page>> pages;
  // trackNotes: the store a stopped track takes whole, and its content end;
  // the one it held comes back. trackQuantization: the setting.
  std::shared_ptr<SynthNoteStorage> notes;
  double contentEnd = 0;
  SynthQuantization quantization;
  // trackTexture: the texture the track's keys play (none removes it); the
  // one it held comes back.
  std::shared_ptr<const SynthMicTexture> texture;
  // automate: an effect's new settings, a point at the playhead while the
  // track records (past the limit the take stops).
  SynthPedalSettings automated;
  // collect: what the studio let go of in callbacks.
  std::vector<std::shared_ptr<SynthNoteStorage>> retiredNotes;
  std::vector<std::shared_ptr<SynthLoopAudio>> retiredAudio;
  // snapshot: filled on the render thread, read by the main thread once
  // `answered` is set.
  struct SnapshotAnswer {
    // The tracks' storages by reference and the values only the studio
    // knows. With `copiesLists` the render thread copies the tracks'
    // controller and automation lists into the lists below, which the
    // asker reserved (it never allocates): a list that does not fit is left
    // empty and `listsFit` cleared.
    std::array<std::shared_ptr<SynthNoteStorage>, SynthTrackStudio::trackCount> notes;
    std::array<std::shared_ptr<SynthLoopAudio>, SynthTrackStudio::trackCount> audio;
    bool copiesLists = false;
    bool listsFit = true;
    std::array<std::vector<SynthMIDIControllerEvent>, SynthTrackStudio::trackCount> controllers;
    std::array<std::vector<SynthEffectAutomation>, SynthTrackStudio::trackCount> automation;
    std::array<double, SynthTrackStudio::trackCount> contentEnd{};
    // A take writes into the track's store: nothing else may read it.
    std::array<bool, SynthTrackStudio::trackCount> writing{};
    std::int64_t bpm = 120;
    std::int64_t bars = 4;
    bool songMode = false;
    bool midiEnabled = false;
    std::atomic<bool> answered{false};
  };
  std::shared_ptr<SnapshotAnswer> answer;
  // switchOff: the tracks' runtimes, their effects' delay lines (into the
  // room make() reserves) and their space echoes come back here, and the
  // studio stops. switchOn, per track: the runtime it takes (none drops its
  // own; with keepsRuntimes the one it holds stays), a line by effect index
  // for an effect without one, and an echo for a track without one.
  std::array<std::unique_ptr<SynthDesignRuntime>, SynthTrackStudio::trackCount> runtimes;
  std::array<bool, SynthTrackStudio::trackCount> keepsRuntimes{};
  std::array<std::vector<std::vector<float>>, SynthTrackStudio::trackCount> delayLines;
  std::array<std::optional<SynthPedalDSP>, SynthTrackStudio::trackCount> spaceEffects;

  static std::unique_ptr<SynthStudioEdit> make(Kind kind, int track = 0);
  // Sets the sound and makes its design's effects (without delay lines
  // where `sources` names a running pedal, which keeps its own) and space
  // echo. Without `playing` (the synthesizer is off) it makes no runtime,
  // no delay lines and no echo, and the track lets go of its own.
  void prepareSound(const SynthParameters& parameters, const QString& instrument,
                    std::vector<std::optional<std::size_t>> sources = {}, bool keepsRuntime = false,
                    bool playing = true);
  // For switchOn: what `track`, playing `sound` through `effects` (by
  // default its design's), needs to sound again. Allocates and may read
  // the sample store.
  void prepareSwitchOn(int track, const SynthParameters& sound, bool keepsRuntime,
                       const std::vector<SynthPedalSettings>* effects = nullptr);
};

// The studio's state as the last block left it, in fixed capacity.
struct SynthStudioReadout {
  struct Track {
    bool recording = false;
    bool queued = false;
    bool hasAudio = false;
    bool muted = false;
    bool solo = false;
    double gain = 1;
    std::size_t noteCount = 0;
    std::size_t noteCapacity = 0;
    double contentEndBeat = 0;
    std::uint64_t revision = 0;
    // Notes still held or a sustain pedal down from its take.
    bool holding = false;
    std::size_t controllerCount = 0;
    std::size_t automationCount = 0;
    // What its recorded material and effects hold.
    std::int64_t memoryBytes = 0;
    // What the idle trim may take: the lines of its effects (on the
    // selected track only of bypassed ones) and, off the selected track,
    // its echo.
    std::size_t idleLines = 0;
    bool idleEcho = false;
  };
  std::array<Track, SynthTrackStudio::trackCount> tracks{};
  bool playing = false;
  bool midiEnabled = false;
  bool songMode = true;
  bool metronome = false;
  std::int64_t position = 0;
  double beat = 0;
  double lengthBeats = 16;
  std::int64_t bpm = 120;
  std::int64_t bars = 4;
  int selected = 0;
  SynthStudioMessage message = SynthStudioMessage::none;
};

// The live readouts of one effect chain, in chain order; units past the
// capacity are not read out.
struct SynthChainReadout {
  static constexpr std::size_t capacity = 4;
  struct Unit {
    SynthEffectReadout readout;
    // As the unit plays them: a track's automation moves them.
    SynthPedalSettings settings;
  };
  std::array<Unit, capacity> units{};
  std::size_t count = 0;

  void read(std::span<const SynthPedalDSP> chain);
};

// The last block's meter and note state, in fixed capacity.
struct SynthRendererReadout {
  double energy = 0;
  double bass = 0;
  double mid = 0;
  double high = 0;
  double transient = 0;
  std::array<int, 128> activeNotes{};
  std::size_t activeNoteCount = 0;
  std::array<SynthNoteVisualEvent, 32> noteEvents{};
  std::size_t noteEventCount = 0;
  std::size_t voiceCount = 0;
  bool acceptsInput = false;
  QUuid performanceID;
  QUuid completedPerformanceID;
  // Main-queue commands run before this readout was published.
  std::uint64_t commandsRun = 0;
  // The last performance the renderer turned down (not taking input, or
  // already playing one).
  QUuid refusedPerformanceID;
  // The loudest sample the last performance put out, kept after it ends
  // (0: it was silent).
  double performancePeak = 0;
  // The chord and arpeggio generator ran out of room and stays silent
  // until a reset (Stop All Notes).
  bool noteGeneratorFull = false;
  SynthStudioReadout studio;
  // The instrument's chain and each studio track's.
  SynthChainReadout instrumentEffects;
  std::array<SynthChainReadout, SynthTrackStudio::trackCount> trackEffects{};
};

class SynthDSPRenderer {
 public:
  static constexpr std::size_t maximumVoices = 128;
  static constexpr std::size_t maximumDrumVoices = 32;
  static constexpr int designedVoiceBudget = 96;
  static constexpr std::size_t recentEventCount = 32;
  static constexpr std::size_t retiredCapacity = 16;

  SynthDSPRenderer();
  ~SynthDSPRenderer();
  SynthDSPRenderer(const SynthDSPRenderer&) = delete;
  SynthDSPRenderer& operator=(const SynthDSPRenderer&) = delete;

  // Live input: validated, then played (ignored while not accepting input).
  void receive(const SynthMIDIMessage& message);
  void play(const SynthMIDIMessage& message, std::optional<std::uint64_t> scoreVoiceID = {},
            std::optional<int> trackID = {}, bool recordIntoStudio = true,
            std::optional<std::uint64_t> generatedID = {});

  // Accepting input needs the delay lines (refused without them the first
  // time); not accepting silences everything and hands them back.
  void setAcceptsInput(bool accepts, std::unique_ptr<SynthDelayLines> lines = {});
  void install(std::unique_ptr<SynthSoundInstall> sound);
  void install(std::unique_ptr<SynthImprintInstall> imprint);
  void install(std::unique_ptr<SynthMicInstall> microphone);
  // The installed microphone input; none without one.
  const SynthMicInputState* microphone() const { return microphone_ ? microphone_->state.get() : nullptr; }
  // Applies a studio change; the edit is retired with what it replaced.
  void apply(std::unique_ptr<SynthStudioEdit> edit);
  // The renderer's studio, for offline renders (never while a stream runs
  // the renderer).
  SynthTrackStudio& studio() { return studio_; }
  const SynthTrackStudio& studio() const { return studio_; }
  // Copies the studio's state and the effects' readouts into the readout
  // (each process() does).
  void publishStudio();

  void stopPerformance();
  void releaseStudioVoices();
  // Nothing while a voice sounds or the meter is not silent; else drops the
  // voices and recent events and, with `memory`, hands over the lines of
  // bypassed effects that no longer ring.
  void trimIdleEffectMemory(std::unique_ptr<SynthEffectMemory> memory = {});
  // Refused (the install retired) while not accepting input or while
  // another performance plays.
  bool startPerformance(std::unique_ptr<SynthPerformanceInstall> performance);
  void cancelPerformance(const QUuid& id);
  struct PerformanceState {
    bool isRunning = false;
    bool isCompleted = false;
  };
  PerformanceState performanceState(const QUuid& id) const;

  // Fills `frames` frames of left and (when given) right at `sampleRate`.
  void process(float* left, float* right, std::size_t frames, double sampleRate);

  const SynthRendererReadout& readout() const { return readout_; }
  const SynthParameters& parameters() const { return sound_->parameters; }
  const SynthDesignRuntime* designRuntime() const { return sound_->runtime.get(); }
  const SynthNoteGenerator* noteGenerator() const { return sound_->noteGenerator.get(); }
  std::span<const SynthPedalDSP> effects() const { return sound_->effects; }
  std::span<const SynthVoice> voices() const { return voices_; }
  // The installed imprint; none without one.
  const SynthImprintInstall* imprint() const { return imprint_.get(); }
  bool acceptsInput() const { return acceptsInput_; }
  bool isSustaining(std::uint8_t key) const { return sustain_[key]; }
  double pitchBend(std::uint8_t key) const { return pitchBend_[key]; }

  // What the renderer has set aside since the last call, for its owner to
  // free; at most retiredCapacity objects wait.
  std::span<std::unique_ptr<SynthRenderObject>> retired() { return {retired_.data(), retiredCount_}; }
  // Keeps the first `kept` of them waiting.
  void clearRetired(std::size_t kept = 0) { retiredCount_ = kept; }

 private:
  struct VoiceSound {
    SynthInstrument instrument;
    double tuningCents;
    double motion;
    double masterGain;
  };

  void retire(std::unique_ptr<SynthRenderObject> object);
  void noteOn(const SynthMIDIMessage::NoteOn& on, std::optional<std::uint64_t> scoreVoiceID, std::optional<int> trackID,
              std::optional<std::uint64_t> generatedID, const SynthTrackNote* studioNote = nullptr);
  // The studio's playback: notes and controllers of a track.
  struct StudioPlayer final : SynthStudioPlayer {
    SynthDSPRenderer& renderer;
    explicit StudioPlayer(SynthDSPRenderer& owner) : renderer(owner) {}
    void startNote(int track, const SynthTrackNote& note) override;
    void controller(int track, std::uint8_t channel, std::uint8_t controller, std::int64_t value) override;
  };
  // The studio stopped in a frame: its notes and its tracks' held ones end.
  void endStudioPlayback();
  void noteOff(const SynthMIDIMessage::NoteOff& off, std::optional<int> trackID);
  void controlChange(std::uint8_t key, std::uint8_t controller, std::uint8_t value);
  void release(SynthVoice& voice) const;
  void advanceEnvelope(SynthVoice& voice) const {
    const double s = voice.sustainLevel;
    switch (voice.stage) {
      case SynthEnvelopeStage::attack:
        voice.envelope += voice.attackStep;
        if (voice.envelope >= 1) {
          voice.envelope = 1;
          voice.stage = SynthEnvelopeStage::decay;
        }
        break;
      case SynthEnvelopeStage::decay:
        voice.envelope -= voice.decayStep;
        if (voice.envelope <= s) {
          voice.envelope = s;
          voice.stage = SynthEnvelopeStage::sustain;
        }
        break;
      case SynthEnvelopeStage::sustain: voice.envelope = s; break;
      case SynthEnvelopeStage::release:
        voice.envelope -= voice.releaseRate;
        if (voice.envelope <= 0.0001) {
          voice.envelope = 0;
          voice.stage = SynthEnvelopeStage::finished;
        }
        break;
      case SynthEnvelopeStage::finished: voice.envelope = 0; break;
    }
  }
  void prepareEnvelope(SynthVoice& voice) const;
  void enforceDesignedVoiceBudget(int cost);
  void removeVoice(std::size_t index);
  std::size_t stealVictim(bool designedOnly) const;
  void releaseVoicesWhere(auto&& matches, bool keepDrums);
  std::uint8_t channelKey(std::uint8_t channel, std::optional<int> trackID) const {
    const int key = trackID ? channel + 16 * (*trackID + 1) : channel;
    return static_cast<std::uint8_t>(std::clamp(key, 0, 79));
  }
  std::uint8_t channelKey(const SynthVoice& voice) const { return channelKey(voice.channel, voice.trackID); }
  int designedCost(const SynthDesignRuntime* runtime) const;
  void clearRuntimeState();
  void dispatchPerformance();
  // The generator's due notes for this frame.
  void tickNoteGenerator(SynthNoteGenerator& generator, double bpm);

  // Voices render one after another over a run of frames in which nothing
  // else changes (no control step, no performance event), each through the
  // loop made for its instrument, into the block's buses.
  static constexpr std::size_t renderChunkFrames = 256;
  struct RenderBus {
    std::array<double, renderChunkFrames> left;
    std::array<double, renderChunkFrames> right;
  };
  struct BandLevels {
    double bass = 0;
    double mid = 0;
    double high = 0;
  };
  bool performanceQuiet() const;
  void renderVoice(SynthVoice& voice, std::size_t from, std::size_t to, BandLevels& bands);
  // A voice playing its track's microphone texture.
  void renderTextureFrames(SynthVoice& voice, std::size_t from, std::size_t to, BandLevels& bands);
  // Voices whose texture no track holds any more stop at once.
  void dropOrphanTextureVoices();
  // Voices on their track's runtime take the one the track holds now.
  void followTrackRuntimes();
  // The end of a voice's gate: released, or held by the sustain pedal.
  void gateFrame(SynthVoice& voice) {
    if (voice.gateFrames == 0) {
      if (sustain_[channelKey(voice)]) {
        voice.isSustained = true;
      } else {
        release(voice);
      }
      voice.gateFrames = -1;
    } else if (voice.gateFrames > 0) {
      --voice.gateFrames;
    }
  }
  template <SynthInstrument instrument>
  void renderVoiceFrames(SynthVoice& voice, std::size_t from, std::size_t to, BandLevels& bands);
  // What one sample of a voice works from, taken before its sound.
  struct VoiceStep {
    std::uint8_t key;
    SynthEnvelopeStage stage;
    std::uint64_t elapsed;
    double t;
    double s;
    double rB;
    double rC;
    double env;
    double T;
    double lfo;
    double pA;
    double pB;
    double cycles;
    double theta;
    double thetaB;
    double thetaC;
  };
  // A design source's value for one sample, its detuned layer's sine and
  // the orbit the stereo field follows.
  struct SourceFrame {
    double value = 0;
    double detuneSine = 0;
    // The first FM route's sine, when the run took it (`fmTaken`).
    double fmSine = 0;
    bool fmTaken = false;
    double orbit = 0;
  };
  static constexpr std::size_t sourceRunFrames = 32;
  template <SynthInstrument instrument>
  // Fills every field of `step` in place: a step built aside and copied
  // costs a stalled load per field pair.
  void advanceVoice(SynthVoice& voice, VoiceStep& step);
  template <SynthInstrument instrument>
  double voiceOutput(SynthVoice& voice, const VoiceStep& step, const SourceFrame* source);
  template <SynthInstrument instrument>
  double voiceSample(SynthVoice& voice);
  void proceduralSourceFrames(const SynthProceduralSource& source, SynthVoice& voice, const VoiceStep* steps,
                              std::size_t count, double fm, double blend, SourceFrame* frames);
  void fmRouteSines(const SynthSoundRoute& route, const SynthVoice& voice, const VoiceStep* steps, std::size_t count,
                    SourceFrame* frames);
  static double routeValue(const SynthSoundRoute& route, const SynthDesignRuntime& runtime, double level,
                           const SynthVoice& voice, double wheel, double pressure);
  double designedVoiceSample(SynthVoice& voice, SynthDesignRuntime& runtime, double base, const VoiceStep& frame,
                             const SourceFrame* source, double decayRate, double wheel, double pressure);
  // The one white-noise generator every voice draws from, voice by voice
  // over each run of frames.
  double nextNoise() {
    noiseState_ = noiseState_ * 6'364'136'223'846'793'005ULL + 1;
    return static_cast<double>(static_cast<std::int64_t>(noiseState_)) / 9223372036854775808.0;
  }

  std::unique_ptr<SynthSoundInstall> sound_;
  SynthVoiceControls voiceControls_;
  // Each track's voices play their own track's tuning, motion and tone,
  // whichever sound is live; refreshed once per block.
  std::array<SynthVoiceControls, SynthTrackStudio::trackCount> trackVoiceControls_{};
  const SynthVoiceControls& controlsOf(const SynthVoice& voice) const {
    if (voice.trackID && *voice.trackID >= 0 && *voice.trackID < SynthTrackStudio::trackCount)
      return trackVoiceControls_[static_cast<std::size_t>(*voice.trackID)];
    return voiceControls_;
  }
  std::unique_ptr<SynthImprintInstall> imprint_;
  std::unique_ptr<SynthMicInstall> microphone_;
  std::unique_ptr<SynthDelayLines> delay_;
  std::unique_ptr<SynthPerformanceInstall> performance_;
  SynthTrackStudio studio_;
  StudioPlayer studioPlayer_{*this};
  // The instrument bus (all live playing), then the four track buses of
  // studio playback, then the score performance's own while the studio
  // takes input (without, it plays on the instrument bus).
  static constexpr std::size_t performanceBus = 5;
  std::array<RenderBus, 6> buses_{};
  // Live playing routed to the selected track sounds on the instrument bus,
  // which the studio's mix passes through that track.
  std::size_t busOf(const SynthVoice& voice) const {
    if (voice.trackID && voice.isStudioPlayback) return static_cast<std::size_t>(*voice.trackID) + 1;
    return voice.scoreVoiceID && studio_.midiEnabled ? performanceBus : 0;
  }
  // The loudest output sample of the running performance.
  double performancePeak_ = 0;
  int controlFrame_ = 0;
  std::vector<SynthVoice> voices_;
  std::uint64_t ageCounter_ = 0;
  std::array<bool, 80> sustain_{};
  std::array<double, 80> pitchBend_{};
  std::array<double, 80> modulation_{};
  std::array<double, 80> pressure_{};
  double delayToneLeft_ = 0;
  double delayToneRight_ = 0;
  double smoothedGain_ = 0;
  std::size_t delayIndex_ = 0;
  double sampleRate_ = 48'000;
  double inverseSampleRate_ = 1.0 / 48'000;
  double previousEnergy_ = 0;
  std::array<SynthNoteVisualEvent, recentEventCount> recent_{};
  std::size_t recentCount_ = 0;
  std::uint32_t drumSeed_ = 0xA341316C;
  std::uint64_t noiseState_ = 0x4D595DF4D0F33173ULL;
  bool acceptsInput_ = false;
  std::size_t performanceEventIndex_ = 0;
  double performanceTime_ = 0;
  QUuid completedPerformanceID_;
  SynthRendererReadout readout_;
  std::array<std::unique_ptr<SynthRenderObject>, retiredCapacity> retired_;
  std::size_t retiredCount_ = 0;
};

}  // namespace Orvanta
