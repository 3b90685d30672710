#pragma once
// The audio recorder as the application model drives it: its state, the
// start and stop of a recording, and the stop at termination; and what it
// shows (inputs, levels, playback, recordings), which the assistant reads.
// The recorder implements it; the model holds one and skips what it was not
// given.
//
// Owner: the model, through PendingWorkServices.
// Thread: main thread only; the waiting calls resume on it.
// Failures: none reach the model; problems show in the recorder's state.
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <vector>

#include "app/platform/audio/AudioInputDevice.h"

namespace Orvanta {

class SystemAudioCaptureControlling;

struct AudioRecorderState {
  enum class Phase { failed, idle, preparing, recording, stopping, permissionDenied };
  Phase phase = Phase::idle;
  // The failure's text, for `failed`.
  QString message;

  friend bool operator==(const AudioRecorderState&, const AudioRecorderState&) = default;
};

// The tracks a recording can hold, one file each.
enum class AudioRecorderSource { systemAudio, audioInput, secondAudioInput };

// The source's label: "System audio", "Input 1", "Input 2".
inline QString displayName(AudioRecorderSource source) {
  switch (source) {
    case AudioRecorderSource::systemAudio: return QObject::tr("System audio");
    case AudioRecorderSource::audioInput: return QObject::tr("Input 1");
    case AudioRecorderSource::secondAudioInput: return QObject::tr("Input 2");
  }
  return {};
}

// How a session ended: `recording` while it runs (and when a crash cut it
// off), `recovered` when the next start repaired it.
enum class AudioRecordingStatus { recording, complete, recovered, interrupted };

struct AudioRecordingSummary {
  QUuid id;
  std::vector<AudioRecorderSource> sources;
  QDateTime startedAt;
  std::optional<QDateTime> endedAt;
  std::optional<double> recordedDuration;
  // The session folder, its final status and its number of part files.
  QUrl folderURL;
  AudioRecordingStatus status = AudioRecordingStatus::complete;
  int trackCount = 0;

  friend bool operator==(const AudioRecordingSummary&, const AudioRecordingSummary&) = default;
};

// Seconds: the recorded duration when known and finite, else the span from
// start to end (0 without an end); never below 0.
inline double duration(const AudioRecordingSummary& summary) {
  if (summary.recordedDuration && std::isfinite(*summary.recordedDuration)) {
    return std::max(*summary.recordedDuration, 0.0);
  }
  if (!summary.endedAt) return 0;
  return std::max(summary.startedAt.msecsTo(*summary.endedAt) / 1000.0, 0.0);
}

// The recorder module's height in points before font scaling, as its card
// and the column that reserves room for it count it: each track after the
// first and each of the three newest recordings adds a row.
inline double audioRecorderEstimatedHeight(int recordingCount, int trackCount) {
  const int shown = std::clamp(recordingCount, 0, 3);
  const int tracks = std::min(trackCount, 3);
  double height = 232 + 51.0 * std::max(0, tracks - 1);
  if (shown > 0) height += 41 + 23.0 * (shown - 1);
  return height;
}

// What the recorder shows besides its state: inputs, levels, the level test,
// playback and the stored recordings (in the recorder's order). Peaks are
// dBFS; the second input's id is empty while it is off.
struct AudioRecorderStatus {
  bool capturesAudioInput = false;
  std::vector<AudioInputDevice> availableAudioInputs;
  // Why the last listing of the inputs failed (the sound server's text).
  std::optional<QString> inputListingFailure;
  QString selectedAudioInputUID;
  QString selectedSecondAudioInputUID;
  double systemAudioPeakDB = 0;
  double audioInputPeakDB = 0;
  double secondAudioInputPeakDB = 0;
  bool isTestingLevels = false;
  std::optional<QString> levelTestMessage;
  std::optional<QUuid> playbackRecordingID;
  std::optional<AudioRecorderSource> playbackSource;
  bool isPlaybackPlaying = false;
  double playbackElapsedSeconds = 0;
  double playbackDuration = 0;
  std::optional<QString> playbackError;
  std::vector<AudioRecordingSummary> recordings;
};

class AudioRecorderControlling {
 public:
  virtual ~AudioRecorderControlling() = default;

  virtual AudioRecorderState state() const = 0;
  virtual bool capturesSystemAudio() const = 0;
  virtual AudioRecorderStatus status() const = 0;
  // The tracks a recording started now would write, in file order.
  virtual std::vector<AudioRecorderSource> recordingSources() const = 0;
  // Called after every change of state(); replaces an earlier handler.
  virtual void setStateDidChange(std::function<void()> handler) = 0;
  // Starts with the configured inputs, recording system audio through
  // `systemAudio` (which may be absent).
  virtual QCoro::Task<void> startRecording(SystemAudioCaptureControlling* systemAudio) = 0;
  // Stops capture and finalizes the files; harmless when none runs.
  virtual QCoro::Task<void> stopRecording() = 0;
  // Stops a recording in progress and the playback of one.
  virtual void stopForTermination() = 0;
  // Stops a recording that plays, if any, and clears the playback state.
  virtual void stopPlayback() = 0;

  // What the card and the assistant change; the recorder ignores what it
  // does not offer.
  virtual void setCapturesSystemAudio(bool) {}
  virtual void setCapturesAudioInput(bool) {}
  virtual void setSelectedAudioInputUID(const QString&) {}
  // Empty turns the second input off.
  virtual void setSelectedSecondAudioInputUID(const QString&) {}
  virtual void refreshAudioInputs() {}
  // Until the latest listing of the inputs (the first one starts with the
  // recorder) has been taken in.
  virtual QCoro::Task<void> inputsListed() { co_return; }
  // Removes a stored recording's folder; refused while busy or for a folder
  // outside the recordings, with the text to show.
  virtual std::expected<void, QString> deleteRecording(const QUuid&) { return {}; }
  // Plays one source of a stored recording; the same one again pauses or
  // resumes it. A failure shows in the status's playbackError.
  virtual void togglePlayback(const QUuid&, AudioRecorderSource) {}
  // Five seconds of Input 1, judged and played back; stopping with
  // `discardRecording` also removes the take. Done once the test has begun
  // (after the input listing it waits for) or was refused.
  virtual QCoro::Task<void> startLevelTest() { co_return; }
  virtual void stopLevelTest(bool /*discardRecording*/) {}
  // The folder of the session being recorded; none while idle.
  virtual std::optional<QUrl> activeRecordingFolderURL() const { return std::nullopt; }
  // Reads the audio files of one source of a stored recording, in part
  // order. The reader holds no reference to the recorder and touches only
  // that folder: a worker runs it.
  virtual std::function<std::vector<QUrl>()> audioFileURLsReader(const AudioRecordingSummary& /*recording*/,
                                                                 AudioRecorderSource /*source*/) const {
    return [] { return std::vector<QUrl>{}; };
  }
};

}  // namespace Orvanta
