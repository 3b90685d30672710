// The service's studio side: tracks and their sounds, the transport, takes,
// the status, and sessions and mixes, whose file work runs on workers.
#include <qcoro/qcorotimer.h>
#include <qcoro/qcorosignal.h>
#include <QPointer>

#include <algorithm>
#include <chrono>

#include "app/platform/threads/ThreadPoolWork.h"
#include "core/AtomicFile.h"
#include "app/synth/dsp/SynthModulation.h"
#include "app/synth/engine/SynthStudioMixdown.h"
#include "app/synth/service/SynthesizerService.h"

namespace Orvanta {

namespace {

using Edit = SynthStudioEdit::Kind;

const QString drumKitID = QStringLiteral("drumKit");
const QString micSampleID = QStringLiteral("micSample");

// Room is added while fewer than this many notes are free.

// A read package and the studio restored from it, both made on a worker:
// the restore reads the designs' sample files.
struct RestoredSession {
  SynthStudioSnapshot snapshot;
  std::unique_ptr<SynthTrackStudio> studio;
};

std::expected<RestoredSession, QString> restoredSession(const std::filesystem::path& location) {
  auto read = readSynthStudioPackage(location);
  if (!read) return std::unexpected(read.error());
  RestoredSession session{std::move(*read), std::make_unique<SynthTrackStudio>()};
  restoreSynthStudio(*session.studio, session.snapshot);
  return session;
}

}  // namespace

bool SynthesizerService::isDrumKitSelected() const {
  return trackSettings_[static_cast<std::size_t>(selectedTrack_)].instrumentID == drumKitID;
}

QString SynthesizerService::soundTitle() const {
  if (isDrumKitSelected()) return tr("Drum Kit");
  if (selectedTrackIsMicrophoneSample()) return tr("Mic Texture");
  return displayName(instrument_);
}

void SynthesizerService::postStudio(std::unique_ptr<SynthStudioEdit> edit) {
  // The tracks are about to sound: what the idle trim took comes back first.
  switch (edit->kind) {
    case Edit::togglePlayback:
    case Edit::record:
    case Edit::select:
    case Edit::enableInput: restoreTrimmedTrackEffects(); break;
    case Edit::trackSound:
      if (edit->track == selectedTrack_) restoreTrimmedTrackEffects();
      break;
    default: break;
  }
  engine_.post(SynthRendererCommand::install(std::move(edit)));
  // Nothing renders: the change lands here, as no stream can run it.
  if (!audio_.isRunning()) engine_.applyWhileStopped();
}

bool SynthesizerService::studioRecordsOrWaits() const {
  return std::ranges::any_of(studioStatus_.tracks,
                             [](const SynthTrackInfo& track) { return track.isRecording || track.isQueued; });
}

void SynthesizerService::trackSoundChanged(int track) {
  if (track == selectedTrack_) {
    loadSelectedTrackSound();
  } else {
    postTrackSound(track);
  }
  emit soundChanged();
  refreshStatus();
}

void SynthesizerService::postTrackSound(int track) {
  if (track < 0 || track >= SynthTrackStudio::trackCount) return;
  const auto index = static_cast<std::size_t>(track);
  TrackSettings& settings = trackSettings_[index];
  if (track == selectedTrack_) {
    const auto before = settings.pedals;
    settings.take(parameters());
    if (settings.instrumentID != drumKitID && settings.instrumentID != micSampleID)
      settings.instrumentID = rawValueString(instrument_);
    auto edit = SynthStudioEdit::make(Edit::trackSound, track);
    prepareTrackSound(*edit, index);
    postStudio(std::move(edit));
    automateChangedPedals(before, settings.pedals);
    return;
  }
  // Another track's recorded audio keeps the track as it is.
  if (index < studioStatus_.tracks.size() && studioStatus_.tracks[index].hasAudio &&
      engine_.readout().studio.tracks[index].hasAudio)
    return;
  auto edit = SynthStudioEdit::make(Edit::trackSound, track);
  prepareTrackSound(*edit, index);
  postStudio(std::move(edit));
}

void SynthesizerService::automateChangedPedals(const std::vector<SynthPedalSettings>& before,
                                               const std::vector<SynthPedalSettings>& after) {
  // Every way an effect changes (the track's cards, the sound drawer, the
  // assistant) comes here: while the take runs each changed effect is a
  // point at the playhead; the renderer drops it unless the track records.
  if (!studioRecordsOrWaits()) return;
  for (const SynthPedalSettings& pedal : after) {
    const auto old = std::ranges::find(before, pedal.id, &SynthPedalSettings::id);
    if (old == before.end() || old->kind != pedal.kind || *old == pedal || pedal.id == pointedPedal_) continue;
    postAutomationPoint(normalized(pedal));
  }
}

void SynthesizerService::postAutomationPoint(const SynthPedalSettings& settings) {
  auto edit = SynthStudioEdit::make(Edit::automate, selectedTrack_);
  edit->automated = settings;
  postStudio(std::move(edit));
}

void SynthesizerService::prepareTrackSound(SynthStudioEdit& edit, std::size_t track) {
  const TrackSettings& settings = trackSettings_[track];
  const bool keepsRuntime = trackRuntimeDesigns_[track] == settings.sound.design;
  auto chain = synthPedalChain(settings.pedals);
  edit.prepareSound(settings.sound, settings.instrumentID, synthPedalSources(trackChains_[track], chain), keepsRuntime,
                    isActive_);
  trackChains_[track] = std::move(chain);
  if (!keepsRuntime) trackRuntimeDesigns_[track] = edit.runtime ? settings.sound.design : std::nullopt;
}

void SynthesizerService::switchStudio(bool on) {
  if (!on) {
    postStudio(SynthStudioEdit::make(Edit::switchOff));
    trackRuntimeDesigns_.fill(std::nullopt);
    return;
  }
  // The readout is current: nothing renders while the synthesizer is off.
  if (!audio_.isRunning()) engine_.applyWhileStopped();
  const SynthStudioReadout& studio = engine_.readout().studio;
  auto edit = SynthStudioEdit::make(Edit::switchOn);
  for (std::size_t index = 0; index < trackSettings_.size(); ++index) {
    const auto& row = studio.tracks[index];
    const bool sounds =
        row.hasAudio || row.noteCount > 0 || (trackInput_ && static_cast<int>(index) == selectedTrack_);
    const SynthParameters& sound = trackSettings_[index].sound;
    if (!sounds) {
      // Its runtime goes: none is made for a track that does not sound.
      trackRuntimeDesigns_[index].reset();
      continue;
    }
    const bool keeps = sound.design && trackRuntimeDesigns_[index] == sound.design;
    edit->prepareSwitchOn(static_cast<int>(index), sound, keeps, &trackSettings_[index].pedals);
    if (!keeps) trackRuntimeDesigns_[index] = edit->runtimes[index] ? sound.design : std::nullopt;
  }
  postStudio(std::move(edit));
  // What earlier trims took is made good by this edit.
  *trackTrim_ = TrackTrim{trackTrim_->round + 1};
}

SynthesizerService::TrackSettingsList SynthesizerService::inputTrackSettings() const {
  TrackSettingsList settings = trackSettings_;
  if (!trackInput_) {
    TrackSettings& selected = settings[static_cast<std::size_t>(selectedTrack_)];
    selected.take(parameters());
    if (selected.instrumentID != drumKitID && selected.instrumentID != micSampleID)
      selected.instrumentID = rawValueString(instrument_);
  }
  return settings;
}

void SynthesizerService::enableTrackInput() {
  if (!trackInput_) {
    trackSettings_ = inputTrackSettings();
    trackInput_ = true;
    auto edit = SynthStudioEdit::make(Edit::enableInput, selectedTrack_);
    prepareTrackSound(*edit, static_cast<std::size_t>(selectedTrack_));
    postStudio(std::move(edit));
  }
  pushParametersToRenderer();
  refreshStatus();
}

void SynthesizerService::setSelectedTrack(int track) {
  if (track < 0 || track >= SynthTrackStudio::trackCount || studioRecordsOrWaits()) return;
  leaveSelectedTrackFor(track);
  postStudio(SynthStudioEdit::make(Edit::select, track));
  if (trackInput_) loadSelectedTrackSound();
  emit soundChanged();
  refreshStatus();
}

void SynthesizerService::leaveSelectedTrackFor(int track) {
  if (track == selectedTrack_) return;
  clearPressedPreviewNotes();
  // The input monitors into the track it was started for.
  stopMicrophone();
  engine_.post(SynthRendererCommand::simple(SynthRendererCommand::Kind::stopPerformance));
  designer_.abortSampleCapture();
  designer_.clearHistory();
  selectedTrack_ = track;
  emit selectedTrackChanged();
}

void SynthesizerService::loadSelectedTrackSound() {
  const SynthParameters sound = trackSettings_[static_cast<std::size_t>(selectedTrack_)].sound;
  restoringTrackSound_ = true;
  setInstrument(sound.instrument);
  setTuningCents(sound.tuningCents);
  setBrightness(sound.brightness);
  setTexture(sound.texture);
  setMotion(sound.motion);
  setSpace(sound.space);
  setMasterGain(sound.masterGain);
  setSoundDesign(sound.design);
  restoringTrackSound_ = false;
  // The free-play sound in the user defaults stays as it was.
  pushParametersToRenderer();
}

void SynthesizerService::selectInstrument(int track, const QString& instrumentID) {
  if (studioBusy_ || track < 0 || track >= SynthTrackStudio::trackCount) return;
  const bool drums = instrumentID == drumKitID;
  const bool microphone = instrumentID == micSampleID;
  const auto instrument = fromRawValue<SynthInstrument>(instrumentID);
  if (!drums && !microphone && !instrument) return;
  enableTrackInput();
  const auto index = static_cast<std::size_t>(track);
  // The microphone's sample only on a track that holds a texture; the
  // track keeps its instrument beneath it.
  if (microphone && !trackTextures_[index]) {
    refreshStatus();
    return;
  }
  if (studioStatus_.tracks.size() > index && studioStatus_.tracks[index].hasAudio &&
      engine_.readout().studio.tracks[index].hasAudio)
    return;
  TrackSettings& settings = trackSettings_[index];
  settings.instrumentID = instrumentID;
  if (instrument) settings.sound.instrument = *instrument;
  trackSoundChanged(track);
}

void SynthesizerService::toggleStudioPlayback() {
  // A note edit or a capture under way would find the studio moved.
  if (studioBusy_) return;
  if (!studioStatus_.playing) {
    startIfActive();
    // Play waits for the server's answer, so silence is said, not played.
    if (audio_.isConnecting()) {
      // A failed connection is said, not tried again.
      afterConnection_ = [this] { audioError_ ? setStudioMessage(*audioError_) : toggleStudioPlayback(); };
      return;
    }
  }
  if (audioError_) {
    setStudioMessage(*audioError_);
    return;
  }
  postStudio(SynthStudioEdit::make(Edit::togglePlayback));
  refreshStatus();
}

void SynthesizerService::stopStudio() {
  postStudio(SynthStudioEdit::make(Edit::stop));
  refreshStatus();
}

void SynthesizerService::seekStudio(int bar) {
  if (studioBusy_ || studioStatus_.playing) return;
  // A track's held or pedal-held voice belongs to where the playhead was.
  engine_.post(SynthRendererCommand::simple(SynthRendererCommand::Kind::releaseStudioVoices));
  auto edit = SynthStudioEdit::make(Edit::seek);
  edit->beat = std::max(0, bar - 1) * 4.0;
  postStudio(std::move(edit));
  refreshStatus();
}

void SynthesizerService::setStudioTempo(double bpm, std::int64_t bars) {
  if (studioBusy_) return;
  auto edit = SynthStudioEdit::make(Edit::tempo);
  // Clamped here as in the studio: a session file only holds what reads back.
  edit->bpm = SynthTrackStudio::clampedBpm(bpm);
  edit->bars = SynthTrackStudio::clampedBars(bars);
  postStudio(std::move(edit));
  refreshStatus();
}

void SynthesizerService::setStudioSongMode(bool songMode) {
  if (studioBusy_) return;
  auto edit = SynthStudioEdit::make(Edit::songMode);
  edit->flag = songMode;
  postStudio(std::move(edit));
  refreshStatus();
}

void SynthesizerService::setStudioMetronome(bool on) {
  auto edit = SynthStudioEdit::make(Edit::metronome);
  edit->flag = on;
  postStudio(std::move(edit));
  refreshStatus();
}

void SynthesizerService::setTrackMix(int track, double gain, bool muted, bool solo) {
  if (track < 0 || track >= SynthTrackStudio::trackCount || !std::isfinite(gain)) return;
  TrackSettings& settings = trackSettings_[static_cast<std::size_t>(track)];
  settings.gain = std::clamp(gain, 0.0, 1.0);
  settings.muted = muted;
  settings.solo = solo;
  auto edit = SynthStudioEdit::make(Edit::trackMix, track);
  edit->gain = settings.gain;
  edit->muted = muted;
  edit->solo = solo;
  postStudio(std::move(edit));
  refreshStatus();
}

void SynthesizerService::clearTrack(int track) {
  // Clearing while any take runs would stop the studio under it.
  if (studioBusy_ || studioRecordsOrWaits()) return;
  stopMicrophone();
  if (track < 0 || track >= SynthTrackStudio::trackCount) {
    // No track to empty; what plays of the studio still ends.
    engine_.post(SynthRendererCommand::simple(SynthRendererCommand::Kind::releaseStudioVoices));
    refreshStatus();
    return;
  }
  const auto index = static_cast<std::size_t>(track);
  // A cleared track keeps nothing: sound, effects, drums and texture are a
  // new track's, as the renderer's empty track is.
  trackSettings_[index] = TrackSettings{};
  trackTextures_[index].reset();
  postStudio(SynthStudioEdit::make(Edit::clearTrack, track));
  // The empty track holds no runtime and no effects.
  trackRuntimeDesigns_[index].reset();
  trackChains_[index].clear();
  if (track != selectedTrack_) {
    postTrackSound(track);
  } else {
    // The controls show the new track's sound, and it reaches the track.
    loadSelectedTrackSound();
  }
  refreshStatus();
}

void SynthesizerService::startTrackRecording(int track) {
  // A sample the designer records or imports would change the sound mid-take.
  if (studioBusy_ || designer_.busy || designer_.recording || !isActive_) return;
  if (track < 0 || track >= SynthTrackStudio::trackCount) return;
  // The live microphone would play into the take.
  if (microphoneMonitoring_) {
    setStudioMessage(tr("Capture the mic texture before recording MIDI."));
    return;
  }
  startIfActive();
  if (audio_.isConnecting()) {
    afterConnection_ = [this, track] { audioError_ ? setStudioMessage(*audioError_) : startTrackRecording(track); };
    return;
  }
  if (audioError_) {
    setStudioMessage(*audioError_);
    return;
  }
  enableTrackInput();
  if (track != selectedTrack_) setSelectedTrack(track);
  if (track != selectedTrack_) return;
  const auto index = static_cast<std::size_t>(track);
  const bool holdsContent = index < studioStatus_.tracks.size() &&
                            (studioStatus_.tracks[index].hasAudio || studioStatus_.tracks[index].noteCount > 0);
  if (holdsContent || studioRecordsOrWaits()) {
    setStudioMessage(tr("Choose an empty track to record."));
    refreshStatus();
    return;
  }
  setStudioMessage(std::nullopt);
  postStudio(SynthStudioEdit::make(Edit::record, track));
  refreshStatus();
}

void SynthesizerService::growRecordingStores(const SynthStudioReadout& readout) {
  for (std::size_t index = 0; index < readout.tracks.size(); ++index) {
    const auto& track = readout.tracks[index];
    if (!(track.recording || track.queued) || track.noteCapacity == 0) continue;
    // One page ahead of the take, made here: the render thread only fills
    // slots. A page a refresh is enough at five refreshes a second.
    const std::size_t pages = track.noteCapacity / SynthNoteStorage::pageSize;
    if (pages >= SynthNoteStorage::maximumPages ||
        track.noteCapacity - std::min(track.noteCount, track.noteCapacity) >= SynthNoteStorage::pageSize)
      continue;
    auto edit = SynthStudioEdit::make(Edit::growNotes, static_cast<int>(index));
    edit->pages.push_back(SynthNoteStorage::makePage());
    postStudio(std::move(edit));
  }
}

void SynthesizerService::trimIdleStores(const SynthStudioReadout& readout) {
  // A snapshot out shares the stores: they stay as they are meanwhile.
  if (studioBusy_) return;
  for (std::size_t index = 0; index < readout.tracks.size(); ++index) {
    const auto& track = readout.tracks[index];
    if (track.recording || track.queued) continue;
    const std::size_t used = (track.noteCount + SynthNoteStorage::pageSize - 1) / SynthNoteStorage::pageSize;
    const std::size_t pages = track.noteCapacity / SynthNoteStorage::pageSize;
    if (pages <= used) continue;
    auto edit = SynthStudioEdit::make(Edit::trimNotes, static_cast<int>(index));
    edit->pages.reserve(pages - used);
    postStudio(std::move(edit));
  }
}

void SynthesizerService::setStudioMessage(std::optional<QString> message) {
  if (studioMessage_ == message) return;
  studioMessage_ = std::move(message);
  emit studioMessageChanged();
}

void SynthesizerService::setStudioBusy(bool busy) {
  if (studioBusy_ == busy) return;
  studioBusy_ = busy;
  emit studioBusyChanged();
}

void SynthesizerService::refreshStatus() {
  engine_.collect();
  const SynthStudioReadout readout = engine_.readout().studio;
  growRecordingStores(readout);
  trimIdleStores(readout);
  // What stops in the render thread waits there to be freed here.
  if (++collectTick_ >= 10) {
    collectTick_ = 0;
    postStudio(SynthStudioEdit::make(Edit::collect));
  }
  watchEditorTrack(readout);
  setEffectReadouts(liveEffectReadouts());
  watchMicrophone();
  // A designed sound's silent bypassed effects give their lines back also
  // while an expanded view holds the meter's tick from trimming.
  if (soundDesign_) trimIdleEffectMemory();
  SynthStudioStatus status;
  for (std::size_t index = 0; index < readout.tracks.size(); ++index) {
    const auto& row = readout.tracks[index];
    const TrackSettings& settings = trackSettings_[index];
    SynthTrackInfo info;
    info.id = static_cast<int>(index);
    info.hasAudio = (row.hasAudio || row.noteCount > 0) && !row.queued;
    info.isRecording = row.recording || row.holding;
    info.isQueued = row.queued;
    info.muted = row.muted;
    info.solo = row.solo;
    info.gain = row.gain;
    info.pedals = settings.pedals;
    info.instrumentID = settings.instrumentID;
    info.drumVariation = settings.drumVariation;
    info.drumStyle = settings.drumStyle;
    info.drumKitSeed = settings.drumKitSeed;
    info.quantization = settings.quantization;
    info.noteCount = static_cast<std::int64_t>(row.noteCount);
    info.automationCount = static_cast<std::int64_t>(row.automationCount);
    info.micFrames = trackTextures_[index] ? static_cast<std::int64_t>(trackTextures_[index]->samples().size()) : 0;
    status.memoryBytes += row.memoryBytes;
    status.tracks.push_back(std::move(info));
  }
  status.playing = readout.playing;
  status.bpm = static_cast<int>(readout.bpm);
  status.bars = static_cast<int>(readout.bars);
  status.songMode = readout.songMode;
  status.metronome = readout.metronome;
  status.beat = readout.beat;
  status.lengthBeats = readout.lengthBeats;
  const double loop = static_cast<double>(synthStudioLoopFrames(readout.bpm, readout.bars));
  status.position = readout.songMode ? readout.beat / std::max(readout.lengthBeats, 1.0)
                                     : static_cast<double>(readout.position) / std::max(loop, 1.0);
  const QString text = synthStudioMessageText(readout.message);
  if (!text.isEmpty()) status.message = text;
  if (status != studioStatus_) {
    studioStatus_ = std::move(status);
    emit studioStatusChanged();
  }
  // Every refresh: the studio's message comes back after another text.
  if (!text.isEmpty()) setStudioMessage(tr(text.toUtf8().constData()));
  // The assistant's song has ended: the synthesizer it switched on goes off.
  if (aiStudioOwnsActivation_ && !studioStatus_.playing) {
    aiStudioOwnsActivation_ = false;
    setActive(false);
  }
}

void SynthesizerService::setExpandedSurface(const QString& id, bool visible) {
  if (visible) {
    expandedSurfaces_.insert(id);
  } else {
    expandedSurfaces_.erase(id);
  }
  setFullDesktopVisualizerActive(expandedSurfaces_.contains(QStringLiteral("fullDesktop")));
  const bool active = !expandedSurfaces_.empty();
  if (active == expandedFeaturesActive_) return;
  expandedFeaturesActive_ = active;
  if (!active) {
    designer_.abortSampleCapture();
    // The microphone is the expanded view's: nothing captures once it closes.
    stopMicrophone();
  }
  emit expandedFeaturesActiveChanged();
  // Without an expanded view no note data is kept.
  if (!active) {
    refreshEditorNotes();
    setEffectReadouts({});
    trimIdleEffectMemory();
  }
  if (isActive_) startMeterTimer();
}

void SynthesizerService::setEffectVisualization(const QUuid& owner, bool active) {
  if (active) {
    effectVisualizationOwners_.insert(owner);
  } else {
    effectVisualizationOwners_.erase(owner);
  }
  if (effectVisualizationOwners_.empty()) setEffectReadouts({});
}

SynthesizerService::EffectReadouts SynthesizerService::liveEffectReadouts() {
  EffectReadouts readouts;
  if (!expandedFeaturesActive_ || effectVisualizationOwners_.empty()) return readouts;
  const SynthRendererReadout& live = engine_.readout();
  const auto take = [&](const SynthChainReadout& chain) {
    for (std::size_t index = 0; index < chain.count; ++index)
      readouts.try_emplace(chain.units[index].settings.id, chain.units[index].readout);
  };
  const auto track = static_cast<std::size_t>(selectedTrack_);
  if (track < live.trackEffects.size()) take(live.trackEffects[track]);
  take(live.instrumentEffects);
  return readouts;
}

void SynthesizerService::setEffectReadouts(EffectReadouts readouts) {
  if (readouts == effectReadouts_) return;
  effectReadouts_ = std::move(readouts);
  emit effectReadoutsChanged();
}

QString SynthesizerService::proposedMixName() const {
  const double seconds = studioStatus_.lengthBeats * 60.0 / std::max(studioStatus_.bpm, 1);
  return studioStatus_.songMode && seconds > 10'000 ? QStringLiteral("Synth Mix.caf") : QStringLiteral("Synth Mix.wav");
}

QCoro::Task<std::shared_ptr<SynthStudioEdit::SnapshotAnswer>> SynthesizerService::studioAnswer(ListRoom lists) {
  QPointer<SynthesizerService> self(this);
  auto edit = SynthStudioEdit::make(Edit::snapshot);
  auto answer = std::make_shared<SynthStudioEdit::SnapshotAnswer>();
  // Room for the lists as the readout counts them, with some to spare for
  // what a block may add; the render thread copies into it.
  if (lists != ListRoom::none) {
    answer->copiesLists = true;
    const auto& tracks = engine_.readout().studio.tracks;
    for (std::size_t index = 0; index < tracks.size(); ++index) {
      const bool full = lists == ListRoom::limits;
      answer->controllers[index].reserve(full ? SynthStudioTrack::maximumControllerEvents
                                              : tracks[index].controllerCount + 1'024);
      answer->automation[index].reserve(full ? SynthStudioTrack::maximumAutomationPoints
                                             : tracks[index].automationCount + 256);
    }
  }
  edit->answer = answer;
  postStudio(std::move(edit));
  // A running stream answers within a block or two.
  for (int wait = 0; !answer->answered.load(std::memory_order_acquire) && wait < 400; ++wait) {
    auto pause = QCoro::sleepFor(std::chrono::milliseconds(5));
    co_await pause;
    if (!self) co_return std::shared_ptr<SynthStudioEdit::SnapshotAnswer>{};
  }
  if (!answer->answered.load(std::memory_order_acquire)) co_return std::shared_ptr<SynthStudioEdit::SnapshotAnswer>{};
  co_return answer;
}

QCoro::Task<std::optional<SynthStudioSnapshot>> SynthesizerService::studioSnapshot() {
  QPointer<SynthesizerService> self(this);
  auto asking = studioAnswer(ListRoom::counted);
  auto answer = co_await asking;
  if (!self || !answer) co_return std::nullopt;
  // The lists grew past the room the readout promised: once more with room
  // for their limits.
  if (!answer->listsFit) {
    auto again = studioAnswer(ListRoom::limits);
    answer = co_await again;
    if (!self || !answer || !answer->listsFit) co_return std::nullopt;
  }
  SynthStudioSnapshot snapshot;
  SynthStudioDocument& document = snapshot.document;
  document.bpm = answer->bpm;
  document.bars = answer->bars;
  document.songMode = answer->songMode;
  document.selectedTrack = selectedTrack_;
  document.version = SynthStudioDocument::currentVersion;
  // As the renderer has them, so that the package reads back.
  document.imprint = capturedImprint_;
  document.imprintEnabled = imprintEnabled_;
  document.imprintBlend = std::isnan(imprintBlend_) ? 0 : std::clamp(imprintBlend_, 0.0, 1.0);
  document.imprintFormant = std::isnan(imprintFormant_) ? -24 : std::clamp(imprintFormant_, -24.0, 24.0);
  for (std::size_t index = 0; index < trackSettings_.size(); ++index) {
    // The lists are the render thread's copies, ours alone.
    snapshot.notes[index] = answer->notes[index];
    snapshot.audio[index] = answer->audio[index];
    snapshot.controllers[index] = std::move(answer->controllers[index]);
    snapshot.automation[index] = std::move(answer->automation[index]);
    SynthTrackInfoDocument row;
    row.hasAudio = snapshot.audio[index] != nullptr;
    row.noteCount = snapshot.notes[index] ? static_cast<std::int64_t>(snapshot.notes[index]->count()) : 0;
    row.lengthBeats = answer->contentEnd[index];
    document.tracks.push_back(std::move(row));
  }
  carryTrackSettings(snapshot, std::nullopt);
  co_return snapshot;
}

void SynthesizerService::installSnapshot(const SynthStudioSnapshot& snapshot, std::optional<int> selection,
                                         std::unique_ptr<SynthTrackStudio> fresh) {
  if (selection) fresh->selected = *selection;
  const int selected = fresh->selected;
  for (std::size_t index = 0; index < trackSettings_.size(); ++index) {
    // A new content for whoever follows the track's revision.
    fresh->tracks[index].revision = engine_.readout().studio.tracks[index].revision + 1;
    const SynthStudioTrack& track = fresh->tracks[index];
    TrackSettings& settings = trackSettings_[index];
    settings.sound = track.sound;
    settings.pedals.clear();
    for (const SynthPedalDSP& pedal : track.pedals) settings.pedals.push_back(pedal.settings());
    if (settings.sound.design) settings.sound.design->effects = settings.pedals;
    settings.instrumentID = track.instrumentID;
    trackRuntimeDesigns_[index] = track.designRuntime ? track.sound.design : std::nullopt;
    trackChains_[index] = synthPedalChain(settings.pedals);
    trackTextures_[index] = track.micTexture;
    settings.gain = track.gain;
    settings.muted = track.muted;
    settings.solo = track.solo;
    settings.drumVariation = track.drumVariation;
    settings.drumStyle = track.drumStyle;
    settings.drumKitSeed = track.drumKitSeed;
    settings.quantization = track.quantization;
  }
  trackInput_ = fresh->midiEnabled;
  clearPressedPreviewNotes();
  const SynthStudioDocument& document = snapshot.document;
  capturedImprint_ = document.imprint;
  imprintEnabled_ = document.imprintEnabled;
  imprintBlend_ = document.imprintBlend;
  imprintFormant_ = document.imprintFormant;
  emit imprintChanged();
  applyImprintToRenderer();
  auto edit = SynthStudioEdit::make(Edit::adopt);
  edit->studio = std::move(fresh);
  postStudio(std::move(edit));
  // Switched off, the restored tracks hold no runtimes or delay memory
  // until the synthesizer plays.
  if (!isActive_) switchStudio(false);
  leaveSelectedTrackFor(selected);
  // The controls take the opened track's sound, whether or not the studio
  // takes input.
  loadSelectedTrackSound();
  emit soundChanged();
  refreshStatus();
}

QCoro::Task<std::optional<SynthStudioSnapshot>> SynthesizerService::busySnapshot(QString failure) {
  QPointer<SynthesizerService> self(this);
  setStudioBusy(true);
  auto taking = studioSnapshot();
  auto snapshot = co_await taking;
  if (self && !snapshot) {
    setStudioBusy(false);
    setStudioMessage(failure);
  }
  co_return snapshot;
}

QCoro::Task<void> SynthesizerService::saveStudio(std::filesystem::path location, bool exportingMix) {
  if (studioBusy_ || studioRecordsOrWaits()) co_return;
  QPointer<SynthesizerService> self(this);
  auto taking = busySnapshot(tr("The studio did not answer; nothing was saved."));
  auto snapshot = co_await taking;
  if (!self || !snapshot) co_return;
  // Set once nobody waits for the mix any more: the render ends early and
  // leaves no file.
  auto cancelled = std::make_shared<std::atomic<bool>>(false);
  mixCancel_ = cancelled;
  ThreadPoolWork<std::expected<void, QString>> writing{
      [snapshot = std::move(*snapshot), location, exportingMix, cancelled] {
        return exportingMix ? exportSynthStudioMix(snapshot, location, cancelled.get())
                            : writeSynthStudioPackage(snapshot, location);
      }};
  const auto written = co_await writing;
  if (!self) co_return;
  if (mixCancel_ == cancelled) mixCancel_.reset();
  setStudioBusy(false);
  setStudioMessage(written ? (exportingMix ? tr("Track mix exported.") : tr("Session saved.")) : written.error());
}

QCoro::Task<void> SynthesizerService::openStudio(std::filesystem::path location) {
  if (studioBusy_ || studioRecordsOrWaits()) co_return;
  QPointer<SynthesizerService> self(this);
  setStudioBusy(true);
  ThreadPoolWork<std::expected<RestoredSession, QString>> reading{[location] { return restoredSession(location); }};
  auto read = co_await reading;
  if (!self) co_return;
  if (!read) {
    setStudioBusy(false);
    setStudioMessage(read.error());
    co_return;
  }
  // Only a package that reads replaces the tracks the microphone feeds.
  stopMicrophone();
  // The panel's open keeps the track the user has selected.
  installSnapshot(read->snapshot, selectedTrack_, std::move(read->studio));
  setStudioBusy(false);
  setStudioMessage(tr("Session opened. Press Play to hear it."));
}

QCoro::Task<std::expected<void, QString>> SynthesizerService::saveSession(std::filesystem::path location) {
  if (studioBusy_) co_return std::unexpected(tr("The synth studio is busy."));
  QPointer<SynthesizerService> self(this);
  setStudioBusy(true);
  // A take still running ends first, its held notes closed, so what is
  // saved is whole; then sounding studio voices end.
  stopMicrophone();
  postStudio(SynthStudioEdit::make(Edit::stop));
  engine_.post(SynthRendererCommand::simple(SynthRendererCommand::Kind::releaseStudioVoices));
  if (!audio_.isRunning()) engine_.applyWhileStopped();
  refreshStatus();
  auto taking = studioSnapshot();
  auto snapshot = co_await taking;
  if (!self) co_return std::unexpected(tr("The synth studio is busy."));
  if (!snapshot) {
    setStudioBusy(false);
    co_return std::unexpected(tr("The studio did not answer; nothing was saved."));
  }
  // This entry makes the folders the package goes into, as far down as needed.
  ThreadPoolWork<std::expected<void, QString>> writing{[snapshot = std::move(*snapshot), location]
                                                           -> std::expected<void, QString> {
    if (auto made = KestrelwoodCore::createDirectories(location.parent_path(), 0755); !made)
      return std::unexpected(QString::fromStdString(made.error().message()));
    return writeSynthStudioPackage(snapshot, location);
  }};
  auto written = co_await writing;
  if (self) self->setStudioBusy(false);
  co_return written;
}

QCoro::Task<std::expected<void, QString>> SynthesizerService::loadSession(std::filesystem::path location) {
  if (studioBusy_) co_return std::unexpected(tr("The synth studio is busy."));
  QPointer<SynthesizerService> self(this);
  setStudioBusy(true);
  ThreadPoolWork<std::expected<RestoredSession, QString>> reading{[location] { return restoredSession(location); }};
  auto read = co_await reading;
  if (!self) co_return std::unexpected(tr("The synth studio is busy."));
  if (!read) {
    setStudioBusy(false);
    co_return std::unexpected(read.error());
  }
  stopMicrophone();
  // By path, the document's selection is taken too.
  const auto selection = static_cast<int>(read->snapshot.document.selectedTrack.value_or(0));
  installSnapshot(read->snapshot, selection, std::move(read->studio));
  setStudioBusy(false);
  co_return {};
}

QCoro::Task<void> SynthesizerService::awaitStudioPlaying(bool playing) {
  QPointer<SynthesizerService> self(this);
  refreshStatus();
  // A running stream shows the change within a block or two.
  for (int wait = 0; studioStatus_.playing != playing && !audioError_ && wait < 400; ++wait) {
    auto pause = QCoro::sleepFor(std::chrono::milliseconds(5));
    co_await pause;
    if (!self) co_return;
    refreshStatus();
  }
}

QCoro::Task<void> SynthesizerService::startSongPlayback(std::stop_token stop) {
  if (studioStatus_.playing) co_return;
  QPointer<SynthesizerService> self(this);
  startIfActive();
  if (audio_.isConnecting()) {
    co_await qCoro(this, &SynthesizerService::audioConnectionEnded);
    if (!self) co_return;
  }
  if (stop.stop_requested()) co_return;
  toggleStudioPlayback();
  if (audioError_) co_return;
  auto waiting = awaitStudioPlaying(true);
  co_await waiting;
}

QCoro::Task<void> SynthesizerService::stopSong() {
  stopStudio();
  auto waiting = awaitStudioPlaying(false);
  co_await waiting;
}

void SynthesizerService::selectTrackForSound(int track) {
  setShowsTracks(true);
  setSelectedTrack(track);
}

void SynthesizerService::carryTrackSettings(SynthStudioSnapshot& snapshot, std::optional<int> except) const {
  carryTrackSettings(snapshot, except, trackSettings_);
}

void SynthesizerService::carryTrackSettings(SynthStudioSnapshot& snapshot, std::optional<int> except,
                                            const TrackSettingsList& list) const {
  for (std::size_t index = 0; index < list.size() && index < snapshot.document.tracks.size(); ++index) {
    if (except && static_cast<int>(index) == *except) continue;
    const TrackSettings& settings = list[index];
    SynthTrackInfoDocument& row = snapshot.document.tracks[index];
    row.muted = settings.muted;
    row.solo = settings.solo;
    row.gain = settings.gain;
    row.pedals = settings.pedals;
    row.sound = settings.sound;
    row.instrumentID = settings.instrumentID;
    row.drumVariation = settings.drumVariation;
    row.drumStyle = settings.drumStyle;
    row.drumKitSeed = settings.drumKitSeed;
    // As it acts, so that the package reads back.
    row.quantization = settings.quantization;
    row.quantization->strength = std::clamp(settings.quantization.strength, 0.0, 1.0);
    snapshot.textures[index] = trackTextures_[index];
    row.micFrames = trackTextures_[index] ? std::optional(static_cast<std::int64_t>(trackTextures_[index]->samples().size()))
                                          : std::nullopt;
  }
}

QCoro::Task<bool> SynthesizerService::installRestored(SynthStudioSnapshot snapshot, std::optional<int> selection,
                                                      std::stop_token stop, bool stopsMicrophone) {
  QPointer<SynthesizerService> self(this);
  ThreadPoolWork<std::unique_ptr<SynthTrackStudio>> restoring{[&snapshot] {
    auto studio = std::make_unique<SynthTrackStudio>();
    restoreSynthStudio(*studio, snapshot);
    return studio;
  }};
  auto restored = co_await restoring;
  // The last moment at which a stop leaves the studio as it was.
  if (!self || stop.stop_requested() || studioStatus_.playing || studioRecordsOrWaits()) co_return false;
  if (stopsMicrophone) stopMicrophone();
  installSnapshot(snapshot, selection, std::move(restored));
  co_return true;
}

QCoro::Task<bool> SynthesizerService::installComposedSong(SynthStudioSnapshot song, std::stop_token stop) {
  if (stop.stop_requested() || studioStatus_.playing || studioRecordsOrWaits()) co_return false;
  QPointer<SynthesizerService> self(this);
  designer_.abortSampleCapture();
  SynthStudioSnapshot fresh = std::move(song);
  fresh.document.version = SynthStudioDocument::currentVersion;
  // A new song clears the imprint and its switch; the blend and formant
  // stay the user's, so a later capture is heard as before.
  fresh.document.imprint.reset();
  fresh.document.imprintEnabled = false;
  fresh.document.imprintBlend = imprintBlend_;
  fresh.document.imprintFormant = imprintFormant_;
  // A new song replaces every track, the one the microphone feeds too.
  auto installing = installRestored(std::move(fresh), selectedTrack_, stop, true);
  const bool installed = co_await installing;
  if (!self || !installed) co_return false;
  designer_.clearHistory();
  setShowsTracks(true);
  co_return true;
}

std::optional<SynthStudioSnapshot> SynthesizerService::trackInstall(int track, const SynthStudioSnapshot& changed,
                                                                    std::optional<int> except) {
  if (track < 0 || track >= SynthTrackStudio::trackCount || studioStatus_.playing || studioRecordsOrWaits())
    return std::nullopt;
  // The selected track takes the controls' sound, as the input going on
  // gives it, so they stay as they are; the install turns the input on.
  SynthStudioSnapshot next = changed;
  carryTrackSettings(next, except, inputTrackSettings());
  next.document.version = SynthStudioDocument::currentVersion;
  return next;
}

QCoro::Task<bool> SynthesizerService::installTrackNotes(int track, SynthStudioSnapshot written,
                                                        std::stop_token stop) {
  if (stop.stop_requested()) co_return false;
  QPointer<SynthesizerService> self(this);
  auto next = trackInstall(track, written, std::nullopt);
  if (!next) co_return false;
  next->document.songMode = true;
  auto installing = installRestored(std::move(*next), selectedTrack_, stop);
  const bool installed = co_await installing;
  if (!self || !installed) co_return false;
  setShowsTracks(true);
  co_return true;
}

QCoro::Task<bool> SynthesizerService::installTrackSettings(int track, SynthStudioSnapshot configured,
                                                           std::stop_token stop) {
  if (stop.stop_requested()) co_return false;
  QPointer<SynthesizerService> self(this);
  auto next = trackInstall(track, configured, track);
  if (!next) co_return false;
  auto installing = installRestored(std::move(*next), selectedTrack_, stop);
  const bool installed = co_await installing;
  if (!self || !installed) co_return false;
  if (track == selectedTrack_) designer_.clearHistory();
  co_return true;
}

}  // namespace Orvanta
