// The power side of keep-awake: restoration of a power state that could not
// be released (one retry path), the crash watchdog, closed-lid upkeep, the
// 1-second clock that ends timed sessions, power error texts and launch at
// login.
#include <QCoreApplication>
#include <QPointer>

#include "app/platform/desktop/LaunchAtLogin.h"
#include "app/platform/threads/ThreadPoolWork.h"
#include "app/model/AppModel.h"

namespace Orvanta {

namespace {

constexpr double clockPeriodSeconds = 1.0;
constexpr double closedLidRecheckSeconds = 0.25;

using PowerResult = std::expected<void, KestrelwoodCore::PowerControlError>;

// Runs one call of the power controller on the pool: each may wait for its
// bus's answer up to the bus's deadline.
QCoro::Task<PowerResult> onPowerWorker(std::shared_ptr<KestrelwoodCore::PowerControlling> controller,
                                       PowerResult (KestrelwoodCore::PowerControlling::*call)()) {
  // A missing controller is reported as an ordinary power error, so callers have a single failure
  // path.
  if (!controller) co_return std::unexpected(KestrelwoodCore::PowerControlError::rootDomainUnavailable());
  // The captured shared_ptr keeps the controller alive until the worker's call returns, even if
  // the model is gone by then.
  ThreadPoolWork<PowerResult> calling{[controller, call] { return (controller.get()->*call)(); }};
  co_return co_await calling;
}

QString fromView(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

void AppModel::initializeKeepAwake() {
  // A session of a run that ended without restoring leaves closed-lid sleep
  // off; a failure takes the retry path without ending anything.
  if (services_.powerController) {
    // The model is passed as a parameter and not captured: a coroutine keeps its parameters in its
    // frame, whereas captures would vanish with this temporary lambda at its first suspension.
    [](QPointer<AppModel> self) -> QCoro::Task<void> {
      // Counted as a running power call, so that a retry falling due meanwhile waits instead of
      // stopping the controller beside it.
      ++self->powerCallsRunning_;
      auto restoring = onPowerWorker(self->services_.powerController,
                                     &KestrelwoodCore::PowerControlling::restoreClosedLidSleep);
      const PowerResult restored = co_await restoring;
      if (!self) co_return;
      --self->powerCallsRunning_;
      // The false matters if a session was started meanwhile: the retry does not end it on account
      // of this failure.
      if (!restored) self->schedulePowerRestoration(restored.error(), false, std::nullopt);
    }(this);
  }
  isLaunchAtLoginEnabled_ = LaunchAtLogin::isEnabled();
  startClockTask();
}

void AppModel::releaseKeepAwake() {
  // The timers go first, so that none of their callbacks starts new power work during the release.
  clockTask_.reset();
  thermalGraceTask_.reset();
  powerEnvironmentTask_.reset();
  powerRestorationTask_.reset();
  if (temperatureTask_) temperatureTask_->cancel();
  if (systemMetricsTask_) systemMetricsTask_->cancel();
  // Called directly and not through the pool, because the outcome decides the watchdog's fate
  // before this method returns. The call may block until the controller answers.
  if (stopPowerInPlace()) {
    crashWatchdog_.reset();
  } else if (crashWatchdog_) {
    // It restores the closed-lid setting once this process has exited.
    crashWatchdog_->leaveRunning();
  }
}

void AppModel::installClock(std::shared_ptr<Clock> clock) {
  clock_ = std::move(clock);
  // Uptimes of two clocks need not share a zero point, so the origin moves with the clock.
  thermalClockOrigin_ = clock_->uptime();
  if (clockTask_) startClockTask();
  if (powerRestorationTask_) {
    // startPowerRestorationTask() does nothing while a handle is set, so the old one must go
    // before the retry can be armed on the new clock.
    powerRestorationTask_.reset();
    startPowerRestorationTask();
  }
}

void AppModel::installPowerEvents(std::unique_ptr<SystemPowerEvents> events) {
  powerEvents_ = std::move(events);
  // A null source removes the current one and leaves no handler installed.
  if (!powerEvents_) return;
  powerEvents_->setChangedHandler([self = QPointer<AppModel>(this)] {
    if (self) self->handlePowerEnvironmentChange();
  });
}

QCoro::Task<PowerResult> AppModel::stopPower() {
  QPointer<AppModel> self(this);
  ++powerCallsRunning_;
  auto stopping = onPowerWorker(services_.powerController, &KestrelwoodCore::PowerControlling::stop);
  PowerResult stopped = co_await stopping;
  // The count is lowered only if the model still exists. The result is returned in both cases, and
  // each caller checks its own pointer before using it.
  if (self) --self->powerCallsRunning_;
  co_return stopped;
}

PowerResult AppModel::stopPowerInPlace() {
  auto* controller = services_.powerController.get();
  // With no controller nothing is held, which counts as success and lets releaseKeepAwake() drop
  // the watchdog.
  if (!controller) return {};
  return controller->stop();
}

void AppModel::startClockTask() {
  clockTask_ = clock_->startTimer(clockPeriodSeconds, [self = QPointer<AppModel>(this)] {
    if (!self) return;
    self->clockTick();
    // The callback arms the next tick itself after clockTick() has returned, so one tick is done
    // before the next is timed.
    self->startClockTask();
  });
}

void AppModel::clockTick() {
  // Must come first: both the stale-reading check and the session's expiry are judged against
  // now_.
  setNow(clock_->wallNow());
  expireStaleChipTemperatures(now_);
  if (!session_ || !session_->isExpired(now_) || isEndingKeepAwakeSession_) return;
  if (powerRestorationIsPending_) {
    // The retry task already stops the controller; it only has to finish
    // this session once it succeeds. A second path would stop every second.
    powerRestorationShouldEndSession_ = true;
    return;
  }
  (void)endKeepAwakeSession(std::nullopt);
}

void AppModel::schedulePowerRestoration(const KestrelwoodCore::PowerControlError& error, bool endSession,
                                        const OptionalText& reason) {
  powerRestorationIsPending_ = true;
  // A call with false never withdraws an earlier request to end the session, nor its reason; it
  // only keeps the retry going.
  if (endSession) {
    powerRestorationShouldEndSession_ = true;
    pendingSessionEndReason_ = reason;
  }
  const QString text = powerErrorMessage(error);
  // Remembered so that clearPowerRestoration() can tell its own message from a later, unrelated
  // one.
  powerRestorationErrorMessage_ = text;
  setErrorMessage(text);
  // A watchdog still running is kept; a new one is launched only in place of a missing or dead
  // one.
  if (!crashWatchdog_ || !crashWatchdog_->isRunning()) {
    crashWatchdog_.reset();
    // The retry runs without it; the watchdog is only the crash fallback.
    (void)launchWatchdog();
  }
  startPowerRestorationTask();
}

double AppModel::powerRestorationRetryDelay() const { return services_.powerRestorationRetryInterval.count(); }

void AppModel::startPowerRestorationTask() {
  // The handle doubles as a guard against a second retry timer, so anyone who wants a new delay
  // has to reset it first.
  if (powerRestorationTask_) return;
  powerRestorationTask_ = clock_->startTimer(powerRestorationRetryDelay(), [self = QPointer<AppModel>(this)] {
    if (self) (void)self->retryPowerRestoration();
  });
}

QCoro::Task<void> AppModel::retryPowerRestoration() {
  QPointer<AppModel> self(this);
  if (!powerRestorationIsPending_) co_return;
  // The retry's timer handle stays set while it runs, so that no second
  // retry starts beside it; an end or a start running now answers for it.
  if (powerCallsRunning_ > 0) {
    powerRestorationTask_.reset();
    startPowerRestorationTask();
    co_return;
  }
  auto stopping = stopPower();
  const PowerResult stopped = co_await stopping;
  // Another path may have released the power and cleared the pending state during the wait;
  // finishing here as well would end a session twice.
  if (!self || !powerRestorationIsPending_) co_return;
  if (!stopped) {
    powerRestorationTask_.reset();
    startPowerRestorationTask();
    co_return;
  }
  // Both values are copied first, because clearPowerRestoration() resets them.
  const bool endSession = powerRestorationShouldEndSession_;
  const OptionalText reason = pendingSessionEndReason_;
  clearPowerRestoration();
  if (endSession) finishEndingSession(reason);
}

void AppModel::clearPowerRestoration() {
  powerRestorationIsPending_ = false;
  powerRestorationTask_.reset();
  // Only the restoration's own text is removed; a different error set since then stays visible.
  if (settingsEqual(errorMessage_, powerRestorationErrorMessage_)) setErrorMessage(std::nullopt);
  powerRestorationErrorMessage_.reset();
  powerRestorationShouldEndSession_ = false;
  pendingSessionEndReason_.reset();
  // A session that goes on still needs its crash fallback, so the watchdog is dropped only when
  // there is none.
  if (!session_) crashWatchdog_.reset();
}

std::expected<void, CrashWatchdogError> AppModel::launchWatchdog() {
  // The old watchdog goes before the launch, so a failed launch leaves none in place.
  crashWatchdog_.reset();
  auto launched =
      CrashWatchdog::launch(crashWatchdogCandidates.isEmpty() ? CrashWatchdog::standardCandidates() : crashWatchdogCandidates);
  if (!launched) return std::unexpected(launched.error());
  crashWatchdog_ = std::move(*launched);
  return {};
}

bool AppModel::closedLidUpkeepApplies() const {
  // Upkeep rests while a restoration is pending, since reasserting closed-lid mode would work
  // against the retry's attempts to release it.
  return session_ && session_->closedLidEnabled && !powerRestorationIsPending_;
}

void AppModel::handlePowerEnvironmentChange() {
  if (!closedLidUpkeepApplies()) return;
  // Runs up to its first suspension before returning, so the state may already have changed and is
  // tested again below.
  reassertClosedLidIfNeeded();
  if (!closedLidUpkeepApplies()) return;
  // A second check follows 0.25 seconds after the event. A further event replaces the handle, so
  // one recheck is pending at a time.
  powerEnvironmentTask_ = clock_->startTimer(closedLidRecheckSeconds, [self = QPointer<AppModel>(this)] {
    if (!self) return;
    (void)self->reassertClosedLidIfNeeded();
    self->powerEnvironmentTask_.reset();
  });
}

QCoro::Task<void> AppModel::reassertClosedLidIfNeeded() {
  QPointer<AppModel> self(this);
  if (!closedLidUpkeepApplies() || isEndingKeepAwakeSession_) co_return;
  const auto sample = readSample(true);
  setLatestSample(sample);
  evaluateThermalSafety(sample);
  // Tested again because the thermal evaluation just above may have begun to end the session.
  if (!closedLidUpkeepApplies() || isEndingKeepAwakeSession_) co_return;
  ++powerCallsRunning_;
  auto reasserting =
      onPowerWorker(services_.powerController, &KestrelwoodCore::PowerControlling::reassertClosedLidSession);
  const PowerResult reasserted = co_await reasserting;
  if (!self) co_return;
  --powerCallsRunning_;
  // A failure no longer matters once the session is gone or already ending.
  if (reasserted || !session_ || isEndingKeepAwakeSession_) co_return;
  // The error names the technical cause, while the text passed to the end becomes the safety
  // message once the session has finished.
  setErrorMessage(powerErrorMessage(reasserted.error()));
  (void)endKeepAwakeSession(
      tr("Keep-Awake ended because Linux could not maintain closed-lid mode. Open the computer before starting "
         "another session."));
}

QString AppModel::powerErrorMessage(const KestrelwoodCore::PowerControlError& error) {
  // The text is looked up at run time; tr() gives back the source text when no translation exists.
  return tr(KestrelwoodCore::message(error).c_str());
}

QString AppModel::powerErrorMessage(CrashWatchdogError error) { return tr(message(error).data()); }

void AppModel::setLaunchAtLogin(bool enabled) {
  const QString executable =
      launchAtLoginExecutable.isEmpty() ? QCoreApplication::applicationFilePath() : launchAtLoginExecutable;
  const auto changed = enabled ? LaunchAtLogin::enable(executable) : LaunchAtLogin::disable();
  if (!changed) setErrorMessage(tr("Could not update Launch at Login: %1").arg(fromView(message(changed.error()))));
  // The state is read back rather than taken from the argument, so after a failed change the
  // switch shows what is really in force.
  setIsLaunchAtLoginEnabled(LaunchAtLogin::isEnabled());
}

}  // namespace Orvanta
