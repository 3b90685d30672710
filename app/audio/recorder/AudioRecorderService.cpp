#include "app/audio/recorder/AudioRecorderService.h"

#include "app/audio/SystemAudioCaptureControlling.h"
#include "app/audio/recorder/AudioRecordingStorage.h"
#include "app/platform/UserDefaults.h"
#include "app/platform/audio/AudioInputCapture.h"
#include "app/platform/audio/PulseControl.h"
#include "app/platform/audio/SystemAudioRecordingBridge.h"
#include "core/platform/ApplicationSupport.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPromise>
#include <QThreadPool>

#include <QCoro/QCoroFuture>

#include <algorithm>
#include <cstdlib>

namespace Orvanta {

namespace {

QString recorderText(const char* text) { return QCoreApplication::translate("AudioRecorder", text); }

QString systemAudioUnavailableText() { return recorderText("System audio capture is unavailable."); }

std::filesystem::path resolvedPath(const std::filesystem::path& path) {
  std::error_code error;
  auto resolved = std::filesystem::weakly_canonical(path, error);
  return error ? path.lexically_normal() : resolved;
}

}  // namespace

QString AudioRecorderError::message() const {
  switch (kind) {
    case AudioRecorderErrorKind::systemAudioUnavailable: return detail;
    case AudioRecorderErrorKind::noSourceSelected: return recorderText("Select System Audio, Audio Input, or both.");
    case AudioRecorderErrorKind::audioInputUnavailable: return recorderText("The selected audio input is unavailable.");
    case AudioRecorderErrorKind::duplicateAudioInputs:
      return recorderText("Choose a different device for each input track.");
    case AudioRecorderErrorKind::recordingDeletionNotAllowed:
      return recorderText("Orvanta could not safely delete this recording.");
    case AudioRecorderErrorKind::fileSystem: return detail;
  }
  return detail;
}

std::filesystem::path AudioRecorderService::defaultRootURL() {
  return KestrelwoodCore::applicationSupportFolder() / "Recordings";
}

AudioRecorderService::Dependencies AudioRecorderService::standard(UserDefaults* defaults) {
  Dependencies dependencies;
  dependencies.rootURL = defaultRootURL();
  dependencies.defaults = defaults;
  dependencies.inputDevices = [] { return availableInputDevices(); };
  dependencies.defaultInputDeviceID = []() -> std::optional<std::uint32_t> {
    const auto control = audio::PulseControl::shared();
    if (!control) return std::nullopt;
    const auto source = (*control)->source(QStringLiteral("@DEFAULT_SOURCE@"));
    if (!source || source->index == 0) return std::nullopt;
    return source->index;
  };
  dependencies.makeInputCapture = [] { return makeSoundServerInputCapture(); };
  dependencies.clock = std::make_shared<SystemClock>();
  dependencies.scansOnWorker = true;
  return dependencies;
}

AudioRecorderService::AudioRecorderService(Dependencies dependencies, QObject* parent)
    : QObject(parent), dependencies_(std::move(dependencies)) {
  if (!dependencies_.clock) dependencies_.clock = std::make_shared<SystemClock>();
  if (!dependencies_.makeInputCapture) dependencies_.makeInputCapture = [] { return makeSoundServerInputCapture(); };
  inputCapture_ = dependencies_.makeInputCapture();
  if (auto* defaults = dependencies_.defaults) {
    selectedAudioInputUID_ = defaults->string(inputDeviceKey).value_or(QString());
    selectedSecondAudioInputUID_ = defaults->string(secondInputDeviceKey).value_or(QString());
  }
  if (dependencies_.scansOnWorker) {
    auto promise = std::make_shared<QPromise<std::vector<AudioRecordingSummary>>>();
    scan_ = promise->future();
    QThreadPool::globalInstance()->start([promise, root = dependencies_.rootURL] {
      promise->start();
      promise->addResult(AudioRecordingStorage::loadRecordings(root));
      promise->finish();
    });
    const QPointer<AudioRecorderService> self(this);
    [](QPointer<AudioRecorderService> service, QFuture<std::vector<AudioRecordingSummary>> scan) -> QCoro::Task<void> {
      auto waiting = qCoro(scan).waitForFinished();
      auto scanned = co_await waiting;
      if (service) service->adoptScan(std::move(scanned));
    }(self, *scan_);
  } else {
    recordings_ = AudioRecordingStorage::loadRecordings(dependencies_.rootURL);
  }
  refreshAudioInputs();
}

void AudioRecorderService::adoptScan(std::vector<AudioRecordingSummary> scanned) {
  if (!scan_) return;
  scan_.reset();
  // Sessions finished while the scan ran stay first.
  auto recordings = recordings_;
  for (auto& summary : scanned) {
    if (std::ranges::none_of(recordings_, [&](const auto& entry) { return entry.id == summary.id; })) {
      recordings.push_back(std::move(summary));
    }
  }
  setRecordings(std::move(recordings));
}

AudioRecorderService::~AudioRecorderService() { prepareForTermination(); }

AudioRecorderStatus AudioRecorderService::status() const {
  AudioRecorderStatus status;
  status.capturesAudioInput = capturesAudioInput_;
  status.availableAudioInputs = availableAudioInputs_;
  status.selectedAudioInputUID = selectedAudioInputUID_;
  status.selectedSecondAudioInputUID = selectedSecondAudioInputUID_;
  status.systemAudioPeakDB = systemAudioPeakDB_;
  status.audioInputPeakDB = audioInputPeakDB_;
  status.secondAudioInputPeakDB = secondAudioInputPeakDB_;
  status.recordings = recordings_;
  return status;
}

bool AudioRecorderService::isBusy() const {
  using Phase = AudioRecorderState::Phase;
  return state_.phase == Phase::preparing || state_.phase == Phase::recording || state_.phase == Phase::stopping;
}

std::vector<AudioRecorderSource> AudioRecorderService::activeSources() const {
  std::vector<AudioRecorderSource> sources;
  if (capturesAudioInput_) sources.push_back(AudioRecorderSource::audioInput);
  if (capturesSystemAudio_) sources.push_back(AudioRecorderSource::systemAudio);
  if (!selectedSecondAudioInputUID_.isEmpty()) sources.push_back(AudioRecorderSource::secondAudioInput);
  return sources;
}

const AudioInputDevice* AudioRecorderService::device(const QString& uid) const {
  const auto found = std::ranges::find(availableAudioInputs_, uid, &AudioInputDevice::id);
  return found == availableAudioInputs_.end() ? nullptr : &*found;
}

bool AudioRecorderService::usesVoiceProcessing() const {
  if (!selectedSecondAudioInputUID_.isEmpty()) return false;
  const auto* first = device(selectedAudioInputUID_);
  if (first == nullptr || !dependencies_.defaultInputDeviceID) return false;
  const auto defaultID = dependencies_.defaultInputDeviceID();
  return defaultID && *defaultID != 0 && *defaultID == first->deviceID;
}

void AudioRecorderService::setState(AudioRecorderState state) {
  if (state_ == state) return;
  state_ = std::move(state);
  emit stateChanged();
}

void AudioRecorderService::notifyStateDidChange() {
  if (stateDidChange_) stateDidChange_();
}

void AudioRecorderService::fail(const QString& message) {
  setState({AudioRecorderState::Phase::failed, message});
  notifyStateDidChange();
}

void AudioRecorderService::setCapturesSystemAudio(bool captures) {
  if (capturesSystemAudio_ == captures) return;
  capturesSystemAudio_ = captures;
  emit capturesSystemAudioChanged();
}

void AudioRecorderService::setCapturesAudioInput(bool captures) {
  if (capturesAudioInput_ == captures) return;
  capturesAudioInput_ = captures;
  emit capturesAudioInputChanged();
}

void AudioRecorderService::setSelectedAudioInputUID(const QString& uid) {
  if (selectedAudioInputUID_ != uid) {
    selectedAudioInputUID_ = uid;
    emit selectedAudioInputUIDChanged();
  }
  // Stored on every assignment, also an unchanged one.
  if (auto* defaults = dependencies_.defaults) defaults->set(inputDeviceKey, uid);
}

void AudioRecorderService::setSelectedSecondAudioInputUID(const QString& uid) {
  if (selectedSecondAudioInputUID_ != uid) {
    selectedSecondAudioInputUID_ = uid;
    emit selectedSecondAudioInputUIDChanged();
  }
  if (auto* defaults = dependencies_.defaults) defaults->set(secondInputDeviceKey, uid);
}

void AudioRecorderService::refreshAudioInputs() {
  auto devices = dependencies_.inputDevices ? dependencies_.inputDevices() : std::vector<AudioInputDevice>{};
  if (devices != availableAudioInputs_) {
    availableAudioInputs_ = std::move(devices);
    emit availableAudioInputsChanged();
  }
  // A choice is never replaced here, also when its device is gone.
  if (availableAudioInputs_.empty() || !selectedAudioInputUID_.isEmpty()) return;
  if (dependencies_.defaultInputDeviceID) {
    if (const auto defaultID = dependencies_.defaultInputDeviceID()) {
      const auto found = std::ranges::find(availableAudioInputs_, *defaultID, &AudioInputDevice::deviceID);
      if (found != availableAudioInputs_.end()) {
        setSelectedAudioInputUID(found->id);
        return;
      }
    }
  }
  setSelectedAudioInputUID(availableAudioInputs_.front().id);
}

void AudioRecorderService::setPeak(double& field, double value, void (AudioRecorderService::*signal)()) {
  if (field == value) return;
  field = value;
  emit(this->*signal)();
}

void AudioRecorderService::setElapsedSeconds(double seconds) {
  if (elapsedSeconds_ == seconds) return;
  elapsedSeconds_ = seconds;
  emit elapsedSecondsChanged();
}

void AudioRecorderService::setActiveFolderURL(std::optional<std::filesystem::path> folder) {
  if (activeFolderURL_ == folder) return;
  activeFolderURL_ = std::move(folder);
  emit activeFolderURLChanged();
}

void AudioRecorderService::setPermissionNeeded(std::optional<AudioRecorderPermission> permission) {
  if (permissionNeeded_ == permission) return;
  permissionNeeded_ = permission;
  emit permissionNeededChanged();
}

void AudioRecorderService::setRecordings(std::vector<AudioRecordingSummary> recordings) {
  if (recordings_ == recordings) return;
  recordings_ = std::move(recordings);
  emit recordingsChanged();
}

RecorderInputCapturing::LevelHandler AudioRecorderService::levelHandler(bool firstInput) {
  const QPointer<AudioRecorderService> self(this);
  const QUuid captureID = inputCaptureID_;
  return [self, captureID, firstInput](const RecorderLevelSample& sample) {
    // From the capture thread: the service is touched only on the main thread.
    QMetaObject::invokeMethod(
        self.data(),
        [self, captureID, firstInput, sample] {
          if (!self || self->inputCaptureID_ != captureID) return;
          if (firstInput) {
            self->applyFirstInputLevels(sample);
          } else {
            self->setPeak(self->secondAudioInputPeakDB_, levelDecibels(sample.peak),
                          &AudioRecorderService::secondAudioInputPeakDBChanged);
            self->secondInputLastLevelsAt_ = self->dependencies_.clock->uptime();
          }
        },
        Qt::QueuedConnection);
  };
}

void AudioRecorderService::applyFirstInputLevels(const RecorderLevelSample& sample) {
  setPeak(audioInputPeakDB_, levelDecibels(sample.peak), &AudioRecorderService::audioInputPeakDBChanged);
  firstInputLastLevelsAt_ = dependencies_.clock->uptime();
}

QCoro::Task<void> AudioRecorderService::startRecording(SystemAudioCaptureControlling* systemAudio) {
  using Phase = AudioRecorderState::Phase;
  const QPointer<AudioRecorderService> self(this);
  if (scan_) {
    // No session of this run starts before the scan has repaired the last.
    auto scanning = qCoro(*scan_).waitForFinished();
    auto scanned = co_await scanning;
    if (!self) co_return;
    adoptScan(std::move(scanned));
  }
  if (isBusy()) co_return;
  stopPlayback();
  const QUuid operationID = QUuid::createUuid();
  recordingOperationID_ = operationID;
  inputCaptureID_ = QUuid::createUuid();
  firstInputLastLevelsAt_.reset();
  secondInputLastLevelsAt_.reset();
  setState({Phase::preparing, {}});
  notifyStateDidChange();
  setPermissionNeeded(std::nullopt);

  refreshAudioInputs();
  const auto sources = activeSources();
  const auto has = [&](AudioRecorderSource source) { return std::ranges::find(sources, source) != sources.end(); };
  const AudioInputDevice* first = device(selectedAudioInputUID_);
  const AudioInputDevice* second = device(selectedSecondAudioInputUID_);
  std::optional<AudioRecorderErrorKind> invalid;
  if (sources.empty()) {
    invalid = AudioRecorderErrorKind::noSourceSelected;
  } else if ((has(AudioRecorderSource::audioInput) && first == nullptr) ||
             (has(AudioRecorderSource::secondAudioInput) && second == nullptr)) {
    invalid = AudioRecorderErrorKind::audioInputUnavailable;
  } else if (has(AudioRecorderSource::audioInput) && has(AudioRecorderSource::secondAudioInput) &&
             first->id == second->id) {
    invalid = AudioRecorderErrorKind::duplicateAudioInputs;
  }
  if (invalid) {
    fail(AudioRecorderError{*invalid, {}}.message());
    co_return;
  }
  const std::optional<AudioInputDevice> firstDevice = first ? std::optional(*first) : std::nullopt;
  const std::optional<AudioInputDevice> secondDevice = second ? std::optional(*second) : std::nullopt;

  std::optional<QString> failure;
  auto created = AudioRecordingSessionWriter::create(
      dependencies_.rootURL, sources, AudioRecordingStorage::maximumPartDataBytes, dependencies_.recordingWriterQueue,
      [self, operationID](QString message) {
        QMetaObject::invokeMethod(
            self.data(),
            [self, operationID, message] {
              if (self) self->handleWriterFailure(message, operationID);
            },
            Qt::QueuedConnection);
      });
  if (!created) {
    failure = QString::fromStdString(created.error().message());
  } else {
    writer_ = std::shared_ptr<AudioRecordingSessionWriter>(std::move(*created));
    setActiveFolderURL(writer_->folder());
  }
  const std::weak_ptr<AudioRecordingSessionWriter> weakWriter = writer_;

  if (!failure && has(AudioRecorderSource::systemAudio)) {
    activeSystemAudio_ = systemAudio;
    activeBridge_ = systemAudio ? systemAudio->recordingBridge() : nullptr;
    if (activeBridge_) {
      activeBridge_->setConsumer([weakWriter](const RecorderPCMChunk& chunk) {
        if (const auto writer = weakWriter.lock()) writer->append(chunk, AudioRecorderSource::systemAudio);
      });
    }
    if (systemAudio) {
      systemAudio->setWasUserInitiated(true);
      auto starting = systemAudio->start();
      co_await starting;
      if (!self || self->recordingOperationID_ != operationID || self->state_.phase != Phase::preparing) co_return;
    }
    if (!systemAudio || !activeBridge_ ||
        systemAudio->state().phase != SystemAudioVisualizerState::Phase::capturing) {
      const QString message = systemAudio && !systemAudio->state().message.isEmpty() ? systemAudio->state().message
                                                                                     : systemAudioUnavailableText();
      failure = message;
    }
  }
  const auto chunkHandler = [weakWriter](AudioRecorderSource source) {
    return [weakWriter, source](RecorderPCMChunk chunk) {
      if (const auto writer = weakWriter.lock()) writer->append(std::move(chunk), source);
    };
  };
  if (!failure && has(AudioRecorderSource::audioInput)) {
    inputCaptureID_ = QUuid::createUuid();
    const bool voice = !has(AudioRecorderSource::secondAudioInput);
    if (auto started = inputCapture_->start(firstDevice, voice, chunkHandler(AudioRecorderSource::audioInput),
                                            levelHandler(true));
        !started) {
      failure = started.error();
    }
  }
  if (!failure && has(AudioRecorderSource::secondAudioInput)) {
    secondInputCapture_ = dependencies_.makeInputCapture();
    if (auto started = secondInputCapture_->start(secondDevice, false,
                                                  chunkHandler(AudioRecorderSource::secondAudioInput),
                                                  levelHandler(false));
        !started) {
      failure = started.error();
    }
  }
  if (failure) {
    (void)finishRecordingNow(AudioRecordingStatus::interrupted);
    if (has(AudioRecorderSource::systemAudio) && systemAudio &&
        systemAudio->state().phase == SystemAudioVisualizerState::Phase::permissionDenied) {
      setPermissionNeeded(AudioRecorderPermission::systemAudio);
      setState({Phase::permissionDenied, {}});
      notifyStateDidChange();
    } else {
      fail(*failure);
    }
    co_return;
  }
  setElapsedSeconds(0);
  setState({Phase::recording, {}});
  notifyStateDidChange();
  startRecordingTimer(dependencies_.clock->uptime(), sources);
}

void AudioRecorderService::startRecordingTimer(double startedAt, std::vector<AudioRecorderSource> sources) {
  timer_.reset();
  recordingStartedAt_ = startedAt;
  timerStartedAt_ = dependencies_.clock->uptime();
  timerSources_ = std::move(sources);
  timer_ = dependencies_.clock->startTimer(timerPeriodSeconds, [this] { recordingTimerTick(); });
}

void AudioRecorderService::recordingTimerTick() {
  timer_.reset();
  if (activeSystemAudio_ != nullptr) {
    if (activeSystemAudio_->state().phase != SystemAudioVisualizerState::Phase::capturing) {
      const QString message = activeSystemAudio_->state().message.isEmpty() ? systemAudioUnavailableText()
                                                                             : activeSystemAudio_->state().message;
      if (isBusy()) {
        (void)finishRecordingNow(AudioRecordingStatus::interrupted);
        fail(message);
      }
      return;
    }
    if (activeBridge_ != nullptr) {
      setPeak(systemAudioPeakDB_, levelDecibels(activeBridge_->takePendingPeak()),
              &AudioRecorderService::systemAudioPeakDBChanged);
    }
  }
  const double now = dependencies_.clock->uptime();
  for (const auto source : timerSources_) {
    if (source == AudioRecorderSource::systemAudio) continue;
    const bool first = source == AudioRecorderSource::audioInput;
    const auto* capture = first ? inputCapture_.get() : secondInputCapture_.get();
    const auto last = first ? firstInputLastLevelsAt_ : secondInputLastLevelsAt_;
    const bool lost = capture == nullptr || !capture->isRunning() ||
                      now - last.value_or(timerStartedAt_) > inputLostAfterSeconds;
    if (lost) {
      if (isBusy()) {
        (void)finishRecordingNow(AudioRecordingStatus::interrupted);
        fail(AudioRecorderError{AudioRecorderErrorKind::audioInputUnavailable, {}}.message());
      }
      return;
    }
  }
  setElapsedSeconds(std::max(0.0, now - recordingStartedAt_));
  timer_ = dependencies_.clock->startTimer(timerPeriodSeconds, [this] { recordingTimerTick(); });
}

std::shared_ptr<AudioRecordingSessionWriter> AudioRecorderService::stopCapture() {
  recordingOperationID_ = QUuid::createUuid();
  timer_.reset();
  inputCaptureID_ = QUuid::createUuid();
  firstInputLastLevelsAt_.reset();
  secondInputLastLevelsAt_.reset();
  inputCapture_->stop();
  if (secondInputCapture_) {
    secondInputCapture_->stop();
    secondInputCapture_.reset();
  }
  setPeak(secondAudioInputPeakDB_, -60, &AudioRecorderService::secondAudioInputPeakDBChanged);
  if (activeBridge_ != nullptr) activeBridge_->clearConsumer();
  activeBridge_ = nullptr;
  activeSystemAudio_ = nullptr;
  setPeak(systemAudioPeakDB_, -60, &AudioRecorderService::systemAudioPeakDBChanged);
  auto writer = std::move(writer_);
  writer_.reset();
  if (writer) writer->markCaptureEnded();
  setActiveFolderURL(std::nullopt);
  setPeak(audioInputPeakDB_, -60, &AudioRecorderService::audioInputPeakDBChanged);
  return writer;
}

std::optional<QString> AudioRecorderService::finishRecordingNow(AudioRecordingStatus status) {
  auto writer = stopCapture();
  if (!writer) {
    writer = std::move(finishingWriter_);
    status = finishingStatus_;
  }
  finishingWriter_.reset();
  if (!writer) return std::nullopt;
  writer->markCaptureEnded();
  const auto summary = writer->finish(writer->captureEndedAt(), status);
  insertRecording(summary);
  return writer->firstFailure();
}

QCoro::Task<void> AudioRecorderService::stopRecording() {
  using Phase = AudioRecorderState::Phase;
  if (!isBusy() || state_.phase == Phase::stopping) co_return;
  finishingStatus_ = state_.phase == Phase::recording ? AudioRecordingStatus::complete
                                                      : AudioRecordingStatus::interrupted;
  setState({Phase::stopping, {}});
  notifyStateDidChange();
  finishingWriter_ = stopCapture();
  const QUuid operationID = recordingOperationID_;
  const QPointer<AudioRecorderService> self(this);
  std::optional<AudioRecordingSummary> summary;
  if (auto writer = finishingWriter_) {
    // Finished off the main thread; the writer's thread drains the queued
    // chunks first.
    const AudioRecordingStatus status = finishingStatus_;
    auto promise = std::make_shared<QPromise<AudioRecordingSummary>>();
    auto finishing = promise->future();
    QThreadPool::globalInstance()->start([promise, writer, status] {
      promise->start();
      promise->addResult(writer->finish(writer->captureEndedAt(), status));
      promise->finish();
    });
    auto waiting = qCoro(finishing).waitForFinished();
    summary = co_await waiting;
  }
  if (!self || recordingOperationID_ != operationID || state_.phase != Phase::stopping) co_return;
  if (summary) insertRecording(*summary);
  const auto failure = finishingWriter_ ? finishingWriter_->firstFailure() : std::nullopt;
  finishingWriter_.reset();
  setPermissionNeeded(std::nullopt);
  if (failure) {
    fail(*failure);
  } else {
    setState({Phase::idle, {}});
    notifyStateDidChange();
  }
}

void AudioRecorderService::handleWriterFailure(const QString& message, const QUuid& operationID) {
  if (recordingOperationID_ != operationID || !isBusy()) return;
  (void)finishRecordingNow(AudioRecordingStatus::interrupted);
  fail(message);
}

void AudioRecorderService::prepareForTermination() {
  stopPlayback();
  if (!isBusy()) return;
  (void)finishRecordingNow(AudioRecordingStatus::complete);
  setPermissionNeeded(std::nullopt);
  setState({AudioRecorderState::Phase::idle, {}});
  notifyStateDidChange();
}

void AudioRecorderService::stopPlayback() {}

void AudioRecorderService::insertRecording(const AudioRecordingSummary& summary) {
  auto recordings = recordings_;
  std::erase_if(recordings, [&](const auto& entry) { return entry.id == summary.id; });
  recordings.insert(recordings.begin(), summary);
  setRecordings(std::move(recordings));
}

void AudioRecorderService::revealLatestRecording() {
  std::optional<std::filesystem::path> target;
  if (!recordings_.empty()) {
    target = recordings_.front().folderURL.toLocalFile().toStdString();
  } else {
    target = activeFolderURL_;
  }
  if (target && dependencies_.revealInFiles) dependencies_.revealInFiles(*target);
}

void AudioRecorderService::revealRecording(const QUuid& id) {
  const auto found = std::ranges::find(recordings_, id, &AudioRecordingSummary::id);
  if (found != recordings_.end() && dependencies_.revealInFiles) {
    dependencies_.revealInFiles(found->folderURL.toLocalFile().toStdString());
  }
}

std::expected<void, QString> AudioRecorderService::deleteRecording(const QUuid& id) {
  auto deleted = deleteRecordingChecked(id);
  if (!deleted) return std::unexpected(deleted.error().message());
  return {};
}

std::expected<void, AudioRecorderError> AudioRecorderService::deleteRecordingChecked(const QUuid& id) {
  const AudioRecorderError refused{AudioRecorderErrorKind::recordingDeletionNotAllowed, {}};
  if (isBusy()) return std::unexpected(refused);
  const auto found = std::ranges::find(recordings_, id, &AudioRecordingSummary::id);
  if (found == recordings_.end()) return {};
  const std::filesystem::path folder = found->folderURL.toLocalFile().toStdString();
  // Only a direct child of the Recordings folder, with every link resolved.
  const auto root = resolvedPath(dependencies_.rootURL);
  const auto resolved = resolvedPath(folder);
  if (folder.empty() || resolved.parent_path() != root || resolved == root) return std::unexpected(refused);
  stopPlayback();
  std::error_code error;
  std::filesystem::remove_all(folder, error);
  if (error) return std::unexpected(AudioRecorderError{AudioRecorderErrorKind::fileSystem,
                                                       QString::fromStdString(error.message())});
  auto recordings = recordings_;
  recordings.erase(recordings.begin() + (found - recordings_.begin()));
  setRecordings(std::move(recordings));
  notifyStateDidChange();
  return {};
}

}  // namespace Orvanta
