#pragma once
// The synthesizer's facade: the sound settings of the free-playing
// instrument with their clamps and their persistence, the keyboard octave,
// activation, preview notes, the meter, live MIDI input, and the renderer
// they all reach through its render engine.
//
// Owner: the application model (AppModelServices::synthesizer); a created
// module's instrument may make its own without persistence or MIDI.
// Thread: main thread; live MIDI goes from the reader thread straight into
// the render engine's live queue. Failures: none thrown; an audio start that
// fails leaves its text in audioError().
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QUuid>
#include <atomic>
#include <map>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <tuple>

#include "app/platform/clocks/Clock.h"
#include "app/platform/settings/UserDefaults.h"
#include "app/platform/audio/AudioInputCapture.h"
#include "app/platform/audio/ModuleMIDIInput.h"
#include "app/interfaces/synth/SynthesizerControlling.h"
#include "app/synth/engine/SynthRenderEngine.h"
#include "app/synth/sound-design/SynthInstrumentDesigner.h"
#include "app/synth/service/SynthAudioEngine.h"
#include "app/synth/studio/SynthStudioControlling.h"
#include "app/synth/studio/SynthMIDIOverview.h"
#include "app/synth/studio/SynthStudioSession.h"

namespace Orvanta {

struct SynthVisualFrame {
  double energy = 0;
  double bass = 0;
  double mid = 0;
  double high = 0;
  double transient = 0;
  std::vector<int> activeNotes;
  std::vector<SynthNoteVisualEvent> noteEvents;

