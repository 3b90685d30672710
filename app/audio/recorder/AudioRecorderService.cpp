/*
 * Records microphone and system audio into parts on disk, measures an input in a short level test,
 * and lists, plays and deletes finished takes. Capture callbacks append chunks to a session writer
 * that they hold weakly, while level samples reach the main thread through a mailbox. Phases run
 * from idle through preparing, recording and stopping, or end in a failure. Code that resumes
 * after a wait compares an operation or capture ID with the current one, so a start, stop or test
 * that was overtaken changes nothing. Recording, level test and playback exclude one another, and
 * the first two share one input capture.
 */
#include "app/audio/recorder/AudioRecorderService.h"

#include "app/interfaces/audio/SystemAudioCaptureControlling.h"
#include "app/audio/recorder/AudioRecordingStorage.h"
#include "core/AtomicFile.h"
#include "app/platform/threads/ThreadPoolWork.h"
#include "app/platform/settings/UserDefaults.h"
#include "app/platform/audio/AudioInputCapture.h"
#include "app/platform/audio/AudioThreadMailbox.h"
#include "app/platform/audio/PulseControl.h"
#include "app/platform/audio/SystemAudioRecordingBridge.h"
#include "core/platform/ApplicationSupport.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPromise>
#include <QThread>
#include <QThreadPool>

#include <QCoro/QCoroFuture>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace Orvanta {

namespace {

// Level blocks come ten a second: a few seconds of them may wait.
constexpr std::size_t levelMailboxCapacity = 64;

// The context "AudioRecorder" is part of each text's translation key, so changing it here would
// detach the texts from their translations.
QString recorderText(const char* text) { return QCoreApplication::translate("AudioRecorder", text); }

QString systemAudioUnavailableText() { return recorderText("System audio capture is unavailable."); }

QString playbackUnavailableText() { return recorderText("Playback is unavailable for this track."); }

// Closing the parts syncs them, and a writer that failed may be stuck on the
// disk: a take is finished off the main thread.
ThreadPoolWork<AudioRecordingSummary> finishedOnWorker(std::shared_ptr<AudioRecordingSessionWriter> writer,
                                                       AudioRecordingStatus status) {
  // The closure owns a share of the writer, so the take can still be finished after the service
  // has let go of its own share or is gone.
  return {[writer = std::move(writer), status] { return writer->finishAtCaptureEnd(status); }};
}

QString emptyTakeText() { return recorderText("Nothing was recorded: no audio arrived from the selected sources."); }

// The store's own words for a Recordings folder it refuses, else the system's.
QString storageFailureText(std::error_code error) {
  // A symbolic-link-loop error is how the store reports a Recordings folder that is itself a link,
  // and it gets the recorder's own wording. Other codes keep the system's text.
  if (error == std::errc::too_many_symbolic_link_levels) {
    return AudioRecorderError{AudioRecorderErrorKind::linkedRecordingsFolder, {}}.message();
  }
  return QString::fromStdString(error.message());
}

}  // namespace

// Two kinds, systemAudioUnavailable and fileSystem, carry their text in `detail`; the others have
// a fixed text and ignore it. adoptInputs compares such a fixed text with the current failure to
// recognise it, so the same kind must keep giving the same words.
QString AudioRecorderError::message() const {
  switch (kind) {
    case AudioRecorderErrorKind::systemAudioUnavailable: return detail;
    case AudioRecorderErrorKind::noSourceSelected: return recorderText("Select System Audio, Audio Input, or both.");
    case AudioRecorderErrorKind::audioInputUnavailable: return recorderText("The selected audio input is unavailable.");
    case AudioRecorderErrorKind::duplicateAudioInputs:
      return recorderText("Choose a different device for each input track.");
    case AudioRecorderErrorKind::recordingDeletionNotAllowed:
      return recorderText("Orvanta could not safely delete this recording.");
    case AudioRecorderErrorKind::linkedRecordingsFolder:
      return recorderText("The Recordings folder is a symbolic link, so Orvanta neither reads nor records there.");
    case AudioRecorderErrorKind::fileSystem: return detail;
  }
  // Reached by a value outside the enumerators; the switch has no default, so a compiler can still
  // warn about a kind that was added but not handled.
  return detail;
}

std::filesystem::path AudioRecorderService::defaultRootURL() {
  // A run under the test harness records below the temporary folder, never
  // into the user's library.
  if (std::getenv("XCTestConfigurationFilePath") != nullptr) {
    // The overload with an error code does not throw when no temporary folder can be found; /tmp
    // then takes its place.
    std::error_code error;
    const auto temporary = std::filesystem::temp_directory_path(error);
    return (error ? std::filesystem::path("/tmp") : temporary) / "Tessarine-Test-Recordings";
  }
  return KestrelwoodCore::applicationSupportFolder() / "Recordings";
}

// The real wiring. Callables left unset here stay empty, and the code that uses them tests for
// that first, as the reveal methods do with revealInFiles.
AudioRecorderService::Dependencies AudioRecorderService::standard(UserDefaults* defaults) {
  Dependencies dependencies;
  dependencies.rootURL = defaultRootURL();
  dependencies.defaults = defaults;
  // Listed on a worker that a start, a level test or the assistant waits
  // on: a stopped or hung server answers "none" after the GUI thread's bound.
  dependencies.inputDevices = [] {
    const audio::BoundedSoundServerCalls bounded;
    return listedInputDevices();
  };
  dependencies.defaultInputDeviceID = []() -> std::optional<std::uint32_t> {
    // Lives to the end of the lambda, so it must be made before the first call to the sound server
    // for the bound to cover them.
    const audio::BoundedSoundServerCalls bounded;
    const auto control = audio::PulseControl::shared();
    if (!control) return std::nullopt;
    const auto source = (*control)->source(QStringLiteral("@DEFAULT_SOURCE@"));
    // Three cases count as having no default input: the query failed, it found no source, or the
    // source has index 0. usesVoiceProcessing likewise treats 0 as no device.
    if (!source || !*source || (*source)->index == 0) return std::nullopt;
    return (*source)->index;
  };
  dependencies.makeInputCapture = [] { return makeSoundServerInputCapture(); };
  dependencies.clock = std::make_shared<SystemClock>();
  dependencies.scansOnWorker = true;
  dependencies.listsInputsOnWorker = true;
  return dependencies;
}

// Restores the stored input choices, loads the earlier recordings and then asks for the inputs.
// With scansOnWorker the list is still empty when the constructor returns and adoptScan fills it
// later; without it the list, or the failure, is there at once. The choices must be restored
// before the inputs are listed, because adoptInputs picks a device when the first choice is empty.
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
    // The promise is shared because the pool's closure must be copyable and a QPromise can only be
    // moved.
    auto promise = std::make_shared<QPromise<AudioRecordingStorage::Scan>>();
    scan_ = promise->future();
    // The worker gets a copy of the root path and no pointer to the service, which may be
    // destroyed while the scan runs.
    QThreadPool::globalInstance()->start([promise, root = dependencies_.rootURL] {
      promise->start();
      promise->addResult(AudioRecordingStorage::loadRecordings(root));
      promise->finish();
    });
    const QPointer<AudioRecorderService> self(this);
    // Service and future are passed as parameters, not captured. A coroutine keeps its parameters
    // in its own frame, while the captures would die with this temporary lambda at the first
    // suspension.
    [](QPointer<AudioRecorderService> service, QFuture<AudioRecordingStorage::Scan> scan) -> QCoro::Task<void> {
      auto waiting = qCoro(scan).waitForFinished();
      auto scanned = co_await waiting;
      if (service) service->adoptScan(std::move(scanned));
    }(self, *scan_);
  } else {
    auto scanned = AudioRecordingStorage::loadRecordings(dependencies_.rootURL);
    if (scanned) {
      recordings_ = std::move(*scanned);
    } else {
      fail(storageFailureText(scanned.error()));
    }
  }
  // Last, the inputs the system offers (on a worker where that asks the
  // sound server).
  refreshAudioInputs();
}

