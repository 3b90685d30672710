// Recording start and stop, the system-audio capture that follows its
// consumers, and the handlers through which the voice, the recorder and
// now-playing make capture and the desktop follow. A busy realtime voice
// has priority over system audio; a recording has priority over the voice.
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include "app/interfaces/media-editor/VideoEditorControlling.h"
#include "app/platform/text/GraphemeText.h"
#include "app/platform/threads/ThreadPoolWork.h"
#include "app/model/AppModel.h"

namespace Orvanta {

// Decides when system audio is captured and hands finished recordings to the media editor. The
// handlers installed here react to state changes of the voice, the visualizer and the recorder;
// those that can affect capture queue an update, which compares the present need with the
// visualizer and stops or resumes it. Because the need is worked out afresh from current state on
// each update, callers just request one and do not say which way it should go. A handler may run
// code that destroys the model, so the handlers test their QPointer again before emitting. The
// destructor detaches them before members go away.
void AppModel::initializeAudioActivity() {
  QPointer<AppModel> self(this);
  auto callConfiguration = [self] {
    if (self && self->desktopMonitorConfigurationHandler) self->desktopMonitorConfigurationHandler();
  };
  if (auto* voice = services_.xAIRealtimeVoice.get()) {
    voice->setActivityDidChange([self, callConfiguration] {
      if (!self) return;
      self->startSystemAudioCaptureUpdate();
      callConfiguration();
      if (self) emit self->realtimeVoiceActivityChanged();
    });
  }
  if (auto* visualizer = systemAudioVisualizer()) {
    visualizer->setNowPlayingAvailabilityDidChange(callConfiguration);
    visualizer->setStateDidChange([self] {
      if (self) emit self->systemAudioVisualizerStateChanged();
    });
  }
  if (auto* recorder = audioRecorder()) {
    recorder->setStateDidChange([self, callConfiguration] {
      if (!self) return;
      // The recorder sets up its own capture while it prepares.
      if (auto* source = self->audioRecorder();
          source != nullptr && source->state().phase != AudioRecorderState::Phase::preparing) {
        self->startSystemAudioCaptureUpdate();
      }
      callConfiguration();
      if (self) emit self->audioRecorderStateChanged();
    });
  }
  // The stored layout decides at launch whether the synthesizer plays.
  applySynthesizerActivity();
}

// True in the recording phase alone; preparing and stopping both give false.
bool AppModel::isAudioRecording() const {
  const auto* recorder = audioRecorder();
  return recorder != nullptr && recorder->state().phase == AudioRecorderState::Phase::recording;
}

// The QPointer inside the handlers is no protection during destruction, since it is cleared in the
// QObject destructor, after the members are gone. The handlers must therefore be removed
// explicitly while the services can still be reached.
void AppModel::releaseAudioActivityHandlers() {
  if (auto* voice = services_.xAIRealtimeVoice.get()) voice->setActivityDidChange({});
  if (auto* visualizer = systemAudioVisualizer()) {
    visualizer->setNowPlayingAvailabilityDidChange({});
    visualizer->setStateDidChange({});
  }
  if (auto* recorder = audioRecorder()) recorder->setStateDidChange({});
}

AppModel::~AppModel() {
  releaseAudioActivityHandlers();
  // A mix task that wakes later finds its generation stale.
  cancelDJAIMix(false);
  releaseKeepAwake();
}

bool AppModel::realtimeVoiceIsBusy() const {
  const auto* voice = services_.xAIRealtimeVoice.get();
  // Without a voice service the voice is never busy, so a caller that gets true may dereference
  // the service.
  return voice != nullptr && isBusy(voice->phase());
}

// The busy voice is tested first and overrules every consumer below it. After that one consumer is
// enough: the visualizer opened from the menu, its module on the visible panel, the audio-driven
// wallpaper, or a recording that takes system audio.
bool AppModel::systemAudioCaptureIsNeeded() const {
  if (realtimeVoiceIsBusy()) return false;
  if (menuLaunchedModule_ == DesktopModule::audioVisualizer) return true;
  if (showsDesktopTemperaturePanel_ && showsAudioVisualizerModule_) return true;
  if (animatedWallpaperIsActive && desktopAnimatedWallpaper_.isEnabled &&
      desktopAnimatedWallpaper_.animation == DesktopWallpaperAnimation::audioFocusFractal) {
    return true;
  }
  if (const auto* recorder = audioRecorder()) {
    const auto phase = recorder->state().phase;
    // Preparing counts as a need although updateSystemAudioCapture leaves early in that phase:
    // requestSystemAudioAccess asks here directly, and would otherwise stop the capture under a
    // recording being set up.
    return (phase == AudioRecorderState::Phase::preparing || phase == AudioRecorderState::Phase::recording) &&
           recorder->capturesSystemAudio();
  }
  return false;
}

QCoro::Task<void> AppModel::updateSystemAudioCapture() {
  auto* visualizer = systemAudioVisualizer();
  if (visualizer == nullptr) co_return;
  // While the recorder prepares, neither stop nor resume is called, so its own setup is not
  // disturbed. The recorder's next state change queues another update.
  if (const auto* recorder = audioRecorder();
      recorder != nullptr && recorder->state().phase == AudioRecorderState::Phase::preparing) {
    co_return;
  }
  if (!systemAudioCaptureIsNeeded()) {
    auto stopping = visualizer->stop();
    co_await stopping;
  } else {
    auto resuming = visualizer->resumeIfAllowed();
    co_await resuming;
  }
}

void AppModel::setAnimatedWallpaperActive(bool active) {
  // An unchanged value returns early and queues no capture update.
  if (animatedWallpaperIsActive == active) return;
  animatedWallpaperIsActive = active;
  startSystemAudioCaptureUpdate();
}

void AppModel::startSystemAudioCaptureUpdate() {
  // A task of its own on the next turn of the loop: the caller returns first.
  QTimer::singleShot(0, this, [this] { [[maybe_unused]] auto updating = updateSystemAudioCapture(); });
}

QCoro::Task<void> AppModel::startSystemAudioVisualizer() {
  auto* visualizer = systemAudioVisualizer();
  if (visualizer == nullptr || realtimeVoiceIsBusy()) co_return;
  // Marked before start is called, so the flag is already in place while the capture starts.
  visualizer->setWasUserInitiated(true);
  auto starting = visualizer->start();
  co_await starting;
}

// Starts the capture to provoke the access decision, reports the state that start led to, and
// stops again if nothing uses the audio. Empty means that the model or the visualizer is gone.
QCoro::Task<std::optional<SystemAudioVisualizerState>> AppModel::requestSystemAudioAccess() {
  QPointer<AppModel> self(this);
  auto starting = startSystemAudioVisualizer();
  co_await starting;
  if (!self) co_return std::nullopt;
  auto* visualizer = systemAudioVisualizer();
  if (visualizer == nullptr) co_return std::nullopt;
  // Read before a stop, which sets the capture idle again.
  const SystemAudioVisualizerState started = visualizer->state();
  if (!systemAudioCaptureIsNeeded()) {
    auto stopping = visualizer->stop();
    co_await stopping;
  }
  co_return started;
}

QCoro::Task<void> AppModel::setAudioRecording(bool recording) {
  QPointer<AppModel> self(this);
  auto* recorder = audioRecorder();
  if (recording) {
    // The voice is stopped before the recorder starts, which gives the recording its priority. The
    // service pointer needs no test, because a busy voice implies that it exists.
    if (realtimeVoiceIsBusy()) services_.xAIRealtimeVoice->stop();
    if (recorder != nullptr) {
      auto starting = recorder->startRecording(systemAudioVisualizer());
      co_await starting;
    }
  } else if (recorder != nullptr) {
    auto stopping = recorder->stopRecording();
    co_await stopping;
  }
  if (!self) co_return;
  // Queued after both starting and stopping, so capture follows the new need once the recorder has
  // answered.
  startSystemAudioCaptureUpdate();
}

QCoro::Task<void> AppModel::resetAIHistory() {
  // A second call during a running reset does nothing. The flag stays set across both waits and is
  // cleared at the end.
  if (isResettingAIHistory_) co_return;
  QPointer<AppModel> self(this);
  setIsResettingAIHistory(true);
  // Dictation and voice are stopped before the histories are cleared, so neither is still running
  // while the reset waits.
  if (auto* dictation = services_.workServices.aiChatDictation.get()) dictation->stop();
  if (auto* voice = services_.xAIRealtimeVoice.get()) voice->stop();
  if (auto* chat = services_.aiChatSession.get()) {
    auto resetting = chat->resetLocalHistory();
    co_await resetting;
    if (!self) co_return;
  }
  if (auto* creator = services_.workServices.moduleCreator.get()) {
    auto resetting = creator->resetConversation();
    co_await resetting;
    if (!self) co_return;
  }
  setIsResettingAIHistory(false);
}

namespace {

// Also true when the recorder or the editor is absent. A false answer therefore guarantees a
// recorder, which is why openRecordingInMediaEditor dereferences it without a test of its own.
bool recordingEditorIsBusy(const AppModel& model) {
  const auto* recorder = model.audioRecorder();
  // The editor is made once the press is taken, not to ask.
  if (recorder == nullptr || !model.hasVideoEditor()) return true;
  using Phase = AudioRecorderState::Phase;
  const auto phase = recorder->state().phase;
  return phase == Phase::preparing || phase == Phase::recording || phase == Phase::stopping ||
         recorder->status().isTestingLevels || model.videoEditorIsBusy();
}

}  // namespace

QCoro::Task<void> AppModel::openRecordingInMediaEditor(AudioRecordingSummary recording, AudioRecorderSource source) {
  if (recordingEditorIsBusy(*this)) co_return;
  QPointer<AppModel> self(this);
  // The file listing runs on a pool thread, so a slow disk does not block the interface.
  ThreadPoolWork<std::vector<QUrl>> listing{audioRecorder()->audioFileURLsReader(recording, source)};
  const std::vector<QUrl> files = co_await listing;
  // The listing gave others a turn: the same refusal holds now.
  if (!self || recordingEditorIsBusy(*self)) co_return;
  self->audioRecorder()->stopPlayback();
  self->setShowsVideoEditorModule(true);
  self->setShowsDesktopTemperaturePanel(true);
  self->exitFullDesktop();
  self->expandModule(DesktopModule::videoEditor, false);
  // Tested after the editor has been brought into view, so the message appears where the user is
  // looking. No new project is started, and the open one stays.
  if (files.empty()) {
    self->videoEditor()->showFeedback(tr("The recorded audio file could not be found."));
    co_return;
  }
  auto starting = self->videoEditor()->startNewProject();
  const bool started = co_await starting;
  // The wait may have ended the model or the editor, or the project may not have started; in each
  // case nothing is imported.
  if (!self || !started || self->videoEditor() == nullptr) co_return;
  auto* editor = self->videoEditor();
  // cleanPath drops a trailing slash, without which fileName would be empty: "/rec/Monday/" gives
  // "Monday".
  const QString folderName = QFileInfo(QDir::cleanPath(recording.folderURL.toLocalFile())).fileName();
  // The limit of 80 counts graphemes, so a combined character is not cut in half. A folder name of
  // 70 plus the separator of 3 leaves 7 for the source name; a folder name of 80 or more leaves
  // nothing of it.
  editor->setProjectName(graphemePrefix(folderName + QStringLiteral(" — ") + displayName(source), 80));
  editor->setAudioMode(true);
  editor->importMedia(QList<QUrl>(files.begin(), files.end()));
}

}  // namespace Orvanta