  static SynthVisualFrame from(const SynthRendererReadout& readout);
  friend bool operator==(const SynthVisualFrame&, const SynthVisualFrame&) = default;
};

class SynthesizerService final : public QObject,
                                 public SynthesizerControlling,
                                 public SynthStudioControlling,
                                 private SynthDesignerHost {
  Q_OBJECT

 public:
  // Read-only for the assistant's and the views' key paths.
  static inline const QString selfTestVariable = QStringLiteral("TESSARINE_AUDIO_SELF_TEST_OUTPUT");

  SynthesizerService(UserDefaults& defaults, bool persistsSettings, bool startsMIDI, QObject* parent = nullptr);
  // With a MIDI input of the caller's (tests: a fake sequencer).
  SynthesizerService(UserDefaults& defaults, bool persistsSettings, std::unique_ptr<MIDISequencerBackend> midiBackend,
                     QObject* parent = nullptr);
  ~SynthesizerService() override;
  // Opens the MIDI input of a service made without one once the service is
  // first active (its module shown), at once when it is: until then its
  // live input plays nothing and no view lists its sources, so a start
  // with the synthesizer hidden loads no sequencer library. The library's
  // load and its configuration's read go to the pool first; the client
  // opens here. Once only. `makeBackend`: the sequencer (tests: a fake);
  // ALSA's when none.
  void openMIDIWhenActive(std::function<std::unique_ptr<MIDISequencerBackend>()> makeBackend = {});

  // SynthesizerControlling.
  int keyboardOctave() const override { return keyboardOctave_; }
  void shiftKeyboardOctave(int delta) override { setKeyboardOctave(keyboardOctave_ + delta); }
  SynthInstrument instrument() const override { return instrument_; }
  void setInstrument(SynthInstrument instrument) override;
  bool isDrumKitSelected() const override;
  void pressPreviewNote(int note, int velocity) override;
  void removePressedPreviewNote(int note) override {
    if (pressedPreviewNotes_.erase(note) != 0) emit pressedPreviewNotesChanged();
  }
  void clearPressedPreviewNotes() override {
    if (pressedPreviewNotes_.empty()) return;
    pressedPreviewNotes_.clear();
    emit pressedPreviewNotesChanged();
  }
  void sendNoteOff(int channel, int note, int velocity) override;
  void stopPerformance() override;
  // Polls the readout every 0.1 s on the service's clock.
  QCoro::Task<std::expected<void, QString>> perform(SynthPerformance performance) override;
  bool isPerformingScore() const { return aiPerformanceID_.has_value(); }
  void setAIScore(std::optional<AISynthScore> score) override { aiScore_ = std::move(score); }
  void setLastPerformedScore(std::optional<AISynthScore> score) override { lastPerformedScore_ = std::move(score); }
  // The clock performances wait on (the system's unless a test sets one).
  void setClock(std::shared_ptr<Clock> clock) { clock_ = std::move(clock); }
  void refreshStatus() override;
  SynthesizerStatus status() const override;
  SynthParameters parameters() const override;
  // The effects of the sound in force: while the studio takes input the
  // selected track's as the renderer plays them (its automation moves
  // them), else the design's.
  // Also what the sound designer reads as the live chain.
  std::vector<SynthPedalSettings> liveEffects() const override;
  std::span<const SynthFactoryPreset> factoryPresets() const override;
  bool studioBusy() const override { return studioBusy_; }
  bool studioTakeRuns() const override { return studioRecordsOrWaits(); }
  void setActive(bool active) override;
  QCoro::Task<std::expected<void, QString>> saveSession(std::filesystem::path location) override;
  QCoro::Task<std::expected<void, QString>> loadSession(std::filesystem::path location) override;

  // The sound settings: each assignment clamps, persists and pushes, also
  // of an unchanged value.
  double tuningCents() const { return tuningCents_; }
  void setTuningCents(double value) override;
  double brightness() const { return brightness_; }
  void setBrightness(double value) override;
  double texture() const { return texture_; }
  void setTexture(double value) override;
  double motion() const { return motion_; }
  void setMotion(double value) override;
  double space() const { return space_; }
  void setSpace(double value) override;
  double masterGain() const { return masterGain_; }
  void setMasterGain(double value) override;
  const std::optional<SynthSoundDesign>& soundDesign() const { return soundDesign_; }
  // Notifies only; apply() persists and pushes a whole sound.
  void setSoundDesign(std::optional<SynthSoundDesign> design);
  void setKeyboardOctave(int octave) override;
  // Replaces the whole sound: one write, one push; an invalid design
  // changes nothing.
  void apply(const SynthParameters& parameters) override;
  void applyPerformanceSound(const SynthParameters& parameters) override;
  // With `toTrack`, while the studio takes input, the selected track takes
  // the sound too.
  void pushParametersToRenderer(bool toTrack = true);
  // The factory preset's sound with the tuning in force; an unknown id
  // changes nothing.
  void applyFactoryPreset(const QString& id);

  // The studio track live input plays and records into, 0...3. A choice
  // outside that range, or while a track records or waits to, keeps the
  // selection and changes nothing.
  int selectedTrack() const { return selectedTrack_; }
  void setSelectedTrack(int track);
  // A track's instrument: "drumKit", "micSample" (on a track holding a
  // texture) or an instrument's raw value; refused while busy, on a track
  // with loop audio, for other ids.
  void selectInstrument(int track, const QString& instrumentID);
  bool selectedTrackIsMicrophoneSample() const;
  // The studio takes live input: the selected track gets the current sound
  // the first time.
  void enableTrackInput();

  // The studio. Each operation posts its change to the renderer, then
  // refreshes the status; refused while busy where a session's file work
  // could see it.
  const SynthStudioStatus& studioStatus() const { return studioStatus_; }
  const std::optional<QString>& studioMessage() const { return studioMessage_; }
  void toggleStudioPlayback();
  void stopStudio();
  // To beat (bar - 1) x 4, while stopped.
  void seekStudio(int bar);
  // Both clamped (60...180, 1/2/4/8); held while a track has loop audio.
  void setStudioTempo(double bpm, std::int64_t bars);
  void setStudioSongMode(bool songMode);
  void setStudioMetronome(bool on);
  void setTrackMix(int track, double gain, bool muted, bool solo);
  void clearTrack(int track);
  // A MIDI take on an empty track (it becomes the selected one), queued for
  // the loop's start while a loop plays.
  void startTrackRecording(int track);
  // The panels' commands: the outcome lands in studioMessage().
  QCoro::Task<void> saveStudio(std::filesystem::path location, bool exportingMix);
  QCoro::Task<void> openStudio(std::filesystem::path location);
  // "Synth Mix.caf" for a song past 10,000 s, else "Synth Mix.wav".
  QString proposedMixName() const;
  // Expanded views that want fast metering ("workspace", "fullDesktop").
  void setExpandedSurface(const QString& id, bool visible);
  // "Drum Kit" for the drum kit, else the instrument's name.
  QString soundTitle() const;
  // A track's quantization as the main thread last set it.
  SynthQuantization quantization(int track) const;
  // The selected track's; refused while busy or for a strength that is
  // not finite.
  void setQuantization(const SynthQuantization& quantization);
  // The selected track's drum kit seed: 0 (reset) or the next, wrapping
  // past 4294967295 to 1. Refused while busy or a track records.
  void generateDrumKit(bool reset);
  // The selected track's drum style (refused while busy or a track records)
  // and drum variation (clamped to 0...1; refused only when not finite).
  // Neither checks that the track plays the drum kit.
  void setDrumStyle(SynthDrumStyle style);
  void setDrumVariation(double variation);

  // The selected track's effect chain (at most four units). Adding, moving
  // and removing are refused while busy or while a track records or waits;
  // an update finds its unit by id.
  void addStudioPedal(SynthPedalKind kind);
  void updateStudioPedal(const SynthPedalSettings& pedal);
  void moveStudioPedal(const QUuid& id, int by);
  void removeStudioPedal(const QUuid& id);

  // The live readouts of the effect drawings by unit id: the selected
  // track's chain, then the instrument's (a unit of both is read from the
  // track). Filled by the studio refresh only while an expanded view is
  // shown and an owner is registered; empty otherwise.
  using EffectReadouts = std::map<QUuid, SynthEffectReadout>;
  const EffectReadouts& effectReadouts() const { return effectReadouts_; }
  // A drawing view registers while shown (active) and leaves when hidden;
  // the last one to leave empties the readouts.
  void setEffectVisualization(const QUuid& owner, bool active);
  const std::set<QUuid>& effectVisualizationOwners() const { return effectVisualizationOwners_; }

  // The imprint: the tone colour captured from a track, laid over every
  // melodic note. Each setter notifies a change and then, changed or not,
  // hands the settings to the renderer.
  const std::optional<SynthImprint>& capturedImprint() const { return capturedImprint_; }
  // Stored only; reaches the renderer with the next setting.
  void setCapturedImprint(std::optional<SynthImprint> imprint);
  bool imprintEnabled() const { return imprintEnabled_; }
  void setImprintEnabled(bool enabled);
  // Stored as given; the renderer clamps (0...1, -24...24).
  double imprintBlend() const { return imprintBlend_; }
  void setImprintBlend(double blend);
  double imprintFormant() const { return imprintFormant_; }
  void setImprintFormant(double formant);
  void applyImprintToRenderer();
  // Analyses the selected track on a worker; the outcome lands in
  // studioMessage().
  QCoro::Task<void> captureImprint();

  // The microphone: the built-in input captured into the renderer's input
  // state, heard live while monitoring, its last second made the selected
  // track's texture. Every refusal is silent; messages go to studioMessage.
  bool microphoneEnabled() const { return microphoneEnabled_; }
  bool microphoneStarting() const { return microphoneStarting_; }
  bool microphoneMonitoring() const { return microphoneMonitoring_; }
  double microphoneLevel() const { return microphoneLevel_; }
  std::int64_t microphoneFrames() const { return microphoneFrames_; }
  double microphoneGainDB() const { return microphoneGainDB_; }
  // Kept within 0...24 (not finite: 12) and handed to the renderer also
  // when unchanged.
  void setMicrophoneGainDB(double decibels);
  void enableMicrophone();
  // Also the designer's, before it records a sample.
  void stopMicrophone() override;
  void setMicrophoneMonitoring(bool on);
  QCoro::Task<void> captureMicTexture();
  // The texture a track's keys play; none without one.
  std::shared_ptr<const SynthMicTexture> trackTexture(int track) const;
  // The built-in input and its capture, made for each start (tests give
  // their own). Its calls run on a worker.
  struct MicrophoneSource {
    virtual ~MicrophoneSource() = default;
    virtual std::optional<AudioInputDevice> builtInDevice() = 0;
    virtual std::expected<void, QString> start(const AudioInputDevice& device,
                                               std::function<void(const RecorderPCMChunk&)> onChunk) = 0;
    // Waits until no chunk handler runs.
    virtual void stop() = 0;
  };
  void setMicrophoneSourceFactory(std::function<std::unique_ptr<MicrophoneSource>()> factory) {
    microphoneSourceFactory_ = std::move(factory);
  }

  // The piano roll's window over the selected track: the bars shown, the
  // notes in them (at most 512) or, for a fuller window, the overview
  // built on a worker. editorChanged() follows every change.
  static constexpr int maximumEditorBars = 250'000'000;
  static constexpr std::size_t editorNoteLimit = 512;
  // The first bar of the page of `visibleBars` bars holding the beat; none
  // for a beat that is not finite and at least 0.
  static std::optional<int> editorPageStart(double beat, int visibleBars);
  int editorStartBar() const { return editorStartBar_; }
  // Clamped; a changed bar reloads the window.
  void setEditorStartBar(int bar);
  int editorVisibleBars() const { return editorVisibleBars_; }
  bool editorFitsSong() const { return editorFitsSong_; }
  bool editorFollowsPlayback() const { return editorFollowsPlayback_; }
  // True also follows at once.
  void setEditorFollowsPlayback(bool follows);
  const std::vector<SynthTrackNote>& editorNotes() const { return editorNotes_; }
  const std::vector<SynthMIDIOverviewColumn>& editorOverview() const { return editorOverview_; }
  bool editorOverviewBuilding() const { return editorOverviewBuilding_; }
  std::uint64_t editorRevision() const { return editorRevision_; }
  // Doubles (out) or halves the bars around the playhead while following
  // playback, else around the window's centre.
  void zoomEditor(bool out);
  void fitEditorToSong();
  // Pages to the playhead while shown, following and playing.
  void followPlayback();
  void refreshEditorNotes();
  // Adds (id 0 or unknown), replaces and/or removes notes of the selected
  // track on a worker; the new store is installed whole. Refused silently
  // while busy, playing or recording, or for a note out of range.
  void updateEditorNote(std::optional<SynthTrackNote> note, std::optional<std::uint32_t> removing);

  // SynthStudioControlling: the assistant's studio commands.
  SynthStudioControlling* studioControl() override { return this; }
  QObject* studioOwner() override { return this; }
  void refreshStudioState() override { refreshStatus(); }
  const SynthStudioStatus& currentStudioStatus() const override { return studioStatus_; }
  int selectedStudioTrack() const override { return selectedTrack_; }
  bool studioWorking() const override { return studioBusy_; }
  void setStudioWorking(bool busy) override { setStudioBusy(busy); }
  bool performsScore() const override { return isPerformingScore(); }
  bool synthesizerActive() const override { return isActive_; }
  std::optional<QString> synthesizerAudioError() const override { return audioError_; }
  void switchSynthesizer(bool active) override { setActive(active); }
  void setAIStudioOwnsActivation(bool owns) override { aiStudioOwnsActivation_ = owns; }
  bool aiStudioOwnsActivation() const { return aiStudioOwnsActivation_; }
  // Each waits (at most 2 s) until the renderer's readout shows the change,
  // or an audio error.
  QCoro::Task<void> startSongPlayback(std::stop_token stop) override;
  QCoro::Task<void> stopSong() override;
  void selectTrackForSound(int track) override;
  QCoro::Task<std::optional<SynthStudioSnapshot>> makeStudioSnapshot() override { return studioSnapshot(); }
  QCoro::Task<bool> installComposedSong(SynthStudioSnapshot song, std::stop_token stop) override;
  QCoro::Task<bool> installTrackNotes(int track, SynthStudioSnapshot written, std::stop_token stop) override;
  QCoro::Task<bool> installTrackSettings(int track, SynthStudioSnapshot configured, std::stop_token stop) override;

  bool isActive() const { return isActive_; }
  const std::optional<QString>& audioError() const { return audioError_; }
  const SynthVisualFrame& visualFrame() const { return visualFrame_; }
  const QStringList& midiSourceNames() const { return midiSourceNames_; }
  const std::set<int>& pressedPreviewNotes() const { return pressedPreviewNotes_; }
  bool expandedFeaturesActive() const override { return expandedFeaturesActive_; }
  // The "workspace" surface.
  void setExpandedFeaturesActive(bool active) { setExpandedSurface(QStringLiteral("workspace"), active); }
  // What the generated visualizer draws; a change is stored (when the
  // service persists), an equal assignment writes nothing.
  SynthGeneratedVisualizer generatedVisualizer() const { return generatedVisualizer_; }
  void setGeneratedVisualizer(SynthGeneratedVisualizer visualizer);
  SynthAbstractExpression abstractExpression() const { return abstractExpression_; }
  void setAbstractExpression(SynthAbstractExpression expression);
  // The visualizer fills a Rado Redozuz view; plain view state, never stored.
  bool fullDesktopVisualizerActive() const { return fullDesktopVisualizerActive_; }
  void setFullDesktopVisualizerActive(bool active);
  // The studio page rather than the instrument page, in every presentation.
  bool showsTracks() const override { return showsTracks_; }
  bool acceptsRecording() const override { return isActive_; }
  void setShowsTracks(bool shows);

  // The one designer: every edit and generation of the sound goes through it.
  SynthInstrumentDesigner& soundDesigner() { return designer_; }

  // The render engine, for offline renders and the allocation checks.
  SynthRenderEngine& renderEngine() { return engine_; }

 signals:
  void soundChanged();
  void keyboardOctaveChanged();
  void isActiveChanged();
  void audioErrorChanged();
  // A connection to the sound server made on a worker ended, made or not.
  void audioConnectionEnded();
  void visualFrameChanged();
  // A preview note was pressed or let go (a key, a pad, the computer keyboard).
  void pressedPreviewNotesChanged();
  void midiSourceNamesChanged();
  void showsTracksChanged();
  void generatedVisualizerChanged();
  void abstractExpressionChanged();
  void fullDesktopVisualizerActiveChanged();
  void expandedFeaturesActiveChanged();
  void studioStatusChanged();
  void studioMessageChanged();
  void studioBusyChanged();
  void selectedTrackChanged();
  void editorChanged();
  void imprintChanged();
  void effectReadoutsChanged();
  void microphoneChanged();

 private:
  // SynthDesignerHost.
  SynthParameters designerParameters() const override { return parameters(); }
  void applyDesignerParameters(const SynthParameters& parameters) override { apply(parameters); }
  bool studioLocksSound() const override { return studioBusy() || studioRecordsOrWaits(); }
  SynthGeneratedVisualizer designerVisualizer() const override { return generatedVisualizer_; }
  SynthAbstractExpression designerExpression() const override { return abstractExpression_; }
  void setDesignerVisualizer(SynthGeneratedVisualizer mode, SynthAbstractExpression expression) override {
    setGeneratedVisualizer(mode);
    setAbstractExpression(expression);
  }
  void rememberRandomizeEffects(bool randomize) override;

  // Every field of the sound, with neither a store nor a push.
  void assignSound(const SynthParameters& parameters);
  void readSettings();
  void connectDesigner();
  void persistSoundSettings();
  void watchAudioConnection();
  void startIfActive();
  void startMeterTimer();
  void meterTick();
  // Asks the renderer for the lines of idle effects: the instrument's
  // bypassed ones and the studio tracks' (with their echoes).
  void trimIdleEffectMemory();
  void cancelMixExport();
  // Before the tracks sound (the studio starts or records, a track is
  // selected or takes input, the selected track's sound changes): the lines
  // and echoes the idle trim took, or may be taking, are made again here.
  void restoreTrimmedTrackEffects();
  void setVisualFrame(SynthVisualFrame frame);
  void setAudioError(std::optional<QString> error);
  void makeMIDIInput(std::unique_ptr<MIDISequencerBackend> backend);
  // Applies the clamp, then (unless it changed the value again) the
  // after-change step.
  void assignControl(double& field, double value, double low, double high, double notANumber);

  // The studio's side. What the main thread set on each track, which the
  // session's document is built from.
  struct TrackSettings {
    SynthParameters sound = synthStudioTrackSound();
    QString instrumentID = QStringLiteral("aetherGlass");
    double gain = 1;
    bool muted = false;
    bool solo = false;
    double drumVariation = 0.35;
    SynthDrumStyle drumStyle = SynthDrumStyle::classic;
    std::uint32_t drumKitSeed = 0;
    SynthQuantization quantization;
    // The effects the track holds: its design's, kept through a sound
    // without one (and the automation of them with them).
    std::vector<SynthPedalSettings> pedals;
    void take(const SynthParameters& given) {
      sound = given;
      if (given.design) pedals = given.design->effects;
    }
  };
  void postStudio(std::unique_ptr<SynthStudioEdit> edit);
  // The selected track's drum variation, style and seed as kept, to the renderer.
  void postSelectedDrums();
  bool studioRecordsOrWaits() const;
  // What a change of the selected track ends; nothing when it stays.
  void leaveSelectedTrackFor(int track);
  void loadSelectedTrackSound();
  void postTrackSound(int track);
  // While a take runs: a point for each effect of `after` whose settings
  // differ from its own in `before`, but for the one updateStudioPedal
  // gives its point itself.
  void automateChangedPedals(const std::vector<SynthPedalSettings>& before,
                             const std::vector<SynthPedalSettings>& after);
  // One point at the playhead; the renderer drops it unless the track records.
  void postAutomationPoint(const SynthPedalSettings& settings);
  // The track's sound into the edit, its runtime made only for a design the
  // track's runtime was not made from.
  void prepareTrackSound(SynthStudioEdit& edit, std::size_t track);
  // Off: the tracks let go of their runtimes, delay lines and echoes and the
  // studio stops. On: the tracks that sound (recorded audio or notes, or
  // the selected one while the studio takes input) get them again, made
  // here, off the render thread.
  void switchStudio(bool on);
  // A track's instrument changed: its sound reaches the renderer (loaded
  // through the designer when it is the selected track), then the signals.
  void trackSoundChanged(int track);
  void setStudioMessage(std::optional<QString> message);
  static QString microphoneOnText();
  void setStudioBusy(bool busy);
  void setEffectReadouts(EffectReadouts readouts);
  EffectReadouts liveEffectReadouts();
  // Gives back the pages stopped tracks' stores no longer use.
  void trimIdleStores(const SynthStudioReadout& readout);
  void growRecordingStores(const SynthStudioReadout& readout);
  // The live studio as one value; none when the renderer did not answer.
  QCoro::Task<std::optional<SynthStudioSnapshot>> studioSnapshot();
  // Busy, then the snapshot; none (not busy, `failure` shown) when the
  // studio did not answer.
  QCoro::Task<std::optional<SynthStudioSnapshot>> busySnapshot(QString failure);
  // The studio's answer to a snapshot request; none when it did not answer.
  // With room, the answer holds copies of the tracks' controller and
  // automation lists (room as the readout counts them, or for the limits).
  enum class ListRoom { none, counted, limits };
  QCoro::Task<std::shared_ptr<SynthStudioEdit::SnapshotAnswer>> studioAnswer(ListRoom lists = ListRoom::none);
  // `fresh`: the studio restored from the snapshot on a worker (the
  // restore reads the designs' samples).
  void installSnapshot(const SynthStudioSnapshot& snapshot, std::optional<int> selection,
                       std::unique_ptr<SynthTrackStudio> fresh);
  // The tracks' settings as the main thread holds them now, written into
  // every track document but `except`'s.
  using TrackSettingsList = std::array<TrackSettings, SynthTrackStudio::trackCount>;
  void carryTrackSettings(SynthStudioSnapshot& snapshot, std::optional<int> except) const;
  void carryTrackSettings(SynthStudioSnapshot& snapshot, std::optional<int> except,
                          const TrackSettingsList& settings) const;
  // The tracks' settings as enabling the track input leaves them: the
  // selected track takes the instrument controls' sound.
  TrackSettingsList inputTrackSettings() const;
  // Restores the snapshot's studio on a worker, then installs it unless
  // the studio began playing or recording or `stop` was requested
  // meanwhile; false then, or once the service is gone.
  QCoro::Task<bool> installRestored(SynthStudioSnapshot snapshot, std::optional<int> selection, std::stop_token stop,
                                    bool stopsMicrophone = false);
  // `changed` ready to install for a change of `track` (the settings of the
  // tracks but `except` carried in); none while playing or recording.
  std::optional<SynthStudioSnapshot> trackInstall(int track, const SynthStudioSnapshot& changed,
                                                  std::optional<int> except);
  // Until the readout shows `playing` (or an audio error), at most 2 s.
  QCoro::Task<void> awaitStudioPlaying(bool playing);
  QCoro::Task<void> loadEditorWindow(std::uint64_t request);
  QCoro::Task<void> editNotes(std::optional<SynthTrackNote> note, std::optional<std::uint32_t> removing);
  void setEditorVisibleBars(int bars);
  // The window is reloaded when the selected track's store changes.
  void watchEditorTrack(const SynthStudioReadout& readout);

  UserDefaults& defaults_;
  const bool persistsSettings_;
  // The idle trims out with room for the tracks and what the returned ones
  // took, since the last restore (a trim of an older round was made good by
  // it). Shared with the trims' memory, which tells it when freed.
  struct TrackTrim {
    std::uint64_t round = 0;
    std::array<int, SynthTrackStudio::trackCount> out{};
    std::array<bool, SynthTrackStudio::trackCount> taken{};
  };
  std::shared_ptr<TrackTrim> trackTrim_ = std::make_shared<TrackTrim>();
  SynthRenderEngine engine_;
  SynthAudioEngine audio_{engine_};
  std::unique_ptr<ModuleMIDIInput> midiInput_;
  QCoro::Task<void> openMIDI();
  std::function<std::unique_ptr<MIDISequencerBackend>()> makeMIDIBackend_;
  bool opensMIDIWhenActive_ = false;
  bool opensMIDI_ = false;
  // Read by the MIDI reader thread: live messages while inactive are dropped.
  std::atomic<bool> acceptsLive_{false};

  std::optional<SynthSoundDesign> soundDesign_;
  SynthInstrument instrument_ = SynthInstrument::aetherGlass;
  double tuningCents_ = 0;
  double brightness_ = 0.48;
  double texture_ = 0.28;
  double motion_ = 0.2;
  double space_ = 0.28;
  double masterGain_ = 0.82;
  int keyboardOctave_ = 4;
  SynthGeneratedVisualizer generatedVisualizer_ = SynthGeneratedVisualizer::terrain;
  SynthAbstractExpression abstractExpression_ = SynthAbstractExpression::soundDriven;
  bool fullDesktopVisualizerActive_ = false;
  QStringList midiSourceNames_;
  SynthVisualFrame visualFrame_;
  bool restoringTrackSound_ = false;
  bool expandedFeaturesActive_ = false;
  bool showsTracks_ = false;
  bool isActive_ = false;
  std::optional<QString> audioError_;
  // What a Play or a Record pressed while the stream is being made does
  // once the server answered.
  std::function<void()> afterConnection_;
  std::set<int> pressedPreviewNotes_;
  QTimer meterTimer_;
  int studioMeterTick_ = 0;
  // The design whose runtime the renderer was last given (none: no runtime).
  std::optional<SynthSoundDesign> installedDesign_;
  // The imprint table of the runtime built for installedDesign_.
  std::shared_ptr<const std::vector<double>> installedImprint_;
  // The ids and kinds of the effect chain the renderer was last given.
  SynthPedalChain installedEffects_;
  // Which of them were bypassed: the renderer may have freed their lines.
  std::vector<bool> installedBypassed_;
  // The note settings of the generator the renderer was last given.
  std::optional<SynthNoteSettings> installedNotes_;
  SynthInstrumentDesigner designer_;
  std::shared_ptr<Clock> clock_ = std::make_shared<SystemClock>();
  // The performance perform() waits for; a stop asked while it plays ends
  // the wait even before the readout has shown it.
  std::optional<QUuid> aiPerformanceID_;
  // The effect updateStudioPedal is changing, while it changes it.
  QUuid pointedPedal_;
  bool performanceStopRequested_ = false;
  // The readout's full note generator as last shown.
  bool noteGeneratorFull_ = false;
  // A performance's sound plays live instead of the selected track's: the
  // end of the performance gives the track's back.
  bool performanceSoundLent_ = false;
  std::optional<AISynthScore> aiScore_;
  std::optional<AISynthScore> lastPerformedScore_;

  TrackSettingsList trackSettings_;
  // The design each track's runtime in the renderer was made from (none:
  // it holds none), so an equal design keeps the runtime that plays.
  std::array<std::optional<SynthSoundDesign>, SynthTrackStudio::trackCount> trackRuntimeDesigns_;
  // The ids and kinds of each track's chain in the renderer, so an effect
  // that stays continues its pedal.
  std::array<SynthPedalChain, SynthTrackStudio::trackCount> trackChains_;
  bool trackInput_ = false;
  int selectedTrack_ = 0;
  bool studioBusy_ = false;
  // The assistant's song switched the synthesizer on: its end switches it off.
  bool aiStudioOwnsActivation_ = false;
  std::optional<QString> studioMessage_;
  SynthStudioStatus studioStatus_ = SynthStudioStatus::initial();
  std::set<QString> expandedSurfaces_;
  std::set<QUuid> effectVisualizationOwners_;
  EffectReadouts effectReadouts_;
  int collectTick_ = 0;

  QCoro::Task<void> startMicrophone(QUuid request);
  // The refresh's mirrors and the 3.0 s input watch.
  void watchMicrophone();
  void applyMicrophoneToRenderer();
  void installTrackTexture(int track, std::shared_ptr<const SynthMicTexture> texture);

  bool microphoneEnabled_ = false;
  bool microphoneStarting_ = false;
  bool microphoneMonitoring_ = false;
  double microphoneLevel_ = 0;
  std::int64_t microphoneFrames_ = 0;
  double microphoneGainDB_ = 12;
  QUuid microphoneRequest_ = QUuid::createUuid();
  std::uint64_t microphoneGeneration_ = 0;
  double microphoneLastInput_ = 0;
  std::shared_ptr<MicrophoneSource> microphoneCapture_;
  std::shared_ptr<SynthMicInputState> microphoneInput_;
  std::function<std::unique_ptr<MicrophoneSource>()> microphoneSourceFactory_;
  std::array<std::shared_ptr<const SynthMicTexture>, SynthTrackStudio::trackCount> trackTextures_;

  std::optional<SynthImprint> capturedImprint_;
  bool imprintEnabled_ = false;
  double imprintBlend_ = 1.0;
  double imprintFormant_ = 0;

  int editorStartBar_ = 1;
  int editorVisibleBars_ = 4;
  bool editorFitsSong_ = false;
  bool editorFollowsPlayback_ = true;
  std::vector<SynthTrackNote> editorNotes_;
  std::vector<SynthMIDIOverviewColumn> editorOverview_;
  bool editorOverviewBuilding_ = false;
  std::uint64_t editorRevision_ = 0;
  // The latest window request; older answers are dropped.
  std::uint64_t editorRequest_ = 0;
  std::shared_ptr<std::atomic<bool>> editorOverviewCancel_;
  // The running mix export's stop.
  std::shared_ptr<std::atomic<bool>> mixCancel_;
  // The selected track and store revision the window was loaded from.
  std::tuple<int, std::uint64_t, bool> editorSource_{-1, 0, false};
};

}  // namespace Orvanta