// Waits for a listing already under way and starts none; it returns at once when none is running.
QCoro::Task<void> AudioRecorderService::inputsListed() { co_await untilInputsListed(); }

// Merges the scan's result into the list. The constructor's coroutine and startRecording can both
// wait for the same scan: whichever resumes first clears scan_ and adopts, and the second call
// returns at the first line.
void AudioRecorderService::adoptScan(AudioRecordingStorage::Scan scan) {
  if (!scan_) return;
  scan_.reset();
  if (!scan) {
    // A session that failed meanwhile keeps its own message.
    if (state_.phase != AudioRecorderState::Phase::failed) fail(storageFailureText(scan.error()));
    return;
  }
  auto& scanned = *scan;
  // Sessions finished while the scan ran stay first.
  auto recordings = recordings_;
  for (auto& summary : scanned) {
    // An entry already listed wins over the scanned one with the same ID. With C listed and C, B
    // and A scanned, the result is C, B, A, and C keeps the listed summary.
    if (std::ranges::none_of(recordings_, [&](const auto& entry) { return entry.id == summary.id; })) {
      recordings.push_back(std::move(summary));
    }
  }
  setRecordings(std::move(recordings));
}

AudioRecorderService::~AudioRecorderService() { prepareForTermination(); }

// A copy of the fields at this moment, which does not follow later changes. The phase, the elapsed
// time, the active folder, the needed permission and the system audio switch are not part of it.
AudioRecorderStatus AudioRecorderService::status() const {
  AudioRecorderStatus status;
  status.capturesAudioInput = capturesAudioInput_;
  status.availableAudioInputs = availableAudioInputs_;
  status.inputListingFailure = inputListingFailure_;
  status.selectedAudioInputUID = selectedAudioInputUID_;
  status.selectedSecondAudioInputUID = selectedSecondAudioInputUID_;
  status.systemAudioPeakDB = systemAudioPeakDB_;
  status.audioInputPeakDB = audioInputPeakDB_;
  status.secondAudioInputPeakDB = secondAudioInputPeakDB_;
  status.recordings = recordings_;
  status.isTestingLevels = isTestingLevels_;
  status.levelTestMessage = levelTestMessage_;
  status.playbackRecordingID = playbackRecordingID_;
  status.playbackSource = playbackSource_;
  status.isPlaybackPlaying = isPlaybackPlaying_;
  status.playbackElapsedSeconds = playbackElapsedSeconds_;
  status.playbackDuration = playbackDuration_;
  status.playbackError = playbackError_;
  return status;
}

// Idle, failed and permissionDenied are not busy, so a new recording may start straight from a
// failure. A level test does not count either; callers that must keep clear of one also ask
// isTestingLevels_.
bool AudioRecorderService::isBusy() const {
  using Phase = AudioRecorderState::Phase;
  return state_.phase == Phase::preparing || state_.phase == Phase::recording || state_.phase == Phase::stopping;
}

// The second input has no switch of its own: a non-empty UID turns it on, even while the first
// input is off. With the first input off, system audio on and a second UID set, the result is
// systemAudio and secondAudioInput.
std::vector<AudioRecorderSource> AudioRecorderService::activeSources() const {
  std::vector<AudioRecorderSource> sources;
  if (capturesAudioInput_) sources.push_back(AudioRecorderSource::audioInput);
  if (capturesSystemAudio_) sources.push_back(AudioRecorderSource::systemAudio);
  if (!selectedSecondAudioInputUID_.isEmpty()) sources.push_back(AudioRecorderSource::secondAudioInput);
  return sources;
}

// Null when no listed device has this ID. The pointer goes into availableAudioInputs_ and dies
// when adoptInputs replaces that list, so copy the device before any wait.
const AudioInputDevice* AudioRecorderService::device(const QString& uid) const {
  Q_ASSERT(QThread::currentThread() == thread());
  const auto found = std::ranges::find(availableAudioInputs_, uid, &AudioInputDevice::id);
  return found == availableAudioInputs_.end() ? nullptr : &*found;
}

// True for a single input that is also the system's default. A second input, an unlisted first
// one, or an unknown default turns it off.
bool AudioRecorderService::usesVoiceProcessing() const {
  if (!selectedSecondAudioInputUID_.isEmpty()) return false;
  const auto* first = device(selectedAudioInputUID_);
  if (first == nullptr || !dependencies_.defaultInputDeviceID) return false;
  // Read with the inputs where they are listed on a worker: views ask on
  // every change.
  const auto defaultID =
      dependencies_.listsInputsOnWorker ? listedDefaultInputID_ : dependencies_.defaultInputDeviceID();
  return defaultID && *defaultID != 0 && *defaultID == first->deviceID;
}

// Emits only on a real change and does not run the stateDidChange_ callback. Callers follow it
// with notifyStateDidChange, after the state is in place.
void AudioRecorderService::setState(AudioRecorderState state) {
  if (state_ == state) return;
  state_ = std::move(state);
  emit stateChanged();
}

void AudioRecorderService::notifyStateDidChange() {
  if (stateDidChange_) stateDidChange_();
}

// Sets the state and nothing else: a take that is open must be detached first, as the callers do
// with endTakeOnWorker. A repeated equal failure emits no signal but still runs the callback.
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

// A new first input also discards the level test, running or finished, together with its take and
// message, because they describe the old device. adoptInputs comes through here too when it picks
// a first input.
void AudioRecorderService::setSelectedAudioInputUID(const QString& uid) {
  if (selectedAudioInputUID_ != uid) {
    selectedAudioInputUID_ = uid;
    emit selectedAudioInputUIDChanged();
    // A test of the old input must not survive.
    stopLevelTest(true);
    setLevelTestField(levelTestMessage_, std::optional<QString>{});
  }
  // Stored on every assignment, also an unchanged one.
  if (auto* defaults = dependencies_.defaults) defaults->set(inputDeviceKey, uid);
}

// The level test records the first input alone, so it goes on when this choice changes. An empty
// UID drops the second track.
void AudioRecorderService::setSelectedSecondAudioInputUID(const QString& uid) {
  if (selectedSecondAudioInputUID_ != uid) {
    selectedSecondAudioInputUID_ = uid;
    emit selectedSecondAudioInputUIDChanged();
  }
  if (auto* defaults = dependencies_.defaults) defaults->set(secondInputDeviceKey, uid);
}

