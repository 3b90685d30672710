#pragma once
// The audio recorder's one model: records system audio and up to two inputs
// into one session of WAV tracks, meters them, keeps the library of past
// sessions (scanned and repaired at creation), plays them back and deletes
// them. Late callbacks of an ended recording are kept from a newer one by
// identity tokens (the operation and the input capture).
//
// Owner: the application model, through PendingWorkServices.
// Thread: main thread only; capture threads reach it only through queued
// calls that hold it weakly.
// Failures: shown in state() and the level test's and playback's messages;
// deleteRecording answers its error.
#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "app/interfaces/audio/AudioRecorderControlling.h"
#include "app/audio/recorder/AudioRecordingSessionWriter.h"
#include "app/audio/recorder/AudioRecordingStorage.h"
#include "app/audio/recorder/RecorderInputCapturing.h"
#include "app/audio/recorder/RecorderLevelTest.h"
#include "app/audio/recorder/RecorderPartPlayer.h"
#include "app/platform/clocks/Clock.h"
#include "app/platform/audio/RecorderLevelSample.h"

namespace Orvanta {

class UserDefaults;
class SystemAudioRecordingBridge;

enum class AudioRecorderPermission { systemAudio, audioInput };

enum class AudioRecorderErrorKind {
  systemAudioUnavailable,
  noSourceSelected,
  audioInputUnavailable,
  duplicateAudioInputs,
  recordingDeletionNotAllowed,
  linkedRecordingsFolder,
  fileSystem,
};

struct AudioRecorderError {
  AudioRecorderErrorKind kind = AudioRecorderErrorKind::fileSystem;
  // The payload's text (system audio's message, a file error's description).
  QString detail;
  QString message() const;
};

class AudioRecorderService : public QObject, public AudioRecorderControlling {
  Q_OBJECT
 public:
  static constexpr double timerPeriodSeconds = 0.25;
  static constexpr double inputLostAfterSeconds = 5;
  static inline const QString inputDeviceKey = QStringLiteral("audioRecorderInputDeviceUID");
  static inline const QString secondInputDeviceKey = QStringLiteral("audioRecorderSecondInputDeviceUID");

  struct Dependencies {
    std::filesystem::path rootURL;
    // Holds the two input choices; none keeps them for this run only.
    UserDefaults* defaults = nullptr;
    // The inputs, or why the sound server could not list them.
    std::function<std::expected<std::vector<AudioInputDevice>, QString>()> inputDevices;
    // The system's default input's deviceID; none when it cannot be read.
    std::function<std::optional<std::uint32_t>()> defaultInputDeviceID;
    std::function<std::unique_ptr<RecorderInputCapturing>()> makeInputCapture;
    std::shared_ptr<Clock> clock;
    // Every session writes here when set, else on a thread of its own.
    std::shared_ptr<RecorderWriterQueue> recordingWriterQueue;
    // Shows these items (one folder's) selected in the file manager.
    std::function<void(const std::vector<std::filesystem::path>&)> revealInFiles;
    // The start-up scan on a worker (the list fills when it ends, and a
    // start waits for it); else during construction.
    bool scansOnWorker = false;
    // The inputs (and the default input) listed on a worker: the list fills
    // when the listing ends, and a start or a level test waits for it; else
    // at once.
    bool listsInputsOnWorker = false;
    // Where a worker listing's work is started; none starts it at once. The
    // application holds it back until the desktop's first frames: the sound
    // server's client library loads as the listing starts, and the loader's
    // lock holds up the GUI thread meanwhile. A listing whose work is
    // dropped unstarted ends without changing the inputs.
    std::function<void(std::function<void()>)> startListing;
    // Where level-test takes go, each in a private folder of its own;
    // empty: $XDG_RUNTIME_DIR, else the temporary folder.
    std::filesystem::path levelTestParent;
  };
  // The sound server's inputs and the Recordings folder in the application's
  // data folder; `defaults` must outlive the service.
  static Dependencies standard(UserDefaults* defaults);
  static std::filesystem::path defaultRootURL();

