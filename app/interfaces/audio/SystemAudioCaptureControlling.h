#pragma once
// The system-audio capture behind the visualizer, as the application model
// coordinates it between its consumers, and its state, which the assistant
// reads. The visualizer service implements it; without one the model
// coordinates nothing.
//
// Owner: the model, through PendingWorkServices.
// Thread: main thread only; the waiting calls resume on it.
// Failures: none reach the model; a refused permission shows in the
// service's own state.
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>

namespace Orvanta {

class SystemAudioRecordingBridge;

// The capture's phase; `message` belongs to `failed`.
struct SystemAudioVisualizerState {
  enum class Phase { failed, idle, requestingPermission, capturing, permissionDenied };
  Phase phase = Phase::idle;
  QString message;

  friend bool operator==(const SystemAudioVisualizerState&, const SystemAudioVisualizerState&) = default;
};

class SystemAudioCaptureControlling {
 public:
  virtual ~SystemAudioCaptureControlling() = default;

  virtual SystemAudioVisualizerState state() const = 0;
  // Called after every change of state(); replaces an earlier handler.
  virtual void setStateDidChange(std::function<void()> handler) = 0;

  // Set once the user started capture; automatic resumes rely on it.
  virtual bool wasUserInitiated() const = 0;
  virtual void setWasUserInitiated(bool initiated) = 0;
  // Starts capture, asking for access when needed.
  virtual QCoro::Task<void> start() = 0;
  // Starts capture only when idle and access needs no prompt.
  virtual QCoro::Task<void> resumeIfAllowed() = 0;
  virtual QCoro::Task<void> stop() = 0;
  // Called when now-playing information becomes available or unavailable;
  // replaces an earlier handler.
  virtual void setNowPlayingAvailabilityDidChange(std::function<void()> handler) = 0;
  // A player names what it plays (the visualizer's now-playing row shows).
  virtual bool hasNowPlayingItem() const { return false; }
  // Where the capture hands its chunks to a recording; none without one.
  virtual SystemAudioRecordingBridge* recordingBridge() { return nullptr; }
};

}  // namespace Orvanta