// Runs on a pool thread or on the caller's, so it works from its argument alone and touches no
// member of the service. A callable that is not set leaves its part of the listing as constructed.
AudioRecorderService::InputListing AudioRecorderService::listInputs(const Dependencies& dependencies) {
  InputListing listing;
  if (dependencies.inputDevices) {
    auto devices = dependencies.inputDevices();
    if (devices) {
      listing.devices = std::move(*devices);
    } else {
      listing.failure = std::move(devices.error());
    }
  }
  if (dependencies.defaultInputDeviceID) listing.defaultID = dependencies.defaultInputDeviceID();
  return listing;
}

// Starts a new listing without cancelling one that is still running; the generation number tells
// them apart. Without a worker the new inputs are in place on return, otherwise await
// untilInputsListed.
void AudioRecorderService::refreshAudioInputs() {
  if (!dependencies_.listsInputsOnWorker) {
    adoptInputs(listInputs(dependencies_));
    return;
  }
  // Each one a sound-server round trip: never on the GUI thread.
  auto promise = std::make_shared<QPromise<InputListing>>();
  inputListing_ = promise->future();
  // Taken together with the future, so the number always names the listing that inputListing_ now
  // holds.
  const std::uint64_t generation = ++inputListingsStarted_;
  Dependencies listed;
  listed.inputDevices = dependencies_.inputDevices;
  listed.defaultInputDeviceID = dependencies_.defaultInputDeviceID;
  // Ends the listing whether or not its work ever starts.
  struct HeldListing {
    std::shared_ptr<QPromise<InputListing>> promise;
    Dependencies listed;
    bool started = false;
    // Runs when the last closure holding the listing goes. If the start was dropped uncalled, the
    // promise is finished here with listed = false; otherwise untilInputsListed would wait for a
    // result that never comes.
    ~HeldListing() {
      if (started) return;
      promise->start();
      InputListing never;
      never.listed = false;
      promise->addResult(std::move(never));
      promise->finish();
    }
  };
  auto held = std::make_shared<HeldListing>(promise, std::move(listed));
  auto start = [held] {
    // Set before the work is queued: from here the pool closure finishes the promise, and the
    // destructor must not finish it a second time.
    held->started = true;
    QThreadPool::globalInstance()->start([promise = held->promise, listed = held->listed] {
      promise->start();
      promise->addResult(listInputs(listed));
      promise->finish();
    });
  };
  // Leaves `start` as the sole owner, so that a startListing that throws the closure away ends the
  // listing at that moment.
  held.reset();
  if (dependencies_.startListing) {
    dependencies_.startListing(std::move(start));
  } else {
    start();
  }
  // The generation travels with the future as a parameter, since inputListingsStarted_ may have
  // moved on by the time this resumes.
  [](QPointer<AudioRecorderService> service, QFuture<InputListing> listing, std::uint64_t generation)
      -> QCoro::Task<void> {
    auto waiting = qCoro(listing).waitForFinished();
    auto inputs = co_await waiting;
    if (service) service->adoptInputs(generation, std::move(inputs));
  }(QPointer<AudioRecorderService>(this), *inputListing_, generation);
}

// With listings 1 and 2 started, 2 may end first: it is adopted and inputListing_ is cleared, and
// 1 is dropped later because 1 <= 2. If 1 ends first it is adopted, but inputListing_ stays, since
// it belongs to 2.
void AudioRecorderService::adoptInputs(std::uint64_t generation, InputListing listing) {
  // A listing that ends after a later one has been adopted is older news.
  if (generation <= inputListingAdopted_) return;
  inputListingAdopted_ = generation;
  if (generation == inputListingsStarted_) inputListing_.reset();
  // A listing that never ran still counts as adopted above, which frees its waiters, but the
  // inputs known so far stay.
  if (listing.listed) adoptInputs(std::move(listing));
}

// Waits until no listing is open, including one started during the wait, hence the loop. It adopts
// the result itself because refreshAudioInputs' own coroutine may resume later; the generation
// check turns the second of the two adoptions into nothing.
QCoro::Task<void> AudioRecorderService::untilInputsListed() {
  const QPointer<AudioRecorderService> self(this);
  while (self && self->inputListing_) {
    const std::uint64_t generation = self->inputListingsStarted_;
    auto waiting = qCoro(*self->inputListing_).waitForFinished();
    auto inputs = co_await waiting;
    if (self) self->adoptInputs(generation, std::move(inputs));
  }
}

// Replaces the listed inputs, fills an empty first choice and clears a failure that the new list
// has settled. The default ID is stored first, so a listener of availableAudioInputsChanged that
// asks usesVoiceProcessing gets the default that belongs to this list.
void AudioRecorderService::adoptInputs(InputListing listing) {
  listedDefaultInputID_ = listing.defaultID;
  inputListingFailure_ = std::move(listing.failure);
  if (listing.devices != availableAudioInputs_) {
    availableAudioInputs_ = std::move(listing.devices);
    emit availableAudioInputsChanged();
  }
  // A choice is never replaced here, also when its device is gone.
  if (!availableAudioInputs_.empty() && selectedAudioInputUID_.isEmpty()) {
    // The system's default input if it is listed, else the first one. With devices 3 and 7 and
    // default 7 it picks 7; with default 9, or none, it picks 3.
    const auto found = listing.defaultID ? std::ranges::find(availableAudioInputs_, *listing.defaultID,
                                                             &AudioInputDevice::deviceID)
                                         : availableAudioInputs_.end();
    setSelectedAudioInputUID(found != availableAudioInputs_.end() ? found->id : availableAudioInputs_.front().id);
  }
  // A missing input's failure ends once the inputs it needs are there.
  const QString missing = AudioRecorderError{AudioRecorderErrorKind::audioInputUnavailable, {}}.message();
  // A second input counts only if one is chosen, but the first must be present in either case.
  // Until both conditions hold, the failure stays.
  const bool present = device(selectedAudioInputUID_) != nullptr &&
                       (selectedSecondAudioInputUID_.isEmpty() || device(selectedSecondAudioInputUID_) != nullptr);
  if (!present) return;
  if (levelTestMessage_ == missing) setLevelTestField(levelTestMessage_, std::optional<QString>{});
  if (state_.phase == AudioRecorderState::Phase::failed && state_.message == missing) {
    setState({AudioRecorderState::Phase::idle, {}});
    notifyStateDidChange();
  }
}

// The signal is passed as a member pointer so that one function serves the three meters. An
// unchanged peak emits nothing, which keeps a silent input from causing updates.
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