  // Scans (and repairs) the library, then reads the inputs.
  explicit AudioRecorderService(Dependencies dependencies, QObject* parent = nullptr);
  ~AudioRecorderService() override;

  // AudioRecorderControlling
  AudioRecorderState state() const override { return state_; }
  bool capturesSystemAudio() const override { return capturesSystemAudio_; }
  AudioRecorderStatus status() const override;
  std::vector<AudioRecorderSource> recordingSources() const override { return activeSources(); }
  void setStateDidChange(std::function<void()> handler) override { stateDidChange_ = std::move(handler); }
  QCoro::Task<void> startRecording(SystemAudioCaptureControlling* systemAudio) override;
  QCoro::Task<void> stopRecording() override;
  void stopForTermination() override { prepareForTermination(); }
  void stopPlayback() override;
  void setCapturesSystemAudio(bool captures) override;
  void setCapturesAudioInput(bool captures) override;
  void setSelectedAudioInputUID(const QString& uid) override;
  void setSelectedSecondAudioInputUID(const QString& uid) override;
  void refreshAudioInputs() override;
  QCoro::Task<void> inputsListed() override;
  std::expected<void, QString> deleteRecording(const QUuid& id) override;
  void togglePlayback(const QUuid& recordingID, AudioRecorderSource source) override;
  QCoro::Task<void> startLevelTest() override;
  void stopLevelTest(bool discardRecording) override;
  std::optional<QUrl> activeRecordingFolderURL() const override;
  std::function<std::vector<QUrl>()> audioFileURLsReader(const AudioRecordingSummary& recording,
                                                         AudioRecorderSource source) const override;

  bool isBusy() const;
  bool isScanning() const { return scan_.has_value(); }
  std::vector<AudioRecorderSource> activeSources() const;
  bool usesVoiceProcessing() const;
  void prepareForTermination();
  void insertRecording(const AudioRecordingSummary& summary);
  void revealLatestRecording();
  // Shows one track's part files selected in the file manager (listed on a
  // worker), or the recording's folder when none is left.
  QCoro::Task<void> revealRecording(QUuid id, AudioRecorderSource source);
  std::expected<void, AudioRecorderError> deleteRecordingChecked(const QUuid& id);

  bool capturesAudioInput() const { return capturesAudioInput_; }
  const QString& selectedAudioInputUID() const { return selectedAudioInputUID_; }
  const QString& selectedSecondAudioInputUID() const { return selectedSecondAudioInputUID_; }
  const std::vector<AudioInputDevice>& availableAudioInputs() const { return availableAudioInputs_; }
  double systemAudioPeakDB() const { return systemAudioPeakDB_; }
  double audioInputPeakDB() const { return audioInputPeakDB_; }
  double secondAudioInputPeakDB() const { return secondAudioInputPeakDB_; }
  double elapsedSeconds() const { return elapsedSeconds_; }
  const std::vector<AudioRecordingSummary>& recordings() const { return recordings_; }
  const std::optional<std::filesystem::path>& activeFolderURL() const { return activeFolderURL_; }
  std::optional<AudioRecorderPermission> permissionNeeded() const { return permissionNeeded_; }
  const std::filesystem::path& rootURL() const { return dependencies_.rootURL; }

  Q_SIGNAL void stateChanged();
  Q_SIGNAL void capturesSystemAudioChanged();
  Q_SIGNAL void capturesAudioInputChanged();
  Q_SIGNAL void selectedAudioInputUIDChanged();
  Q_SIGNAL void selectedSecondAudioInputUIDChanged();
  Q_SIGNAL void availableAudioInputsChanged();
  Q_SIGNAL void systemAudioPeakDBChanged();
  Q_SIGNAL void audioInputPeakDBChanged();
  Q_SIGNAL void secondAudioInputPeakDBChanged();
  Q_SIGNAL void elapsedSecondsChanged();
  Q_SIGNAL void recordingsChanged();
  Q_SIGNAL void activeFolderURLChanged();
  Q_SIGNAL void permissionNeededChanged();
  // Any of the playback fields: loaded recording and source, playing,
  // position, length, error.
  Q_SIGNAL void playbackChanged();
  // Any of the level test's fields: running, seconds left, message, kept take.
  Q_SIGNAL void levelTestChanged();

