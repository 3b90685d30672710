#pragma once
// The audio recorder as the application model drives it: its state, the
// start and stop of a recording, and the stop at termination. The recorder
// implements it; the model holds one and skips what it was not given.
//
// Owner: the model, through PendingWorkServices.
// Thread: main thread only; the waiting calls resume on it.
// Failures: none reach the model; problems show in the recorder's state.
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>

namespace Orvanta {

class SystemAudioCaptureControlling;

struct AudioRecorderState {
  enum class Phase { failed, idle, preparing, recording, stopping, permissionDenied };
  Phase phase = Phase::idle;
  // The failure's text, for `failed`.
  QString message;

  friend bool operator==(const AudioRecorderState&, const AudioRecorderState&) = default;
};

class AudioRecorderControlling {
 public:
  virtual ~AudioRecorderControlling() = default;

  virtual AudioRecorderState state() const = 0;
  virtual bool capturesSystemAudio() const = 0;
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
};

}  // namespace Orvanta
