/*
 * Runs one capture session at a time and turns its levels into change notices. start() awaits a
 * new session and, if no later operation has overtaken it, keeps it and arms a poll; each poll
 * checks whether the capture ended, takes the newest levels, smooths them and arms the next.
 * stop() and the destructor drop the poll before stopping the session. State and levels change
 * only through their setters, which stay silent when nothing differs.
 */
#include "app/audio/visualizer/SystemAudioVisualizerService.h"

#include <QPointer>


#include "app/audio/visualizer/MPRISNowPlayingClient.h"
#include "app/platform/threads/ThreadPoolWork.h"
#include "app/platform/audio/SystemAudioTap.h"

namespace Orvanta {

namespace {

using Phase = SystemAudioVisualizerState::Phase;

// Joins the tap's two callbacks to the service: levels are kept for the next poll, PCM chunks go
// straight to the bridge. It must be owned by a shared_ptr, since start() calls
// shared_from_this(), which throws otherwise.
class SystemAudioTapSession final : public SystemAudioCaptureSession,
                                    public std::enable_shared_from_this<SystemAudioTapSession> {
 public:
  // The bridge is held by reference and has to outlive the capture.
  explicit SystemAudioTapSession(SystemAudioRecordingBridge& bridge)
      : tap_([this](std::span<const double> levels) { latest_.keep(levels); },
             [&bridge](const RecorderPCMChunk& chunk) { bridge.deliver(chunk); }) {}

  QCoro::Task<std::expected<void, SystemAudioCaptureFailure>> start() override {
    // The tap waits up to 3 s for the server; the pool holds the session
    // until it is done, whoever lets go of it meanwhile.
    ThreadPoolWork<std::expected<void, SystemAudioTapError>> starting{
        [session = shared_from_this()] { return session->tap_.start(); }};
    auto started = co_await starting;
    if (started) co_return std::expected<void, SystemAudioCaptureFailure>();
    co_return std::unexpected(SystemAudioCaptureFailure{isPermissionDenied(started.error()), message(started.error())});
  }

  void stop() override { tap_.stop(); }

  // The poll also writes the capture's diagnostic lines, off the stream's
  // thread.
  std::optional<std::vector<double>> takeLevels() override {
    tap_.logDiagnostics();
    return latest_.take();
  }

  std::optional<QString> endedReason() override {
    if (!tap_.hasEnded()) return std::nullopt;
    return QStringLiteral("The sound server ended the system-audio capture.");
  }

 private:
  // Filled on the stream's thread about 30 times a second.
  SystemAudioLatestLevels latest_;
  // Declared after latest_, so it is destroyed first, while the object its level handler writes to
  // still exists.
  SystemAudioTap tap_;
};

}  // namespace

std::shared_ptr<SystemAudioCaptureSession> makeSystemAudioTapSession(SystemAudioRecordingBridge& bridge) {
  return std::make_shared<SystemAudioTapSession>(bridge);
}

SystemAudioVisualizerService::Dependencies SystemAudioVisualizerService::standard() {
  Dependencies dependencies;
  dependencies.makeCapture = makeSystemAudioTapSession;
  dependencies.nowPlayingClient = std::make_unique<MPRISNowPlayingClient>();
  dependencies.outputVolumeClient = std::make_unique<PulseSystemOutputVolumeClient>();
  dependencies.clock = std::make_shared<SystemClock>();
  return dependencies;
}

// The clock is moved into clock_ first and shared with the now-playing service from there. This
// relies on clock_ being declared before nowPlaying_, because members are initialized in
// declaration order.
SystemAudioVisualizerService::SystemAudioVisualizerService(Dependencies dependencies, QObject* parent)
    : QObject(parent),
      makeCapture_(std::move(dependencies.makeCapture)),
      clock_(std::move(dependencies.clock)),
      nowPlaying_(std::make_unique<SystemNowPlayingService>(std::move(dependencies.nowPlayingClient), clock_)),
      outputVolume_(std::make_unique<SystemOutputVolumeService>(std::move(dependencies.outputVolumeClient))) {}

SystemAudioVisualizerService::~SystemAudioVisualizerService() {
  levelPoll_.reset();
  // Stopped explicitly because the session is shared: dropping this pointer alone need not end it,
  // and its handler delivers into recordingBridge_, a member about to be destroyed.
  if (auto capture = std::exchange(capture_, nullptr)) capture->stop();
}

std::optional<QString> SystemAudioVisualizerService::statusMessage() const {
  switch (state_.phase) {
    case Phase::permissionDenied: return tr("System audio recording permission was not granted.");
    case Phase::failed: return state_.message;
    case Phase::idle:
    case Phase::requestingPermission:
    case Phase::capturing: break;
  }
  return std::nullopt;
}

void SystemAudioVisualizerService::setNowPlayingAvailabilityDidChange(std::function<void()> handler) {
  nowPlaying_->availabilityDidChange = std::move(handler);
}

bool SystemAudioVisualizerService::hasNowPlayingItem() const { return nowPlaying_->item().has_value(); }

void SystemAudioVisualizerService::setState(SystemAudioVisualizerState state) {
  if (state_ == state) return;
  // Stored before the notices go out, so a listener that calls state() reads the new value.
  state_ = std::move(state);
  emit stateChanged();
  if (stateDidChange_) stateDidChange_();
}

void SystemAudioVisualizerService::setLevels(std::vector<double> levels) {
  if (levels_ == levels) return;
  levels_ = std::move(levels);
  emit levelsChanged();
}

QCoro::Task<void> SystemAudioVisualizerService::start() {
  if (state_.phase == Phase::capturing || state_.phase == Phase::requestingPermission) co_return;
  // Remembers which operation this attempt is. If it takes 5 and a stop() moves the counter to 6
  // during the await, the comparison fails and the attempt leaves the state as the stop set it.
  const quint64 generation = ++operationGeneration_;
  setState({Phase::requestingPermission, {}});
  std::shared_ptr<SystemAudioCaptureSession> capture = makeCapture_ ? makeCapture_(recordingBridge_) : nullptr;
  if (!capture) {
    setState({Phase::failed, tr("System audio capture is not available.")});
    co_return;
  }
  QPointer<SystemAudioVisualizerService> self(this);
  auto starting = capture->start();
  auto started = co_await starting;
  // `self` is tested first, as the generation is a member and cannot be read once the service is
  // gone.
  if (!self || generation != operationGeneration_) {
    // Overtaken: whatever this attempt brought up goes again.
    if (started) capture->stop();
    co_return;
  }
  if (!started) {
    setState(started.error().permissionDenied ? SystemAudioVisualizerState{Phase::permissionDenied, {}}
                                              : SystemAudioVisualizerState{Phase::failed, started.error().message});
    co_return;
  }
  capture_ = std::move(capture);
  setState({Phase::capturing, {}});
  scheduleLevelPoll();
}

QCoro::Task<void> SystemAudioVisualizerService::resumeIfAllowed() {
  // After a failure or a refused permission the phase is not idle, so nothing is retried here;
  // start() itself accepts those phases.
  if (state_.phase != Phase::idle || !wasUserInitiated_) co_return;
  auto starting = start();
  co_await starting;
}

QCoro::Task<void> SystemAudioVisualizerService::stop() {
  // Moved even when no session is held yet, since a start() may still be waiting and must find
  // itself overtaken.
  ++operationGeneration_;
  levelPoll_.reset();
  if (auto capture = std::exchange(capture_, nullptr)) capture->stop();
  setLevels(std::vector<double>(bandCount, 0.0));
  setState({Phase::idle, {}});
  // Nothing is awaited, so the whole stop has run by the time the call returns its task.
  co_return;
}

void SystemAudioVisualizerService::applyLevels(std::span<const double> incoming) {
  if (state_.phase != Phase::capturing) return;
  std::vector<double> next = levels_;
  // Bands beyond a shorter input keep their values, and surplus input is ignored; the number of
  // levels never changes here.
  const std::size_t count = std::min(next.size(), incoming.size());
  for (std::size_t i = 0; i < count; ++i) {
    const double old = next[i];
    // From 0.2 toward 0.7 a step gives 0.2 + 0.76 × 0.5 = 0.58; from 0.7 toward 0.2 it gives 0.7 −
    // 0.3 × 0.5 = 0.55.
    const double factor = old < incoming[i] ? 0.76 : 0.3;
    next[i] = old + factor * (incoming[i] - old);
  }
  setLevels(std::move(next));
}

void SystemAudioVisualizerService::scheduleLevelPoll() {
  QPointer<SystemAudioVisualizerService> self(this);
  // Assigning replaces any earlier timer, so at most one poll is pending.
  levelPoll_ = clock_->startTimer(levelPollSeconds, [self] {
    if (self) self->pollLevels();
  });
}

void SystemAudioVisualizerService::pollLevels() {
  // A listener may call stop() from within the notice that capturing began, after which start()
  // still arms a poll; this check ends it.
  if (!capture_ || state_.phase != Phase::capturing) {
    levelPoll_.reset();
    return;
  }
  if (auto reason = capture_->endedReason()) {
    // The levels keep their last values until the next stop.
    levelPoll_.reset();
    // Taken out of the member before the state changes, so a listener that reacts to the failure
    // by calling start() finds no old session in the way.
    auto capture = std::exchange(capture_, nullptr);
    capture->stop();
    setState({Phase::failed, *reason});
    return;
  }
  // Without new levels no smoothing step is made, and the published ones hold still.
  if (auto incoming = capture_->takeLevels()) applyLevels(*incoming);
  scheduleLevelPoll();
}

}  // namespace Orvanta