  bool isTestingLevels() const { return isTestingLevels_; }
  int levelTestSecondsRemaining() const { return levelTestSecondsRemaining_; }
  const std::optional<QString>& levelTestMessage() const { return levelTestMessage_; }
  const std::optional<AudioRecordingSummary>& levelTestRecording() const { return levelTestRecording_; }
  // The scratch folder of the last test: private, under the runtime folder.
  const std::optional<std::filesystem::path>& levelTestRootURL() const { return levelTestRootURL_; }

  // The kept take of the last test is what is playing (not paused).
  bool isPlayingLevelTest() const {
    return (levelTestRecording_ ? std::optional(levelTestRecording_->id) : std::nullopt) == playbackRecordingID_ &&
           isPlaybackPlaying_;
  }

  std::optional<QUuid> playbackRecordingID() const { return playbackRecordingID_; }
  std::optional<AudioRecorderSource> playbackSource() const { return playbackSource_; }
  bool isPlaybackPlaying() const { return isPlaybackPlaying_; }
  double playbackElapsedSeconds() const { return playbackElapsedSeconds_; }
  double playbackDuration() const { return playbackDuration_; }
  const std::optional<QString>& playbackError() const { return playbackError_; }

 private:
  void setState(AudioRecorderState state);
  void fail(const QString& message);
  void setPeak(double& field, double value, void (AudioRecorderService::*signal)());
  void setElapsedSeconds(double seconds);
  void setActiveFolderURL(std::optional<std::filesystem::path> folder);
  void setPermissionNeeded(std::optional<AudioRecorderPermission> permission);
  void setRecordings(std::vector<AudioRecordingSummary> recordings);
  void notifyStateDidChange();
  void adoptScan(AudioRecordingStorage::Scan scan);
  struct InputListing {
    std::vector<AudioInputDevice> devices;
    std::optional<std::uint32_t> defaultID;
    std::optional<QString> failure;
    // False for a listing that never ran: it changes nothing.
    bool listed = true;
  };
  static InputListing listInputs(const Dependencies& dependencies);
  void adoptInputs(InputListing listing);
  void adoptInputs(std::uint64_t generation, InputListing listing);
  // Until the latest listing has been adopted; at once without one.
  QCoro::Task<void> untilInputsListed();
  QCoro::Task<void> startLevelTestOnceListed();
  void beginLevelTest();
  // Tears capture down and answers the detached writer.
  std::shared_ptr<AudioRecordingSessionWriter> stopCapture();
  // Detaches the running take (with `status`), else the one stopping (with
  // its own status).
  std::pair<std::shared_ptr<AudioRecordingSessionWriter>, AudioRecordingStatus> detachTake(AudioRecordingStatus status);
  // Finishes the running or finishing session at once: only as the program
  // quits, which waits for the take's files anyway.
  void finishRecordingNow(AudioRecordingStatus status);
  void startRecordingTimer(double startedAt, std::vector<AudioRecorderSource> sources);
  void recordingTimerTick();
  void handleWriterFailure(const QString& message, const QUuid& operationID);
  // Stops capture and finishes the take on a worker; the list gains it then.
  void endTakeOnWorker();
  QCoro::Task<void> finishOnWorker(std::shared_ptr<AudioRecordingSessionWriter> writer, AudioRecordingStatus status);
  void applyFirstInputLevels(const RecorderLevelSample& sample);
  RecorderInputCapturing::LevelHandler levelHandler(bool firstInput);
  const AudioInputDevice* device(const QString& uid) const;
  void startPlayback(const AudioRecordingSummary& summary, AudioRecorderSource source);
  bool startCurrentPlaybackPart();
  void startPlaybackTimer();
  void playbackTick();
  void markPlaybackUnavailable();
  void updatePlaybackElapsed();
  template <typename T>
  void setPlaybackField(T& field, T value);
  template <typename T>
  void setLevelTestField(T& field, T value);
  void levelTestTick();

