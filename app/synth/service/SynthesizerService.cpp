/*
 * Holds the synthesizer's sound, its stored settings and its on/off state on the main thread, and
 * passes changes to the render engine as posted commands. Setters clamp and announce a value, then
 * persistSoundSettings() stores the sound and pushParametersToRenderer() builds an install holding
 * whatever the renderer needs ready-made. The installed* members remember what was last sent, so
 * an edit can continue running effects and runtimes instead of replacing them. Results come back
 * through the engine's readout, which the meter timer collects and perform() polls. MIDI input is
 * the exception: its reader thread feeds the engine directly, gated by acceptsLive_.
 */
#include "app/synth/service/SynthesizerService.h"

#include <QLoggingCategory>
#include <QCoreApplication>
#include <QPointer>
#include <QScopeGuard>
#include <qcoro/qcorosignal.h>
#include <coroutine>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/platform/clocks/ClockSleep.h"
#include "app/platform/threads/ThreadPoolWork.h"
#include "app/platform/audio/MIDISequencerBackend.h"
#include "app/synth/sound-design/SynthFactoryPresets.h"
#include "app/synth/sound-design/SynthSoundDesignCoding.h"
#include "app/synth/sound-design/SynthSoundDesignValidation.h"
#include "core/JSONWriter.h"