// Copies inputCaptureID_ when the handler is made, so the caller must set the ID first. Once the
// ID changes, samples still waiting in the mailbox are dropped instead of moving a meter that was
// reset.
RecorderInputCapturing::LevelHandler AudioRecorderService::levelHandler(bool firstInput) {
  const QPointer<AudioRecorderService> self(this);
  const QUuid captureID = inputCaptureID_;
  // The capture thread posts into a mailbox made here, so the blocks reach
  // the main thread without a lock or an allocation on the capture's side.
  auto mailbox = std::make_shared<AudioThreadMailbox<RecorderLevelSample>>(
      levelMailboxCapacity, [self, captureID, firstInput](const RecorderLevelSample& sample) {
        if (!self || self->inputCaptureID_ != captureID) return;
        if (firstInput) {
          self->applyFirstInputLevels(sample);
        } else {
          self->setPeak(self->secondAudioInputPeakDB_, levelDecibels(sample.peak),
                        &AudioRecorderService::secondAudioInputPeakDBChanged);
          // The arrival time, not the loudness, shows that the input is alive: a silent device
          // still sends samples. recordingTimerTick reads it.
          self->secondInputLastLevelsAt_ = self->dependencies_.clock->uptime();
        }
      });
  return [mailbox](const RecorderLevelSample& sample) { (void)mailbox->post(sample); };
}

// The first input serves both recordings and level tests, and its samples enter levelTest_ only
// while a test runs.
void AudioRecorderService::applyFirstInputLevels(const RecorderLevelSample& sample) {
  setPeak(audioInputPeakDB_, levelDecibels(sample.peak), &AudioRecorderService::audioInputPeakDBChanged);
  firstInputLastLevelsAt_ = dependencies_.clock->uptime();
  if (isTestingLevels_) levelTest_.add(sample);
}