  Dependencies dependencies_;
  AudioRecorderState state_;
  bool capturesSystemAudio_ = false;
  bool capturesAudioInput_ = true;
  QString selectedSecondAudioInputUID_;
  double secondAudioInputPeakDB_ = -60;
  std::vector<AudioInputDevice> availableAudioInputs_;
  // Why the last listing found nothing to list (the server did not answer).
  std::optional<QString> inputListingFailure_;
  QString selectedAudioInputUID_;
  double systemAudioPeakDB_ = -60;
  double audioInputPeakDB_ = -60;
  QUuid inputCaptureID_ = QUuid::createUuid();
  QUuid recordingOperationID_ = QUuid::createUuid();
  std::optional<double> firstInputLastLevelsAt_;
  std::optional<double> secondInputLastLevelsAt_;
  double elapsedSeconds_ = 0;
  std::vector<AudioRecordingSummary> recordings_;
  std::optional<std::filesystem::path> activeFolderURL_;
  std::optional<AudioRecorderPermission> permissionNeeded_;
  std::unique_ptr<RecorderInputCapturing> inputCapture_;
  std::unique_ptr<RecorderInputCapturing> secondInputCapture_;
  std::shared_ptr<AudioRecordingSessionWriter> writer_;
  std::shared_ptr<AudioRecordingSessionWriter> finishingWriter_;
  AudioRecordingStatus finishingStatus_ = AudioRecordingStatus::complete;
  std::unique_ptr<ClockTimer> timer_;
  double timerStartedAt_ = 0;
  double recordingStartedAt_ = 0;
  std::vector<AudioRecorderSource> timerSources_;
  SystemAudioCaptureControlling* activeSystemAudio_ = nullptr;
  SystemAudioRecordingBridge* activeBridge_ = nullptr;
  std::function<void()> stateDidChange_;
  std::optional<QFuture<AudioRecordingStorage::Scan>> scan_;
  // The latest listing on the worker while it runs; a later one replaces it.
  std::optional<QFuture<InputListing>> inputListing_;
  std::uint64_t inputListingsStarted_ = 0;
  std::uint64_t inputListingAdopted_ = 0;
  std::optional<std::uint32_t> listedDefaultInputID_;
  std::vector<RecorderPartPlayer::Part> playbackParts_;
  std::size_t playbackPartIndex_ = 0;
  double playbackElapsedBeforePart_ = 0;
  std::unique_ptr<RecorderPartPlayer> playbackPlayer_;
  std::unique_ptr<ClockTimer> playbackTimer_;
  std::optional<QUuid> playbackRecordingID_;
  std::optional<AudioRecorderSource> playbackSource_;
  bool isPlaybackPlaying_ = false;
  double playbackElapsedSeconds_ = 0;
  double playbackDuration_ = 0;
  std::optional<QString> playbackError_;
  bool isTestingLevels_ = false;
  int levelTestSecondsRemaining_ = RecorderLevelTest::seconds;
  std::optional<QString> levelTestMessage_;
  std::optional<AudioRecordingSummary> levelTestRecording_;
  RecorderLevelTest levelTest_;
  std::unique_ptr<ClockTimer> levelTestTimer_;
  std::shared_ptr<AudioRecordingSessionWriter> levelTestWriter_;
  std::optional<std::filesystem::path> levelTestRootURL_;
};

}  // namespace Orvanta