namespace Orvanta {

namespace {

Q_LOGGING_CATEGORY(synthServiceLog, "orvanta.synth")

const QString instrumentKey = QStringLiteral("synthInstrument");
const QString tuningKey = QStringLiteral("synthTuningCents");
const QString brightnessKey = QStringLiteral("synthBrightness");
const QString textureKey = QStringLiteral("synthTexture");
const QString motionKey = QStringLiteral("synthMotion");
const QString spaceKey = QStringLiteral("synthSpace");
const QString masterGainKey = QStringLiteral("synthMasterGain");
const QString octaveKey = QStringLiteral("synthKeyboardOctave");
// Holds the design as JSON bytes. The key is absent when the sound has no design.
const QString designKey = QStringLiteral("synthSoundDesign");
const QString proceduralEffectsKey = QStringLiteral("synthProceduralEffects");
const QString visualizerKey = QStringLiteral("synthGeneratedVisualizer");
const QString expressionKey = QStringLiteral("synthAbstractExpression");

double clampedSetting(double value, double low, double high, double notANumber) {
  if (std::isnan(value)) return notANumber;
  return std::clamp(value, low, high);
}

// Gives a design only if the bytes parse, decode and pass validation; the caller can't tell which
// of the three failed.
std::optional<SynthSoundDesign> decodedDesign(const QByteArray& data) {
  const auto json =
      KestrelwoodCore::parseJSON(std::string_view(data.constData(), static_cast<std::size_t>(data.size())));
  if (!json) return std::nullopt;
  auto design = decodeSynthSoundDesign(*json);
  if (!design || !isValid(*design)) return std::nullopt;
  return *design;
}

// Counts as set even when the variable is empty. setActive() then keeps the synthesizer off.
bool selfTestRuns() { return std::getenv("TESSARINE_AUDIO_SELF_TEST_OUTPUT") != nullptr; }

}  // namespace

// The readout's arrays are filled only up to their counts, so just that front part is copied; what
// lies behind it is not part of this frame.
SynthVisualFrame SynthVisualFrame::from(const SynthRendererReadout& readout) {
  SynthVisualFrame frame;
  frame.energy = readout.energy;
  frame.bass = readout.bass;
  frame.mid = readout.mid;
  frame.high = readout.high;
  frame.transient = readout.transient;
  frame.activeNotes.assign(readout.activeNotes.begin(),
                           readout.activeNotes.begin() + static_cast<std::ptrdiff_t>(readout.activeNoteCount));
  frame.noteEvents.assign(readout.noteEvents.begin(),
                          readout.noteEvents.begin() + static_cast<std::ptrdiff_t>(readout.noteEventCount));
  return frame;
}

// The settings are read before the first push, so the renderer starts with the stored sound.
// Without persistsSettings they are still read but not written back.
SynthesizerService::SynthesizerService(UserDefaults& defaults, bool persistsSettings, bool startsMIDI, QObject* parent)
    : QObject(parent), defaults_(defaults), persistsSettings_(persistsSettings) {
  watchAudioConnection();
  readSettings();
  connectDesigner();
  pushParametersToRenderer();
  if (startsMIDI) makeMIDIInput(nullptr);
  refreshStatus();
}

SynthesizerService::SynthesizerService(UserDefaults& defaults, bool persistsSettings,
                                       std::unique_ptr<MIDISequencerBackend> midiBackend, QObject* parent)
    : QObject(parent), defaults_(defaults), persistsSettings_(persistsSettings) {
  watchAudioConnection();
  readSettings();
  connectDesigner();
  pushParametersToRenderer();
  makeMIDIInput(std::move(midiBackend));
  refreshStatus();
  // A mix still rendering when the program quits is abandoned with it.
  if (auto* application = QCoreApplication::instance())
    connect(application, &QCoreApplication::aboutToQuit, this, &SynthesizerService::cancelMixExport);
}

SynthesizerService::~SynthesizerService() {
  cancelMixExport();
  // The designer is a member and outlives this body, so it has to let go of its host before the
  // service is taken apart.
  designer_.setHost(nullptr);
  // The reader thread stops before anything it feeds goes away.
  midiInput_.reset();
}

// Raises the flag that the running export looks at, then drops this side's hold on it. Calling it
// again with no export running does nothing.
void SynthesizerService::cancelMixExport() {
  if (mixCancel_) mixCancel_->store(true);
  mixCancel_.reset();
}

// Arms MIDI for the first activation, or opens it now if the synthesizer is already on. Only the
// first call counts. An empty makeBackend means the default sequencer backend.
void SynthesizerService::openMIDIWhenActive(std::function<std::unique_ptr<MIDISequencerBackend>()> makeBackend) {
  if (opensMIDIWhenActive_ || midiInput_) return;
  opensMIDIWhenActive_ = true;
  makeMIDIBackend_ = std::move(makeBackend);
  if (isActive_) [[maybe_unused]] auto opening = openMIDI();
}

QCoro::Task<void> SynthesizerService::openMIDI() {
  if (opensMIDI_ || midiInput_) co_return;
  // Set before the first suspension, so a second activation during the preload does not open a
  // second input.
  opensMIDI_ = true;
  QPointer<SynthesizerService> self(this);
  // The sequencer's library and configuration load off the GUI thread; the
  // client's open then finds them made.
  const bool preloads = !makeMIDIBackend_;
  ThreadPoolWork<bool> preloading{[preloads] {
    if (preloads) preloadALSASequencer();
    return true;
  }};
  co_await preloading;
  // The service may have been destroyed while the pool worked, so `self` is tested before anything
  // is touched.
  if (!self || self->midiInput_) co_return;
  self->makeMIDIInput(self->makeMIDIBackend_ ? self->makeMIDIBackend_() : nullptr);
}

void SynthesizerService::connectDesigner() {
  designer_.setHost(this);
  designer_.randomizeEffects = defaults_.boolValue(proceduralEffectsKey);
}

void SynthesizerService::rememberRandomizeEffects(bool randomize) {
  if (persistsSettings_) (void)defaults_.set(proceduralEffectsKey, DefaultsValue(randomize));
}

std::span<const SynthFactoryPreset> SynthesizerService::factoryPresets() const { return synthFactoryPresets(); }

// Picks the newest of three sources: without track input, the design's own effects; with it, an
// edit not yet in the track's settings, then the chain the renderer reports, or the held settings
// while that report is out of date.
std::vector<SynthPedalSettings> SynthesizerService::liveEffects() const {
  if (!trackInput_) return soundDesign_ ? soundDesign_->effects : std::vector<SynthPedalSettings>{};
  const auto selected = static_cast<std::size_t>(selectedTrack_);
  const std::vector<SynthPedalSettings>& held = trackSettings_[selected].pedals;
  // A change still on its way to the renderer is newer than what it plays.
  if (soundDesign_ && soundDesign_->effects != held) return soundDesign_->effects;
  // An outdated readout may still describe the chain before the last edit, so the settings held
  // here are the better answer.
  if (!engine_.readoutIsCurrent()) return held;
  const SynthChainReadout& chain = engine_.readout().trackEffects[selected];
  std::vector<SynthPedalSettings> effects;
  for (std::size_t index = 0; index < chain.count; ++index) effects.push_back(chain.units[index].settings);
  return effects;
}

void SynthesizerService::readSettings() {
  defaults_.registerDefaults({{instrumentKey, DefaultsValue("aetherGlass")},
                              {tuningKey, DefaultsValue(0.0)},
                              {brightnessKey, DefaultsValue(0.48)},
                              {textureKey, DefaultsValue(0.28)},
                              {motionKey, DefaultsValue(0.2)},
                              {spaceKey, DefaultsValue(0.28)},
                              {masterGainKey, DefaultsValue(0.82)},
                              {octaveKey, DefaultsValue(4)}});
  // The design, visualizer and expression keys have no registered default. A missing or unknown
  // name falls back through value_or instead, as an unknown instrument name does here.
  instrument_ = fromRawValue<SynthInstrument>(defaults_.string(instrumentKey).value_or(QString()))
                    .value_or(SynthInstrument::aetherGlass);
  // Clamped on reading as on assignment: a damaged setting never plays.
  tuningCents_ = clampedSetting(defaults_.doubleValue(tuningKey), -100, 100, -100);
  brightness_ = clampedSetting(defaults_.doubleValue(brightnessKey), 0, 1, 0);
  texture_ = clampedSetting(defaults_.doubleValue(textureKey), 0, 1, 0);
  motion_ = clampedSetting(defaults_.doubleValue(motionKey), 0, 1, 0);
  space_ = clampedSetting(defaults_.doubleValue(spaceKey), 0, 1, 0);
  masterGain_ = clampedSetting(defaults_.doubleValue(masterGainKey), 0, 1, 0);
  // Clamped as 64 bits before the narrowing: a stored 4294967300 gives 7, while narrowed first it
  // would wrap to 4 and look valid.
  keyboardOctave_ = static_cast<int>(std::clamp<std::int64_t>(defaults_.integer(octaveKey), 1, 7));
  generatedVisualizer_ = fromRawValue<SynthGeneratedVisualizer>(defaults_.string(visualizerKey).value_or(QString()))
                             .value_or(SynthGeneratedVisualizer::terrain);
  abstractExpression_ = fromRawValue<SynthAbstractExpression>(defaults_.string(expressionKey).value_or(QString()))
                            .value_or(SynthAbstractExpression::soundDriven);
  if (const auto data = defaults_.data(designKey)) {
    soundDesign_ = decodedDesign(*data);
    // The next change stores the sound without it: its bytes are kept aside
    // first, once, rather than lost.
    if (!soundDesign_ && persistsSettings_) {
      defaults_.keepAside(designKey, QStringLiteral("The synthesizer's designed sound cannot be read."));
      defaults_.removeObject(designKey);
    }
  }
}

// Both callbacks hop to the main thread for anything that touches the service's state, and test
// `self` there because the service may be gone when the queued call runs. Only the live queue is
// fed from the reader thread itself.
void SynthesizerService::makeMIDIInput(std::unique_ptr<MIDISequencerBackend> backend) {
  QPointer<SynthesizerService> self(this);
  auto receive = [this, self](const SynthMIDIMessage& message) {
    // The reader thread: straight into the live queue, the engine's start
    // on the main thread.
    if (!acceptsLive_.load(std::memory_order_acquire)) return;
    // Uses `this` on the reader thread. That holds because the destructor ends midiInput_ before
    // the members it feeds.
    engine_.receiveLive(message);
    QMetaObject::invokeMethod(
        this,
        [self] {
          // Activity is tested again here, since the synthesizer may have been switched off after
          // the message was queued.
          if (self && self->isActive_) self->startIfActive();
        },
        Qt::QueuedConnection);
  };
  auto sourcesChanged = [this, self](const QStringList& names) {
    QMetaObject::invokeMethod(
        this,
        [self, names] {
          if (!self) return;
          // When the last source leaves, no note-off can come from it any more, so held notes
          // would sound on. The old list is compared before it is overwritten below; going from
          // empty to empty stops nothing.
          if (names.isEmpty() && !self->midiSourceNames_.isEmpty()) {
            self->clearPressedPreviewNotes();
            self->engine_.post(SynthRendererCommand::simple(SynthRendererCommand::Kind::stopPerformance));
          }
          if (names != self->midiSourceNames_) {
            self->midiSourceNames_ = names;
            emit self->midiSourceNamesChanged();
          }
        },
        Qt::QueuedConnection);
  };
  auto accepts = [](const QString& name) { return !isVCI300SourceName(name); };
  const QString name = QStringLiteral("Orvanta Synth MIDI");
  if (backend) {
    midiInput_ = std::make_unique<ModuleMIDIInput>(name, MIDISourceLimit::everyAcceptedSource, accepts, receive,
                                                   sourcesChanged, std::move(backend));
  } else {
    midiInput_ =
        std::make_unique<ModuleMIDIInput>(name, MIDISourceLimit::everyAcceptedSource, accepts, receive, sourcesChanged);
  }
}

// Stores and pushes even when the value is unchanged; only the signal depends on a change.
// setBrightness(1.4) stores 1, and is announced only if brightness was not 1 already.
void SynthesizerService::assignControl(double& field, double value, double low, double high, double notANumber) {
  const double clamped = clampedSetting(value, low, high, notANumber);
  if (field != clamped || std::isnan(field)) {
    field = clamped;
    emit soundChanged();
  }
  persistSoundSettings();
}

void SynthesizerService::setTuningCents(double value) { assignControl(tuningCents_, value, -100, 100, -100); }
void SynthesizerService::setBrightness(double value) { assignControl(brightness_, value, 0, 1, 0); }
void SynthesizerService::setTexture(double value) { assignControl(texture_, value, 0, 1, 0); }
void SynthesizerService::setMotion(double value) { assignControl(motion_, value, 0, 1, 0); }
void SynthesizerService::setSpace(double value) { assignControl(space_, value, 0, 1, 0); }
void SynthesizerService::setMasterGain(double value) { assignControl(masterGain_, value, 0, 1, 0); }

void SynthesizerService::setInstrument(SynthInstrument instrument) {
  if (instrument_ != instrument) {
    instrument_ = instrument;
    emit soundChanged();
  }
  persistSoundSettings();
}

// Unlike the other setters this neither validates, stores nor pushes. A caller has to check the
// design first and persist or push afterwards, as apply() does.
void SynthesizerService::setSoundDesign(std::optional<SynthSoundDesign> design) {
  if (soundDesign_ == design) return;
  soundDesign_ = std::move(design);
  emit soundChanged();
}

void SynthesizerService::setKeyboardOctave(int octave) {
  const int clamped = std::clamp(octave, 1, 7);
  if (clamped != keyboardOctave_) {
    keyboardOctave_ = clamped;
    emit keyboardOctaveChanged();
  }
  if (persistsSettings_) defaults_.set(octaveKey, DefaultsValue(static_cast<std::int64_t>(keyboardOctave_)));
}

// Sets the whole sound as one step. The flag turns the storing and pushing inside the setters into
// no-ops; without it the renderer would get a string of half-changed sounds. soundChanged still
// goes out for each field that changes, so a listener can see a mixture. The caller pushes once at
// the end.
void SynthesizerService::assignSound(const SynthParameters& parameters) {
  restoringTrackSound_ = true;
  setSoundDesign(parameters.design);
  setInstrument(parameters.instrument);
  setTuningCents(parameters.tuningCents);
  setBrightness(parameters.brightness);
  setTexture(parameters.texture);
  setMotion(parameters.motion);
  setSpace(parameters.space);
  setMasterGain(parameters.masterGain);
  restoringTrackSound_ = false;
}

// An invalid design rejects the whole sound, so the current one stays complete instead of taking
// half of the new one.
void SynthesizerService::apply(const SynthParameters& parameters) {
  if (parameters.design && !isValid(*parameters.design)) return;
  assignSound(parameters);
  persistSoundSettings();
}

void SynthesizerService::persistSoundSettings() {
  if (restoringTrackSound_) return;
  if (persistsSettings_) {
    std::optional<std::string> encoded;
    if (soundDesign_) {
      // If the design can't be written, `encoded` stays empty and the key is removed below, so an
      // older design is not left beside newer settings.
      if (auto text = KestrelwoodCore::writeJSON(encodeJSON(*soundDesign_))) encoded = std::move(*text);
    }
    if (encoded) {
      defaults_.set(designKey, DefaultsValue(QByteArray::fromStdString(*encoded)));
    } else {
      defaults_.removeObject(designKey);
    }
    defaults_.set(instrumentKey, DefaultsValue(rawValueString(instrument_)));
    defaults_.set(tuningKey, DefaultsValue(tuningCents_));
    defaults_.set(brightnessKey, DefaultsValue(brightness_));
    defaults_.set(textureKey, DefaultsValue(texture_));
    defaults_.set(motionKey, DefaultsValue(motion_));
    defaults_.set(spaceKey, DefaultsValue(space_));
    defaults_.set(masterGainKey, DefaultsValue(masterGain_));
  }
  // The push happens whether or not settings are stored: a service that does not persist still has
  // to be heard.
  pushParametersToRenderer();
}

void SynthesizerService::applyPerformanceSound(const SynthParameters& parameters) {
  if (!trackInput_) {
    apply(parameters);
    return;
  }
  if (parameters.design && !isValid(*parameters.design)) return;
  // Neither stored nor given to the selected track: the score plays on its
  // own and the studio stays as the user left it.
  assignSound(parameters);
  // perform() reads this when it ends and reloads the selected track's sound, which takes back the
  // lent one.
  performanceSoundLent_ = true;
  pushParametersToRenderer(false);
}

// Builds one install with the parameters, design runtime, effect chain and note generator, so they
// change together. While the synthesizer is off, or without a design, the install carries
// parameters only and the installed* records are cleared, which makes the next activation build
// everything afresh.
void SynthesizerService::pushParametersToRenderer(bool toTrack) {
  if (restoringTrackSound_) return;
  auto sound = std::make_unique<SynthSoundInstall>();
  sound->parameters.instrument = instrument_;
  sound->parameters.tuningCents = tuningCents_;
  sound->parameters.brightness = brightness_;
  sound->parameters.texture = texture_;
  sound->parameters.motion = motion_;
  sound->parameters.space = space_;
  sound->parameters.masterGain = masterGain_;
  sound->parameters.design = soundDesign_;
  // Runtimes are built here, off the render thread, and only while the
  // synthesizer plays; an unchanged design keeps the one that plays.
  if (isActive_ && soundDesign_) {
    // Compares the whole design, so a change to the master gain alone keeps the runtime, while any
    // edit to the design makes a new one.
    if (installedDesign_ == soundDesign_) {
      sound->keepsRuntime = true;
    } else if (auto runtime = installedDesign_ ? SynthDesignRuntime::make(*soundDesign_, installedDesign_->sample,
                                                                          installedImprint_)
                                               : SynthDesignRuntime::make(*soundDesign_)) {
      // An edit that keeps the sample region and mode keeps its imprint:
      // the analysis runs once per region, not once per edit.
      installedImprint_ = (*runtime)->sharedImprint();
      sound->runtime = std::move(*runtime);
      installedDesign_ = soundDesign_;
    } else {
      qCWarning(synthServiceLog) << "The sound plays without its design:" << runtime.error().message();
      // Forgetting the design matters: were it recorded as installed, the next push would ask the
      // renderer to keep a runtime it never received.
      installedDesign_.reset();
      installedImprint_.reset();
    }
  } else {
    installedDesign_.reset();
    installedImprint_.reset();
  }
  // The chain, with the delay lines of its new effects, is made here too
  // and only while the synthesizer plays; an effect that keeps its id and
  // kind continues the pedal that rings.
  SynthPedalChain chain;
  if (isActive_ && soundDesign_) {
    const auto& effects = soundDesign_->effects;
    chain = synthPedalChain(effects);
    // For each new effect, gives the index of the pedal it continues in the old chain, or none.
    // Going from A, B to B, C gives 1 and none: B goes on ringing from pedal 1 and C starts fresh.
    sound->effectSources = synthPedalSources(installedEffects_, chain);
    for (std::size_t index = 0; index < effects.size(); ++index) {
      const auto source = sound->effectSources[index];
      sound->effects.emplace_back(effects[index], !source);
      // An effect switched back on gets a line again in case the idle trim
      // took its own while it was bypassed.
      if (!source || effects[index].bypassed || *source >= installedBypassed_.size() ||
          !installedBypassed_[*source])
        continue;
      // Sized on the first need only, so the list stays empty when no effect needs a spare line; a
      // repeated resize changes nothing.
      sound->spareDelays.resize(effects.size());
      sound->spareDelays[index] = SynthPedalDSP::delayLine(effects[index].kind);
    }
  }
  // Replaced only now, because the source lookup and the bypass test above need the previous
  // chain. From here on installedBypassed_ runs parallel to it, entry for entry.
  installedEffects_ = std::move(chain);
  installedBypassed_.clear();
  if (!installedEffects_.empty()) {
    // A chain is filled only when there is a design, so soundDesign_ holds one here.
    for (const auto& effect : soundDesign_->effects) installedBypassed_.push_back(effect.bypassed);
  }
  // The chord and arpeggio generator, made here with its settings; equal
  // settings keep the one that plays, whatever the design's seed: the seed
  // is only a new generator's start.
  std::optional<SynthNoteSettings> notes;
  // With both chord and arpeggio off, the install neither keeps a generator nor brings one.
  if (isActive_ && soundDesign_ &&
      (soundDesign_->performance.chordEnabled || soundDesign_->performance.arpEnabled)) {
    notes = soundDesign_->performance;
    // An empty installedNotes_ never equals real settings, so switching the generator on always
    // makes a new one.
    if (notes == installedNotes_) {
      sound->keepsNoteGenerator = true;
    } else {
      sound->noteGenerator = std::make_unique<SynthNoteGenerator>(*notes, soundDesign_->seed);
    }
  }
  installedNotes_ = std::move(notes);
  engine_.post(SynthRendererCommand::install(std::move(sound)));
  // With track input on, the selected track plays and records this sound.
  if (trackInput_ && toTrack) postTrackSound(selectedTrack_);
}

void SynthesizerService::setAudioError(std::optional<QString> error) {
  if (audioError_ == error) return;
  audioError_ = std::move(error);
  emit audioErrorChanged();
}

void SynthesizerService::watchAudioConnection() {
  audio_.connectionEnded = [this] {
    // The error is set before the continuation and the signal, since perform() wakes on that
    // signal and reads audioError_ straight away.
    setAudioError(audio_.errorDescription());
    // Emptied before it is called, so it runs once, and a continuation that registers another one
    // does not have it wiped.
    if (auto next = std::exchange(afterConnection_, {})) next();
    emit audioConnectionEnded();
  };
}

void SynthesizerService::startIfActive() {
  if (!isActive_) return;
  audio_.start();
  // While a connection is still being made this is the previous attempt's text; the connection's
  // end replaces it.
  setAudioError(audio_.errorDescription());
}

void SynthesizerService::setActive(bool active) {
  // Whoever calls takes the activation back from the assistant's song.
  aiStudioOwnsActivation_ = false;
  const bool wanted = active && !selfTestRuns();
  if (wanted == isActive_) return;
  // Changed before any of the steps below, because pushParametersToRenderer() reads it to decide
  // whether runtimes and effects are built.
  isActive_ = wanted;
  emit isActiveChanged();
  if (!wanted) {
    stopMicrophone();
    designer_.abortSampleCapture();
    meterTimer_.stop();
    clearPressedPreviewNotes();
    // Shuts the reader thread's gate before the renderer is told to refuse input, so fewer late
    // messages land in the queue.
    acceptsLive_.store(false, std::memory_order_release);
    engine_.post(SynthRendererCommand::acceptsInput(false, nullptr));
    // The design's runtime goes with the input; its parameters stay.
    pushParametersToRenderer();
    switchStudio(false);
    audio_.pause();
    // Nothing renders any more: what waits lands here, so the status below
    // is the one after the switch-off, however far the stream had got.
    engine_.applyWhileStopped();
    refreshStatus();
    // An empty frame keeps the visuals from freezing on the last sound.
    setVisualFrame(SynthVisualFrame{});
    return;
  }
  // Input and its delay lines come first, then the studio, then the sound. The gate for live MIDI
  // opens only after all of that is queued.
  engine_.post(SynthRendererCommand::acceptsInput(true, std::make_unique<SynthDelayLines>()));
  switchStudio(true);
  pushParametersToRenderer();
  acceptsLive_.store(true, std::memory_order_release);
  startIfActive();
  startMeterTimer();
  if (opensMIDIWhenActive_) [[maybe_unused]] auto opening = openMIDI();
}

// A note already held is ignored, so a repeating key does not strike it again until it has been
// released from the set.
void SynthesizerService::pressPreviewNote(int note, int velocity) {
  if (!isActive_ || pressedPreviewNotes_.contains(note)) return;
  pressedPreviewNotes_.insert(note);
  emit pressedPreviewNotesChanged();
  startIfActive();
  // Clamped to a byte before the cast, which would otherwise wrap: 300 becomes 255, not 44.
  engine_.post(
      SynthRendererCommand::note(SynthMIDIMessage::noteOn(0, static_cast<std::uint8_t>(std::clamp(note, 0, 255)),
                                                          static_cast<std::uint8_t>(std::clamp(velocity, 0, 255)))));
}

// Sent even when the synthesizer is off, so a release is not swallowed by a switch-off in between.
void SynthesizerService::sendNoteOff(int channel, int note, int velocity) {
  engine_.post(SynthRendererCommand::note(SynthMIDIMessage::noteOff(
      static_cast<std::uint8_t>(std::clamp(channel, 0, 255)), static_cast<std::uint8_t>(std::clamp(note, 0, 255)),
      static_cast<std::uint8_t>(std::clamp(velocity, 0, 255)))));
}

void SynthesizerService::stopPerformance() {
  // perform() sees this on its next poll, at most about a tenth of a second later, and ends with
  // an error. Without a performance the flag stays down, so it can't stop a later one.
  if (aiPerformanceID_) performanceStopRequested_ = true;
  engine_.post(SynthRendererCommand::simple(SynthRendererCommand::Kind::stopPerformance));
}

// Plays one performance and returns when it ends: it connects if needed, posts the performance,
// then polls the readout until its id is completed, refused, stopped or overdue. The service may
// be destroyed at each suspension, so the guarded pointers are tested after every wait.
QCoro::Task<std::expected<void, QString>> SynthesizerService::perform(SynthPerformance performance) {
  if (aiPerformanceID_) {
    co_return std::unexpected(QStringLiteral("A synth performance is already playing; stop it before starting another"));
  }
  // However it ends, the live sound goes back to the selected track's.
  const QPointer<SynthesizerService> owner(this);
  // Declared before the `finish` guard and so run after it: the performance is cancelled first,
  // then the track's sound returns.
  const auto giveBack = qScopeGuard([owner] {
    if (!owner || !owner->performanceSoundLent_) return;
    owner->performanceSoundLent_ = false;
    if (owner->trackInput_) owner->loadSelectedTrackSound();
  });
  startIfActive();
  if (audio_.isConnecting()) {
    // A server that went away is connected again on a worker first.
    co_await qCoro(this, &SynthesizerService::audioConnectionEnded);
    if (!owner) co_return std::unexpected(QStringLiteral("The synthesizer is no longer available"));
  }
  if (audioError_) co_return std::unexpected(*audioError_);
  // The renderer refuses a second performance; the readout tells without a lock.
  if (!isActive_ || !engine_.readout().performanceID.isNull()) {
    co_return std::unexpected(QStringLiteral("The synth audio engine is inactive or already performing"));
  }
  const QUuid id = QUuid::createUuid();
  // The coroutine's own share keeps the clock alive across the waits even if the service goes.
  const std::shared_ptr<Clock> clock = clock_;
  // Leaves 15 seconds beyond the nominal length: a 60-second performance is given up after 75.
  const double deadline = clock->uptime() + performance.duration + 15;
  auto install = std::make_unique<SynthPerformanceInstall>();
  install->performance = std::move(performance);
  install->id = id;
  engine_.post(SynthRendererCommand::startPerformance(std::move(install)));
  aiPerformanceID_ = id;
  performanceStopRequested_ = false;
  // Every way out, a destroyed (given up) wait included, ends it here.
  const QPointer<SynthesizerService> self(this);
  const auto finish = qScopeGuard([self, id] {
    if (!self) return;
    self->aiPerformanceID_.reset();
    self->performanceStopRequested_ = false;
    self->engine_.post(SynthRendererCommand::cancelPerformance(id));
  });
  bool shown = false;
  ClockSleepSlot wait;
  for (;;) {
    const SynthRendererReadout& readout = engine_.readout();
    // Tested before the stop condition, because a performance that played to its end is no longer
    // the running one either and would be taken for a stopped one.
    if (readout.completedPerformanceID == id) {
      // Below -120 dBFS nothing was heard: a recording of it holds silence.
      if (readout.performancePeak < 1e-6) {
        co_return std::unexpected(QStringLiteral(
            "The synth performance played to its end but was silent (peak 0.0); check the synthesizer's volume"));
      }
      co_return {};
    }
    if (readout.refusedPerformanceID == id) {
      co_return std::unexpected(QStringLiteral("The synth audio engine is inactive or already performing"));
    }
    const bool running = readout.performanceID == id;
    // The renderer takes the posted performance up later, so the first polls may not show it yet.
    // Its absence means a stop only once it has been seen running.
    shown = shown || running;
    if (performanceStopRequested_ || (shown && !running)) {
      co_return std::unexpected(QStringLiteral("Synth performance was stopped before completion"));
    }
    if (clock->uptime() >= deadline) {
      co_return std::unexpected(QStringLiteral("Audio render clock stopped; performance cancelled"));
    }
    // The wait is what lets the main thread go on; the readout is fetched again after it, not held
    // across it.
    co_await ClockSleep{*clock, 0.1, wait};
    if (!self) co_return std::unexpected(QStringLiteral("Synth performance was stopped before completion"));
  }
}

void SynthesizerService::applyFactoryPreset(const QString& id) {
  const auto presets = synthFactoryPresets();
  const auto found = std::ranges::find(presets, id, &SynthFactoryPreset::id);
  // An unknown id leaves both the sound and a running sample capture alone.
  if (found == presets.end()) return;
  // A sample still decoding would land in the preset's sound.
  designer_.abortSampleCapture();
  SynthParameters sound = found->sound;
  // Tuning belongs to the player, not the preset, so the current value is carried over. `sound` is
  // a copy, and the preset itself stays as it is.
  sound.tuningCents = tuningCents_;
  apply(sound);
}

void SynthesizerService::setShowsTracks(bool shows) {
  if (showsTracks_ != shows) {
    showsTracks_ = shows;
    emit showsTracksChanged();
  }
  // Showing the tracks turns their input on, but hiding them does not turn it off here.
  if (shows) enableTrackInput();
}

void SynthesizerService::setGeneratedVisualizer(SynthGeneratedVisualizer visualizer) {
  // Picking the mode that is already set stops here, with no signal and no write.
  if (generatedVisualizer_ == visualizer) return;
  generatedVisualizer_ = visualizer;
  emit generatedVisualizerChanged();
  if (persistsSettings_) defaults_.set(visualizerKey, rawValueString(visualizer));
}

void SynthesizerService::setAbstractExpression(SynthAbstractExpression expression) {
  if (abstractExpression_ == expression) return;
  abstractExpression_ = expression;
  emit abstractExpressionChanged();
  if (persistsSettings_) defaults_.set(expressionKey, rawValueString(expression));
}

void SynthesizerService::setFullDesktopVisualizerActive(bool active) {
  if (fullDesktopVisualizerActive_ == active) return;
  fullDesktopVisualizerActive_ = active;
  emit fullDesktopVisualizerActiveChanged();
}

void SynthesizerService::startMeterTimer() {
  meterTimer_.stop();
  // Each start connects again, so without this a restarted timer would call meterTick() twice per
  // timeout, then three times.
  meterTimer_.disconnect();
  // Integer division gives 33 ms, about 30 ticks a second, with the expanded features; otherwise
  // 200 ms, five a second.
  meterTimer_.setInterval(expandedFeaturesActive_ ? 1000 / 30 : 200);
  connect(&meterTimer_, &QTimer::timeout, this, &SynthesizerService::meterTick);
  meterTimer_.start();
}

void SynthesizerService::meterTick() {
  // Everything below reads the readout, so what the renderer sent is collected first.
  engine_.collect();
  designer_.updateRecordingMeter();
  setVisualFrame(SynthVisualFrame::from(engine_.readout()));
  // Said once, when the generator fills.
  const bool full = engine_.readout().noteGeneratorFull;
  // Only the change to full shows the message. Once the readout says it is no longer full, the
  // flag drops and a later filling is reported again.
  if (full != noteGeneratorFull_) {
    noteGeneratorFull_ = full;
    if (full) designer_.showMessage(tr("Note generator capacity reached. Press Stop All Notes to reset."));
  }
  studioMeterTick_ = (studioMeterTick_ + 1) % 3;
  // With the expanded features each third tick refreshes the status, roughly every 100 ms; at the
  // slow rate every tick does.
  if (!expandedFeaturesActive_ || studioMeterTick_ == 0) refreshStatus();
  if (!expandedFeaturesActive_) trimIdleEffectMemory();
}

// Takes back delay memory that bypassed effects and idle tracks hold. Room for the returned
// buffers is reserved on this thread, so the renderer can hand them over without allocating.
void SynthesizerService::trimIdleEffectMemory() {
  // Room for the lines of the bypassed effects that hold one, if any.
  std::size_t lines = 0;
  for (std::size_t index = 0; index < installedBypassed_.size(); ++index) {
    // Effects of a kind without a delay line are not counted. A bypassed one with a line, a
    // bypassed one without and a playing one with a line make 1.
    if (installedBypassed_[index] && SynthPedalDSP::delayFloats(installedEffects_[index].second) > 0) ++lines;
  }
  // A playing studio gives nothing: no room is made for it.
  const SynthStudioReadout& studio = engine_.readout().studio;
  std::array<bool, SynthTrackStudio::trackCount> room{};
  for (std::size_t index = 0; index < room.size(); ++index)
    room[index] = !studio.playing && (studio.tracks[index].idleLines > 0 || studio.tracks[index].idleEcho);
  const bool tracks = std::ranges::any_of(room, std::identity{});
  std::unique_ptr<SynthEffectMemory> memory;
  if (lines > 0 || tracks) {
    memory = std::make_unique<SynthEffectMemory>();
    memory->lines.reserve(lines);
  }
  if (tracks) {
    TrackTrim& trim = *trackTrim_;
    for (std::size_t index = 0; index < room.size(); ++index) {
      memory->trackLines[index].reserve(studio.tracks[index].idleLines);
      // Counts trims sent but not yet returned. Until it is back at zero, a track may lose its
      // lines at any moment, which restoreTrimmedTrackEffects() has to allow for.
      if (room[index]) ++trim.out[index];
    }
    // Holds the shared record, not the service, so a trim that returns late still finds valid
    // memory.
    memory->freed = [trim = trackTrim_, round = trim.round, room](const SynthEffectMemory& returned) {
      // A restore starts a new round with zeroed counters. A trim from round 4 that returns in
      // round 5 is ignored here; counted, it would take `out` from 0 to -1.
      if (trim->round != round) return;
      for (std::size_t index = 0; index < room.size(); ++index) {
        if (!room[index]) continue;
        --trim->out[index];
        if (returned.took(index)) trim->taken[index] = true;
      }
    };
  }
  // Posted even when there is nothing to make room for; the memory is null then.
  engine_.post(SynthRendererCommand::trimIdleEffectMemory(std::move(memory)));
}

// Gives the tracks back what trims took, or may still take. Trims report asynchronously, so a
// track with one still out is restored as well.
void SynthesizerService::restoreTrimmedTrackEffects() {
  // Trims that came back say what they took.
  engine_.collect();
  TrackTrim& trim = *trackTrim_;
  // Switched off, the tracks hold nothing; switching on makes it all.
  if (!isActive_) return;
  auto edit = SynthStudioEdit::make(SynthStudioEdit::Kind::switchOn);
  // Only effect memory is missing, so the tracks' runtimes are kept as they are.
  edit->keepsRuntimes.fill(true);
  bool restores = false;
  for (std::size_t index = 0; index < trackSettings_.size(); ++index) {
    // A track that lost nothing and has no trim under way is left out of the edit.
    if (!trim.taken[index] && trim.out[index] == 0) continue;
    edit->prepareSwitchOn(static_cast<int>(index), trackSettings_[index].sound, true, &trackSettings_[index].pedals);
    restores = true;
  }
  // Trims already out reach the renderer before this edit does.
  trim = TrackTrim{trim.round + 1};
  if (restores) postStudio(std::move(edit));
}

// An equal frame is dropped, so silence does not repaint the visuals on every tick.
void SynthesizerService::setVisualFrame(SynthVisualFrame frame) {
  if (visualFrame_ == frame) return;
  visualFrame_ = std::move(frame);
  emit visualFrameChanged();
}

// Returns a copy of the state at this moment; a performance counts as running exactly while
// perform() holds its id.
SynthesizerStatus SynthesizerService::status() const {
  SynthesizerStatus status;
  status.isActive = isActive_;
  status.generatedVisualizer = generatedVisualizer_;
  status.abstractExpression = abstractExpression_;
  status.studioStatus = studioStatus_;
  status.aiScore = aiScore_;
  status.lastPerformedScore = lastPerformedScore_;
  status.isPerformingScore = aiPerformanceID_.has_value();
  return status;
}

SynthParameters SynthesizerService::parameters() const {
  SynthParameters parameters;
  parameters.instrument = instrument_;
  parameters.tuningCents = tuningCents_;
  parameters.brightness = brightness_;
  parameters.texture = texture_;
  parameters.motion = motion_;
  parameters.space = space_;
  parameters.masterGain = masterGain_;
  parameters.design = soundDesign_;
  // The effects are taken from what plays, not from the stored design, because with track input
  // the renderer's chain can be ahead of it.
  if (parameters.design) parameters.design->effects = liveEffects();
  return parameters;
}

}  // namespace Orvanta
