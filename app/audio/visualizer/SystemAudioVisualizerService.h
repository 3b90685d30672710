#pragma once
// The one system-audio capture service: captures what the machine plays
// from the sound server's monitor of the default output and publishes it as
// 28 smoothed band levels (the visualizer, the animated wallpaper) and as
// 16-bit chunks through its recording bridge (the recorder). It owns the
// now-playing and output-volume services the visualizer card shows.
//
// Every start and stop moves the operation generation; an attempt that
// finds it moved after an await drops its result and tears down what it
// brought up. The newest levels are pulled from the capture about 30 times
// a second while capturing; nothing runs otherwise.
//
// Owner: the application model, through PendingWorkServices, for the whole
// run. Thread: main thread only; captures start on the thread pool.
// Failures: shown in state(): `permissionDenied` when the server refuses
// the stream, `failed` with the reason otherwise.
#include <QObject>

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "app/interfaces/audio/SystemAudioCaptureControlling.h"
#include "app/audio/visualizer/SystemNowPlaying.h"
#include "app/platform/clocks/Clock.h"
#include "app/platform/audio/SystemAudioRecordingBridge.h"
#include "app/platform/audio/SystemOutputVolume.h"

namespace Orvanta {

struct SystemAudioCaptureFailure {
  bool permissionDenied = false;
  QString message;
};

// One capture attempt: started once, stopped at most once.
class SystemAudioCaptureSession {
 public:
  virtual ~SystemAudioCaptureSession() = default;
  virtual QCoro::Task<std::expected<void, SystemAudioCaptureFailure>> start() = 0;
  // Waits until no capture handler runs any more.
  virtual void stop() = 0;
  // The newest levels since the last call; none when nothing new came.
  virtual std::optional<std::vector<double>> takeLevels() = 0;
  // Why the server ended a started capture by itself; none while it runs.
  virtual std::optional<QString> endedReason() = 0;
};

using SystemAudioCaptureMaker =
    std::function<std::shared_ptr<SystemAudioCaptureSession>(SystemAudioRecordingBridge& bridge)>;

class SystemAudioVisualizerService : public QObject, public SystemAudioCaptureControlling {
  Q_OBJECT
 public:
  static constexpr int bandCount = 28;
  static constexpr double levelPollSeconds = 1.0 / 30.0;

  struct Dependencies {
    SystemAudioCaptureMaker makeCapture;
    std::unique_ptr<SystemNowPlayingClient> nowPlayingClient;
    std::unique_ptr<SystemOutputVolumeControlling> outputVolumeClient;
    std::shared_ptr<Clock> clock;
  };
  // The monitor of the default output, MPRIS players on the session bus, the
  // default sink's volume, the system clock.
  static Dependencies standard();

  explicit SystemAudioVisualizerService(Dependencies dependencies, QObject* parent = nullptr);
  ~SystemAudioVisualizerService() override;

  const std::vector<double>& levels() const { return levels_; }
  Q_SIGNAL void levelsChanged();
  Q_SIGNAL void stateChanged();
  // Nothing while idle, starting or capturing.
  std::optional<QString> statusMessage() const;

  SystemNowPlayingService& nowPlaying() { return *nowPlaying_; }
  SystemOutputVolumeService& outputVolume() { return *outputVolume_; }
  SystemAudioRecordingBridge* recordingBridge() override { return &recordingBridge_; }

  SystemAudioVisualizerState state() const override { return state_; }
  void setStateDidChange(std::function<void()> handler) override { stateDidChange_ = std::move(handler); }
  bool wasUserInitiated() const override { return wasUserInitiated_; }
  void setWasUserInitiated(bool initiated) override { wasUserInitiated_ = initiated; }
  // Returns at once while starting or capturing.
  QCoro::Task<void> start() override;
  // From idle only, and only once a user started capture in this run.
  QCoro::Task<void> resumeIfAllowed() override;
  QCoro::Task<void> stop() override;
  void setNowPlayingAvailabilityDidChange(std::function<void()> handler) override;
  bool hasNowPlayingItem() const override;

  // One smoothing step toward `incoming` (up by 0.76, down by 0.3 of the
  // way); ignored unless capturing.
  void applyLevels(std::span<const double> incoming);
  bool isPollingLevels() const { return levelPoll_ != nullptr; }

 private:
  void setState(SystemAudioVisualizerState state);
  void setLevels(std::vector<double> levels);
  void scheduleLevelPoll();
  void pollLevels();

  SystemAudioCaptureMaker makeCapture_;
  std::shared_ptr<Clock> clock_;
  SystemAudioRecordingBridge recordingBridge_;
  std::unique_ptr<SystemNowPlayingService> nowPlaying_;
  std::unique_ptr<SystemOutputVolumeService> outputVolume_;
  std::vector<double> levels_ = std::vector<double>(bandCount, 0.0);
  SystemAudioVisualizerState state_;
  std::function<void()> stateDidChange_;
  bool wasUserInitiated_ = false;
  quint64 operationGeneration_ = 0;
  std::shared_ptr<SystemAudioCaptureSession> capture_;
  std::unique_ptr<ClockTimer> levelPoll_;
};

// The real capture: a SystemAudioTap whose start runs on the thread pool.
std::shared_ptr<SystemAudioCaptureSession> makeSystemAudioTapSession(SystemAudioRecordingBridge& bridge);

}  // namespace Orvanta