// Prepares and starts a take: wait for the scan, list the inputs, check the choice, open the
// writer, then start the sources in turn. The state can change during each wait, so after each one
// the service's existence and, once an operation is under way, its ID and phase are checked again
// before members are used.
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
  stopLevelTest(true);
  stopPlayback();
  // stopCapture replaces this ID, which is how a stop during preparation reaches the checks below.
  const QUuid operationID = QUuid::createUuid();
  recordingOperationID_ = operationID;
  inputCaptureID_ = QUuid::createUuid();
  firstInputLastLevelsAt_.reset();
  secondInputLastLevelsAt_.reset();
  setState({Phase::preparing, {}});
  notifyStateDidChange();
  setPermissionNeeded(std::nullopt);

  refreshAudioInputs();
  co_await untilInputsListed();
  // `self` must be tested first: if the service is gone, reading any member would be invalid. The
  // phase test also catches a stop that is now finishing.
  if (!self || self->recordingOperationID_ != operationID || self->state_.phase != Phase::preparing) co_return;
  const auto sources = activeSources();
  const auto has = [&](AudioRecorderSource source) { return std::ranges::find(sources, source) != sources.end(); };
  const AudioInputDevice* first = device(selectedAudioInputUID_);
  const AudioInputDevice* second = device(selectedSecondAudioInputUID_);
  // The order decides which message is shown: no source, then a missing device, then the same
  // device twice. The last test may dereference both devices because the one before it has ruled
  // out null.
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
    // No writer or capture exists yet, so there is no take to end first.
    fail(AudioRecorderError{*invalid, {}}.message());
    co_return;
  }
  // Copies, because `first` and `second` point into availableAudioInputs_, which a listing adopted
  // during the wait for system audio may replace.
  const std::optional<AudioInputDevice> firstDevice = first ? std::optional(*first) : std::nullopt;
  const std::optional<AudioInputDevice> secondDevice = second ? std::optional(*second) : std::nullopt;

  // The first failure skips the sources that follow, and all failures then meet in the single
  // cleanup block below.
  std::optional<QString> failure;
  auto created = AudioRecordingSessionWriter::create(
      dependencies_.rootURL, sources, AudioRecordingStorage::maximumPartDataBytes, dependencies_.recordingWriterQueue,
      [self, operationID](QString message) {
        // Queued, so the failure is handled later from the event loop and not inside the writer's
        // call. The operation ID lets handleWriterFailure ignore a take that has ended meanwhile.
        QMetaObject::invokeMethod(
            self.data(),
            [self, operationID, message] {
              if (self) self->handleWriterFailure(message, operationID);
            },
            Qt::QueuedConnection);
      });
  if (!created) {
    failure = storageFailureText(created.error());
  } else {
    writer_ = std::shared_ptr<AudioRecordingSessionWriter>(std::move(*created));
    setActiveFolderURL(writer_->folder());
  }
  // Weak, so a capture callback that outlasts the take cannot keep its writer, and with it the
  // open files, alive.
  const std::weak_ptr<AudioRecordingSessionWriter> weakWriter = writer_;

  if (!failure && has(AudioRecorderSource::systemAudio)) {
    activeSystemAudio_ = systemAudio;
    activeBridge_ = systemAudio ? systemAudio->recordingBridge() : nullptr;
    if (activeBridge_) {
      // Set before start(), so that the first chunks already find their consumer.
      activeBridge_->setConsumer([weakWriter](const RecorderPCMChunk& chunk) {
        if (const auto writer = weakWriter.lock()) writer->append(chunk, AudioRecorderSource::systemAudio);
      });
    }
    if (systemAudio) {
      systemAudio->setWasUserInitiated(true);
      auto starting = systemAudio->start();
      co_await starting;
      // Leaving without cleanup is right here: whoever changed the ID or the phase did so through
      // stopCapture, which has already detached the writer and the bridge.
      if (!self || self->recordingOperationID_ != operationID || self->state_.phase != Phase::preparing) co_return;
    }
    // start() returns no result, so success is read from the phase it leaves behind. Without a
    // bridge no chunk could reach the writer, which therefore also counts as a failure.
    if (!systemAudio || !activeBridge_ ||
        systemAudio->state().phase != SystemAudioVisualizerState::Phase::capturing) {
      const QString message = systemAudio && !systemAudio->state().message.isEmpty() ? systemAudio->state().message
                                                                                     : systemAudioUnavailableText();
      failure = message;
    }
  }
  const auto chunkHandler = [weakWriter](AudioRecorderSource source) {
    return [weakWriter, source](const RecorderPCMChunk& chunk) {
      if (const auto writer = weakWriter.lock()) writer->append(chunk, source);
    };
  };
  if (!failure && has(AudioRecorderSource::audioInput)) {
    // A fresh ID must stand before levelHandler copies it. The second input's handler copies the
    // same one, so the ID must not change between the two starts.
    inputCaptureID_ = QUuid::createUuid();
    // Voice processing is asked for only when the first input records without a second one beside
    // it.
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
    // Stops the sources that did start and finishes the take as interrupted, before the state
    // changes, so a listener never sees a failure with the capture still running.
    endTakeOnWorker();
    // A denied permission outranks the failure text: it gets its own phase, and permissionNeeded_
    // tells which permission is missing.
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

// Two times are kept: recordingStartedAt_ is the zero of the elapsed time, and timerStartedAt_ is
// the point from which an input that has sent no level yet is judged.
void AudioRecorderService::startRecordingTimer(double startedAt, std::vector<AudioRecorderSource> sources) {
  timer_.reset();
  recordingStartedAt_ = startedAt;
  timerStartedAt_ = dependencies_.clock->uptime();
  timerSources_ = std::move(sources);
  timer_ = dependencies_.clock->startTimer(timerPeriodSeconds, [this] { recordingTimerTick(); });
}

// Checks the sources, then updates the elapsed time. Each tick arms the next as its last step, so
// the early returns for a lost source also end the ticking.
void AudioRecorderService::recordingTimerTick() {
  timer_.reset();
  // A take the capture threads found failing is reported here even while
  // the writer thread is stuck on the disk.
  if (writer_) writer_->reportCaptureFailure();
  if (activeSystemAudio_ != nullptr) {
    if (activeSystemAudio_->state().phase != SystemAudioVisualizerState::Phase::capturing) {
      const QString message = activeSystemAudio_->state().message.isEmpty() ? systemAudioUnavailableText()
                                                                             : activeSystemAudio_->state().message;
      // reportCaptureFailure above may already have led to the end of the take; a take that is no
      // longer busy is not failed twice.
      if (isBusy()) {
        endTakeOnWorker();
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
    // System audio has no input capture; its phase was checked above.
    if (source == AudioRecorderSource::systemAudio) continue;
    const bool first = source == AudioRecorderSource::audioInput;
    const auto* capture = first ? inputCapture_.get() : secondInputCapture_.get();
    const auto last = first ? firstInputLastLevelsAt_ : secondInputLastLevelsAt_;
    // An input is lost when its capture has stopped or its levels have stayed away too long. With
    // the timer started at 100 and no level yet, a tick at 103 compares 3 seconds with
    // inputLostAfterSeconds; after a level at 102.9 it compares 0.1.
    const bool lost = capture == nullptr || !capture->isRunning() ||
                      now - last.value_or(timerStartedAt_) > inputLostAfterSeconds;
    if (lost) {
      if (isBusy()) {
        endTakeOnWorker();
        fail(AudioRecorderError{AudioRecorderErrorKind::audioInputUnavailable, {}}.message());
      }
      return;
    }
  }
  setElapsedSeconds(std::max(0.0, now - recordingStartedAt_));
  timer_ = dependencies_.clock->startTimer(timerPeriodSeconds, [this] { recordingTimerTick(); });
}

// Ends the capture and hands the writer, unfinished, to the caller, who must finish it; null if no
// take was open. The IDs change first, so waiting coroutines, queued failures and queued levels of
// this take are already stale when the sources stop.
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
  // Comes after the inputs have stopped and the bridge has lost its consumer. The
  // finishAtCaptureEnd calls made later, perhaps on a worker, relate to this moment.
  if (writer) writer->markCaptureEnded();
  setActiveFolderURL(std::nullopt);
  setPeak(audioInputPeakDB_, -60, &AudioRecorderService::audioInputPeakDBChanged);
  return writer;
}

// Takes over the open take in either place it can be: writer_ while it captures, finishingWriter_
// while stopRecording waits for it. In the second case the status stopRecording chose replaces the
// one passed in: a take stopped while recording stays complete even if termination arrives
// meanwhile.
std::pair<std::shared_ptr<AudioRecordingSessionWriter>, AudioRecordingStatus> AudioRecorderService::detachTake(
    AudioRecordingStatus status) {
  auto writer = stopCapture();
  if (!writer) {
    writer = std::move(finishingWriter_);
    status = finishingStatus_;
  }
  finishingWriter_.reset();
  return {std::move(writer), status};
}

// Finishes on the calling thread and blocks until done. prepareForTermination needs this, because
// a coroutine might never be resumed once the service is going away.
void AudioRecorderService::finishRecordingNow(AudioRecordingStatus status) {
  const auto [writer, finalStatus] = detachTake(status);
  if (writer) insertRecording(writer->finishAtCaptureEnd(finalStatus));
}

// Stops the capture at once and finishes the take on a worker, staying in `stopping` until that is
// done. Does nothing when idle or already stopping.
QCoro::Task<void> AudioRecorderService::stopRecording() {
  using Phase = AudioRecorderState::Phase;
  if (!isBusy() || state_.phase == Phase::stopping) co_return;
  // Read before the phase changes below. A stop during preparation gives interrupted, because not
  // all sources had started.
  finishingStatus_ = state_.phase == Phase::recording ? AudioRecordingStatus::complete
                                                      : AudioRecordingStatus::interrupted;
  setState({Phase::stopping, {}});
  notifyStateDidChange();
  // Kept in a member during the wait so that detachTake can still find the take.
  finishingWriter_ = stopCapture();
  // Must follow stopCapture, which has just replaced the ID. If detachTake runs during the wait,
  // the ID changes again and this coroutine gives up its result.
  const QUuid operationID = recordingOperationID_;
  const QPointer<AudioRecorderService> self(this);
  std::optional<AudioRecordingSummary> summary;
  // The writer's thread drains the queued chunks first.
  if (finishingWriter_) summary = co_await finishedOnWorker(finishingWriter_, finishingStatus_);
  if (!self || recordingOperationID_ != operationID || state_.phase != Phase::stopping) co_return;
  if (summary) insertRecording(*summary);
  // A write failure is reported before an empty take. In both cases the summary has already been
  // listed, so the failure does not hide what was saved.
  auto failure = finishingWriter_ ? finishingWriter_->firstFailure() : std::nullopt;
  if (!failure && summary && summary->trackCount == 0) failure = emptyTakeText();
  finishingWriter_.reset();
  setPermissionNeeded(std::nullopt);
  if (failure) {
    fail(*failure);
  } else {
    setState({Phase::idle, {}});
    notifyStateDidChange();
  }
}

// Ignores a message from a take that has ended: stopCapture has changed the ID by then.
void AudioRecorderService::handleWriterFailure(const QString& message, const QUuid& operationID) {
  if (recordingOperationID_ != operationID || !isBusy()) return;
  endTakeOnWorker();
  fail(message);
}

// Ends the take as interrupted, or with its earlier status if it was already stopping, and returns
// without waiting. Callers set the failed state right after, so the failure shows before the take
// appears in the list.
void AudioRecorderService::endTakeOnWorker() {
  auto [writer, status] = detachTake(AudioRecordingStatus::interrupted);
  if (writer) finishOnWorker(std::move(writer), status);
}

// The writer is passed by value and moved on to the worker; the coroutine itself needs no member
// until it has a summary to list.
QCoro::Task<void> AudioRecorderService::finishOnWorker(std::shared_ptr<AudioRecordingSessionWriter> writer,
                                                       AudioRecordingStatus status) {
  // The take joins the list once its manifest is written.
  const QPointer<AudioRecorderService> self(this);
  const auto summary = co_await finishedOnWorker(std::move(writer), status);
  if (self) self->insertRecording(summary);
}

// Also run by the destructor. A second call finds no busy take and does no more than stop a test
// and the playback.
void AudioRecorderService::prepareForTermination() {
  stopLevelTest(true);
  stopPlayback();
  if (!isBusy()) return;
  finishRecordingNow(AudioRecordingStatus::complete);
  setPermissionNeeded(std::nullopt);
  setState({AudioRecorderState::Phase::idle, {}});
  notifyStateDidChange();
}

// Both arguments must deduce the same T, so callers spell out the field's exact type, such as
// std::optional<QString>(text) for a message. All playback fields share one signal.
template <typename T>
void AudioRecorderService::setPlaybackField(T& field, T value) {
  if (field == value) return;
  field = std::move(value);
  emit playbackChanged();
}

// The same compare-and-emit as setPlaybackField, with the one signal that covers the level test's
// fields.
template <typename T>
void AudioRecorderService::setLevelTestField(T& field, T value) {
  if (field == value) return;
  field = std::move(value);
  emit levelTestChanged();
}

// With a worker the test begins only after a fresh listing; without one, beginLevelTest refreshes
// the inputs itself.
QCoro::Task<void> AudioRecorderService::startLevelTest() {
  if (isBusy() || isTestingLevels_) co_return;
  if (dependencies_.listsInputsOnWorker) {
    // Nothing of this object is touched after the wait.
    co_await startLevelTestOnceListed();
    co_return;
  }
  beginLevelTest();
}

QCoro::Task<void> AudioRecorderService::startLevelTestOnceListed() {
  const QPointer<AudioRecorderService> self(this);
  refreshAudioInputs();
  co_await untilInputsListed();
  // A second press while the list came, or a recording, starts nothing more.
  if (!self || self->isBusy() || self->isTestingLevels_) co_return;
  self->beginLevelTest();
}

// Resets the previous test, makes a temporary folder, opens a writer in it and starts the first
// input. Failures leave through failTest, which undoes whatever had been set up by then.
void AudioRecorderService::beginLevelTest() {
  stopLevelTest(true);
  stopPlayback();
  setLevelTestField(isTestingLevels_, true);
  setLevelTestField(levelTestMessage_, std::optional<QString>{});
  setLevelTestField(levelTestSecondsRemaining_, int{RecorderLevelTest::seconds});
  levelTest_ = {};
  setPeak(audioInputPeakDB_, -60, &AudioRecorderService::audioInputPeakDBChanged);
  setPermissionNeeded(std::nullopt);
  const QUuid testID = QUuid::createUuid();
  // A refresh that picks a first input ends the test just begun.
  if (!dependencies_.listsInputsOnWorker) refreshAudioInputs();
  // Set again because the refresh may have chosen a first input, and setSelectedAudioInputUID then
  // calls stopLevelTest, which clears the flag.
  setLevelTestField(isTestingLevels_, true);
  // Assigned after the refresh for the same reason: stopLevelTest replaces the capture ID. It must
  // also come before levelHandler copies it.
  inputCaptureID_ = testID;
  const auto failTest = [this](const QString& message) {
    // Also finishes the test's writer and removes its folder if they exist; the message is set
    // afterwards and stays visible once the test is over.
    stopLevelTest(true);
    setLevelTestField(levelTestMessage_, std::optional<QString>(message));
  };
  const AudioInputDevice* first = device(selectedAudioInputUID_);
  if (first == nullptr) {
    failTest(AudioRecorderError{AudioRecorderErrorKind::audioInputUnavailable, {}}.message());
    return;
  }
  const AudioInputDevice chosen = *first;
  // A private folder (0700) of an unguessable name, never a fixed one.
  std::filesystem::path parent = dependencies_.levelTestParent;
  if (parent.empty()) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // Relative and empty values are passed over, because the folder must not depend on the working
    // directory.
    parent = runtime != nullptr && *runtime == '/' ? std::filesystem::path(runtime)
                                                    : std::filesystem::temp_directory_path();
  }
  std::string pattern = (parent / "Orvanta-LevelTest-XXXXXX").string();
  // mkdtemp writes the chosen name over the six X's in place, so the pattern has to be a writable
  // string.
  if (::mkdtemp(pattern.data()) == nullptr) {
    failTest(QString::fromStdString(std::error_code(errno, std::generic_category()).message()));
    return;
  }
  // Remembered as soon as the folder exists, so that a failure in the next steps lets
  // stopLevelTest remove it.
  levelTestRootURL_ = std::filesystem::path(pattern);
  const QPointer<AudioRecorderService> self(this);
  // The test writes an ordinary session with one source, which lets startPlayback play it like any
  // recording.
  auto created = AudioRecordingSessionWriter::create(
      *levelTestRootURL_, {AudioRecorderSource::audioInput}, AudioRecordingStorage::maximumPartDataBytes, nullptr,
      [self, testID](QString message) {
        QMetaObject::invokeMethod(
            self.data(),
            [self, testID, message] {
              // The test's ID doubles as the capture ID, so a failure that arrives after the test
              // was stopped, or after a new one began, is ignored.
              if (!self || self->inputCaptureID_ != testID) return;
              self->stopLevelTest(true);
              self->setLevelTestField(self->levelTestMessage_, std::optional<QString>(message));
            },
            Qt::QueuedConnection);
      });
  if (!created) {
    failTest(QString::fromStdString(created.error().message()));
    return;
  }
  levelTestWriter_ = std::shared_ptr<AudioRecordingSessionWriter>(std::move(*created));
  const std::weak_ptr<AudioRecordingSessionWriter> weakWriter = levelTestWriter_;
  if (auto started = inputCapture_->start(
          chosen, usesVoiceProcessing(),
          [weakWriter](const RecorderPCMChunk& chunk) {
            if (const auto writer = weakWriter.lock()) writer->append(chunk, AudioRecorderSource::audioInput);
          },
          levelHandler(true));
      !started) {
    failTest(started.error());
    return;
  }
  // Once the input runs, a failure or denied permission left by an earlier recording is cleared.
  setState({AudioRecorderState::Phase::idle, {}});
  notifyStateDidChange();
  levelTestTimer_ = dependencies_.clock->startTimer(1.0, [this] { levelTestTick(); });
}

// Counts the seconds down and, at zero, judges, finishes and plays the test. With 2 left the tick
// shows 1 and arms the next; with 1 left it reaches 0 and goes on below.
void AudioRecorderService::levelTestTick() {
  levelTestTimer_.reset();
  if (levelTestWriter_) levelTestWriter_->reportCaptureFailure();
  if (!isTestingLevels_) return;
  setLevelTestField(levelTestSecondsRemaining_, levelTestSecondsRemaining_ - 1);
  if (levelTestSecondsRemaining_ > 0) {
    levelTestTimer_ = dependencies_.clock->startTimer(1.0, [this] { levelTestTick(); });
    return;
  }
  // The length of audio that arrived, not the time that passed: an input that delivered too little
  // gets the "too short" message instead of a verdict.
  const double measured = levelTest_.sample.duration;
  const QString verdict = measured >= RecorderLevelTest::minimumMeasuredSeconds ? message(levelTest_.verdict())
                                                                                 : recorderLevelTestTooShortMessage();
  // False keeps the writer and the folder, since the take is still to be finished and played. The
  // input stops before the writer is finished.
  stopLevelTest(false);
  std::optional<AudioRecordingSummary> take;
  // Moved out of the member, so that a later stopLevelTest(true) does not finish the same writer
  // again.
  if (auto writer = std::move(levelTestWriter_)) {
    take = writer->finishAtCaptureEnd(AudioRecordingStatus::complete);
  }
  setLevelTestField(levelTestRecording_, take);
  setLevelTestField(levelTestMessage_, std::optional<QString>(verdict));
  // The take plays back at once.
  if (take) startPlayback(*take, AudioRecorderSource::audioInput);
}

// Stops a running test. With discardRecording it also finishes the writer, forgets the take and
// deletes its folder, even if the test ended long before; without it the files stay for playback.
void AudioRecorderService::stopLevelTest(bool discardRecording) {
  levelTestTimer_.reset();
  // inputCapture_ also serves recordings, so it is stopped here only if a test is using it.
  if (isTestingLevels_) {
    setLevelTestField(isTestingLevels_, false);
    inputCaptureID_ = QUuid::createUuid();
    inputCapture_->stop();
    setPeak(audioInputPeakDB_, -60, &AudioRecorderService::audioInputPeakDBChanged);
  }
  if (!discardRecording) return;
  // Playback of the test's take must end before its files are removed. Playback of another
  // recording goes on.
  if (levelTestRecording_ && playbackRecordingID_ == levelTestRecording_->id) stopPlayback();
  if (auto writer = std::move(levelTestWriter_)) {
    (void)writer->finishAtCaptureEnd(AudioRecordingStatus::interrupted);
  }
  setLevelTestField(levelTestRecording_, std::optional<AudioRecordingSummary>{});
  if (levelTestRootURL_) {
    std::error_code ignored;
    std::filesystem::remove_all(*levelTestRootURL_, ignored);
    levelTestRootURL_.reset();
  }
}

// Plays, pauses, resumes or restarts. For the track already chosen, playing means pause, a missing
// player means start over, and a paused player resumes; any other track starts afresh. An unknown
// recording, or a source it does not have, is ignored.
void AudioRecorderService::togglePlayback(const QUuid& recordingID, AudioRecorderSource source) {
  if (isBusy() || isTestingLevels_) return;
  auto candidates = recordings_;
  if (levelTestRecording_) candidates.push_back(*levelTestRecording_);
  const auto found = std::ranges::find(candidates, recordingID, &AudioRecordingSummary::id);
  if (found == candidates.end() || std::ranges::find(found->sources, source) == found->sources.end()) return;
  if (playbackRecordingID_ == recordingID && playbackSource_ == source) {
    if (isPlaybackPlaying_) {
      // Brings the shown time up to the moment of the pause; it could otherwise lag by up to one
      // timer period.
      updatePlaybackElapsed();
      if (playbackPlayer_) playbackPlayer_->pause();
      setPlaybackField(isPlaybackPlaying_, false);
      playbackTimer_.reset();
    } else if (!playbackPlayer_) {
      // Played to its end or unavailable: again from the beginning.
      playbackPartIndex_ = 0;
      playbackElapsedBeforePart_ = 0;
      setPlaybackField(playbackElapsedSeconds_, 0.0);
      if (startCurrentPlaybackPart()) startPlaybackTimer();
    } else if (!playbackPlayer_->play()) {
      markPlaybackUnavailable();
    } else {
      setPlaybackField(isPlaybackPlaying_, true);
      setPlaybackField(playbackError_, std::optional<QString>{});
      startPlaybackTimer();
    }
    return;
  }
  startPlayback(*found, source);
}

// Checks all parts of the track before playing any, so a damaged or missing part is reported at
// once and not in the middle. Playback then stays unselected, with just the error set.
void AudioRecorderService::startPlayback(const AudioRecordingSummary& summary, AudioRecorderSource source) {
  stopPlayback();
  const std::filesystem::path folder = summary.folderURL.toLocalFile().toStdString();
  const auto paths = AudioRecordingStorage::partPaths(folder, source);
  // Every part the manifest names for this source must still be there.
  if (const auto bytes = KestrelwoodCore::readRegularFile(folder / AudioRecordingStorage::manifestFileName)) {
    if (const auto manifest = AudioRecordingStorage::decodeManifest(*bytes)) {
      for (const auto& track : manifest->tracks) {
        if (track.source != source) continue;
        if (std::ranges::none_of(paths, [&](const auto& p) { return p.filename() == track.fileName.toStdString(); })) {
          markPlaybackUnavailable();
          return;
        }
      }
    }
  }
  double total = 0;
  for (const auto& path : paths) {
    const auto inspection = CrashResilientWAVFile::inspect(path, WAVInspectionMode::readOnly);
    // A part that cannot be inspected, needs repair or holds no audio makes the whole track
    // unavailable. The inspection is read-only, so playing never changes a recording.
    if (!inspection || !*inspection || (*inspection)->needsRepair || (*inspection)->dataBytes == 0) {
      playbackParts_.clear();
      markPlaybackUnavailable();
      return;
    }
    playbackParts_.emplace_back(path, **inspection);
    // Seconds are bytes divided by bytes per second, at 2 bytes a sample: 384000 bytes in 2
    // channels at 48000 Hz are 384000 / 192000 = 2 seconds. The 2.0 makes the whole division
    // floating point.
    total += static_cast<double>((*inspection)->dataBytes) /
             (2.0 * (*inspection)->channelCount * (*inspection)->sampleRate);
  }
  if (playbackParts_.empty()) {
    setPlaybackField(playbackError_, std::optional<QString>(playbackUnavailableText()));
    return;
  }
  // Set after the checks have passed, so a failed start leaves no recording selected.
  setPlaybackField(playbackRecordingID_, std::optional<QUuid>(summary.id));
  setPlaybackField(playbackSource_, std::optional<AudioRecorderSource>(source));
  setPlaybackField(playbackDuration_, total);
  playbackPartIndex_ = 0;
  playbackElapsedBeforePart_ = 0;
  if (startCurrentPlaybackPart()) startPlaybackTimer();
}

// Builds a player from playbackPartIndex_ onwards. When it returns false the error is already set,
// and the caller just leaves the timer off.
bool AudioRecorderService::startCurrentPlaybackPart() {
  if (playbackPartIndex_ >= playbackParts_.size()) {
    markPlaybackUnavailable();
    return false;
  }
  // The rest of the track plays as one sound: no part's end waits for the
  // next tick.
  auto player = RecorderPartPlayer::make(std::span(playbackParts_).subspan(playbackPartIndex_));
  if (!player) {
    markPlaybackUnavailable();
    return false;
  }
  playbackPlayer_ = std::move(*player);
  if (!playbackPlayer_->play()) {
    markPlaybackUnavailable();
    return false;
  }
  setPlaybackField(isPlaybackPlaying_, true);
  setPlaybackField(playbackError_, std::optional<QString>{});
  return true;
}

// Fires once; playbackTick arms it again for as long as the sound goes on.
void AudioRecorderService::startPlaybackTimer() {
  playbackTimer_ = dependencies_.clock->startTimer(0.2, [this] { playbackTick(); });
}

void AudioRecorderService::playbackTick() {
  playbackTimer_.reset();
  if (!isPlaybackPlaying_ || !playbackPlayer_) return;
  if (playbackPlayer_->hasFailed()) {
    markPlaybackUnavailable();
    return;
  }
  if (playbackPlayer_->hasFinished()) {
    // A player may cover fewer parts than remain. With 3 parts and a player that took 2 of them
    // lasting 20 seconds, the base becomes 20 and the index 2, and a new player starts on the
    // third.
    playbackElapsedBeforePart_ += playbackPlayer_->duration();
    playbackPartIndex_ += playbackPlayer_->partCount();
    if (playbackPartIndex_ < playbackParts_.size()) {
      if (!startCurrentPlaybackPart()) return;
    } else {
      // Shows the full length exactly, whatever the last tick read. The recording stays selected
      // without a player, which togglePlayback takes as the sign to start again from the
      // beginning.
      setPlaybackField(playbackElapsedSeconds_, playbackDuration_);
      playbackPlayer_.reset();
      setPlaybackField(isPlaybackPlaying_, false);
      return;
    }
  }
  updatePlaybackElapsed();
  startPlaybackTimer();
}

void AudioRecorderService::updatePlaybackElapsed() {
  const double current = playbackPlayer_ ? playbackPlayer_->currentTime() : 0;
  // Capped at the total: with 20 seconds before this player, 4.5 in it and a duration of 24, it
  // shows 24 and not 24.5.
  setPlaybackField(playbackElapsedSeconds_, std::min(playbackDuration_, playbackElapsedBeforePart_ + current));
}

// Keeps the selected recording and its parts, so that pressing play again retries from the
// beginning.
void AudioRecorderService::markPlaybackUnavailable() {
  playbackPlayer_.reset();
  playbackTimer_.reset();
  setPlaybackField(isPlaybackPlaying_, false);
  setPlaybackField(playbackError_, std::optional<QString>(playbackUnavailableText()));
}

// Unlike a pause or a failure, this forgets the selection, the parts and the error. startPlayback
// calls it first, so its part list starts empty.
void AudioRecorderService::stopPlayback() {
  playbackTimer_.reset();
  playbackPlayer_.reset();
  playbackParts_.clear();
  playbackPartIndex_ = 0;
  playbackElapsedBeforePart_ = 0;
  setPlaybackField(playbackRecordingID_, std::optional<QUuid>{});
  setPlaybackField(playbackSource_, std::optional<AudioRecorderSource>{});
  setPlaybackField(isPlaybackPlaying_, false);
  setPlaybackField(playbackElapsedSeconds_, 0.0);
  setPlaybackField(playbackDuration_, 0.0);
  setPlaybackField(playbackError_, std::optional<QString>{});
}

// Puts the take first and removes an older entry with the same ID, so a recording is not listed
// twice. Being first is what makes it the latest for revealLatestRecording.
void AudioRecorderService::insertRecording(const AudioRecordingSummary& summary) {
  auto recordings = recordings_;
  std::erase_if(recordings, [&](const auto& entry) { return entry.id == summary.id; });
  recordings.insert(recordings.begin(), summary);
  setRecordings(std::move(recordings));
}

// Prefers the newest listed take; the folder of a take in progress is shown only while the list is
// empty.
void AudioRecorderService::revealLatestRecording() {
  std::optional<std::filesystem::path> target;
  if (!recordings_.empty()) {
    target = recordings_.front().folderURL.toLocalFile().toStdString();
  } else {
    target = activeFolderURL_;
  }
  if (target && dependencies_.revealInFiles) dependencies_.revealInFiles({*target});
}

std::optional<QUrl> AudioRecorderService::activeRecordingFolderURL() const {
  if (!activeFolderURL_) return std::nullopt;
  return QUrl::fromLocalFile(QString::fromStdString(activeFolderURL_->string()));
}

// The reader holds copies and not the service, so it may be called after the service is gone. It
// looks at the folder when called and gives an empty list for a URL that is not a local file.
std::function<std::vector<QUrl>()> AudioRecorderService::audioFileURLsReader(const AudioRecordingSummary& recording,
                                                                             AudioRecorderSource source) const {
  return [folderURL = recording.folderURL, source] {
    std::vector<QUrl> files;
    if (!folderURL.isLocalFile()) return files;
    const auto folder = std::filesystem::path(folderURL.toLocalFile().toStdString());
    for (const auto& part : AudioRecordingStorage::partPaths(folder, source)) {
      files.push_back(QUrl::fromLocalFile(QString::fromStdString(part.string())));
    }
    return files;
  };
}

// The ID is taken by value because a reference could dangle across the wait.
QCoro::Task<void> AudioRecorderService::revealRecording(QUuid id, AudioRecorderSource source) {
  const auto found = std::ranges::find(recordings_, id, &AudioRecordingSummary::id);
  if (found == recordings_.end() || !dependencies_.revealInFiles) co_return;
  // Copied out before the wait, since `found` is invalid once recordings_ changes.
  const std::filesystem::path folder = found->folderURL.toLocalFile().toStdString();
  QPointer<AudioRecorderService> self(this);
  ThreadPoolWork<std::vector<std::filesystem::path>> listing{
      [folder, source] { return AudioRecordingStorage::partPaths(folder, source); }};
  auto parts = co_await listing;
  if (!self || !self->dependencies_.revealInFiles) co_return;
  // A source without parts still shows something: the session's folder itself.
  if (parts.empty()) parts.push_back(folder);
  self->dependencies_.revealInFiles(parts);
}

std::expected<void, QString> AudioRecorderService::deleteRecording(const QUuid& id) {
  auto deleted = deleteRecordingChecked(id);
  if (!deleted) return std::unexpected(deleted.error().message());
  return {};
}

// Deletes a session folder and its list entry. It refuses during a recording or a level test, and
// an ID that is not listed counts as already deleted.
std::expected<void, AudioRecorderError> AudioRecorderService::deleteRecordingChecked(const QUuid& id) {
  const AudioRecorderError refused{AudioRecorderErrorKind::recordingDeletionNotAllowed, {}};
  if (isBusy() || isTestingLevels_) return std::unexpected(refused);
  const auto found = std::ranges::find(recordings_, id, &AudioRecordingSummary::id);
  if (found == recordings_.end()) return {};
  const auto folder = std::filesystem::path(found->folderURL.toLocalFile().toStdString()).lexically_normal();
  // Only a session folder itself, a direct child of the Recordings folder,
  // and never through a link at either.
  const auto root = dependencies_.rootURL.lexically_normal();
  // Normalising works on the text alone and follows no links. With root /r/Recordings, a folder
  // /r/Recordings/../Other becomes /r/Other, whose parent is /r, and is refused; so is a path
  // ending in a slash, which has no file name.
  if (folder.empty() || !folder.has_filename() || folder.parent_path() != root) return std::unexpected(refused);
  struct stat status {};
  // lstat describes a link itself and not its target, which is what lets the next test see one.
  if (::lstat(root.c_str(), &status) != 0) return std::unexpected(refused);
  if (S_ISLNK(status.st_mode)) {
    return std::unexpected(AudioRecorderError{AudioRecorderErrorKind::linkedRecordingsFolder, {}});
  }
  // A link to a folder is not a directory to lstat, so it is refused along with plain files and
  // missing paths.
  if (::lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return std::unexpected(refused);
  // Another recording's playback goes on.
  if (playbackRecordingID_ == id) stopPlayback();
  std::error_code error;
  std::filesystem::remove_all(folder, error);
  // The entry stays listed when the removal fails, since some of its files may remain on disk.
  if (error) return std::unexpected(AudioRecorderError{AudioRecorderErrorKind::fileSystem,
                                                       QString::fromStdString(error.message())});
  auto recordings = recordings_;
  recordings.erase(recordings.begin() + (found - recordings_.begin()));
  setRecordings(std::move(recordings));
  notifyStateDidChange();
  return {};
}

}  // namespace Orvanta
