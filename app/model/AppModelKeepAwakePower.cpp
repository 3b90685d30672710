// The power side of keep-awake: restoration of a power state that could not
// be released (one retry path), the crash watchdog, closed-lid upkeep, the
// 1-second clock that ends timed sessions, power error texts and launch at
// login.
#include <QCoreApplication>
#include <QPointer>

#include "app/platform/LaunchAtLogin.h"
#include "app/model/AppModel.h"

namespace Orvanta {

namespace {

constexpr double clockPeriodSeconds = 1.0;
constexpr double closedLidRecheckSeconds = 0.25;

QString fromView(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

void AppModel::initializeKeepAwake() {
  // A session of a run that ended without restoring leaves closed-lid sleep
  // off; a failure takes the retry path without ending anything.
  if (auto* controller = services_.powerController.get()) {
    if (auto restored = controller->restoreClosedLidSleep(); !restored) {
      schedulePowerRestoration(restored.error(), false, std::nullopt);
    }
  }
  isLaunchAtLoginEnabled_ = LaunchAtLogin::isEnabled();
  startClockTask();
}

void AppModel::releaseKeepAwake() {
  clockTask_.reset();
  thermalGraceTask_.reset();
  powerEnvironmentTask_.reset();
  powerRestorationTask_.reset();
  if (temperatureTask_) temperatureTask_->cancel();
  if (systemMetricsTask_) systemMetricsTask_->cancel();
  auto* controller = services_.powerController.get();
  if (!controller || controller->stop()) {
    crashWatchdog_.reset();
  } else if (crashWatchdog_) {
    // It restores the closed-lid setting once this process has exited.
    crashWatchdog_->leaveRunning();
  }
}

void AppModel::installClock(std::shared_ptr<Clock> clock) {
  clock_ = std::move(clock);
  thermalClockOrigin_ = clock_->uptime();
  if (clockTask_) startClockTask();
  if (powerRestorationTask_) {
    powerRestorationTask_.reset();
    startPowerRestorationTask();
  }
}

void AppModel::installPowerEvents(std::unique_ptr<SystemPowerEvents> events) {
  powerEvents_ = std::move(events);
  if (!powerEvents_) return;
  powerEvents_->setChangedHandler([self = QPointer<AppModel>(this)] {
    if (self) self->handlePowerEnvironmentChange();
  });
}

std::expected<void, KestrelwoodCore::PowerControlError> AppModel::stopPower() {
  auto* controller = services_.powerController.get();
  if (!controller) return std::unexpected(KestrelwoodCore::PowerControlError::rootDomainUnavailable());
  return controller->stop();
}

void AppModel::startClockTask() {
  clockTask_ = clock_->startTimer(clockPeriodSeconds, [self = QPointer<AppModel>(this)] {
    if (!self) return;
    self->clockTick();
    self->startClockTask();
  });
}

void AppModel::clockTick() {
  setNow(clock_->wallNow());
  expireStaleChipTemperatures(now_);
  if (!session_ || !session_->isExpired(now_)) return;
  if (powerRestorationIsPending_) {
    // The retry task already stops the controller; it only has to finish
    // this session once it succeeds. A second path would stop every second.
    powerRestorationShouldEndSession_ = true;
    return;
  }
  if (auto stopped = stopPower(); !stopped) {
    schedulePowerRestoration(stopped.error(), true, std::nullopt);
    return;
  }
  finishEndingSession(std::nullopt);
}

void AppModel::schedulePowerRestoration(const KestrelwoodCore::PowerControlError& error, bool endSession,
                                        const OptionalText& reason) {
  powerRestorationIsPending_ = true;
  if (endSession) {
    powerRestorationShouldEndSession_ = true;
    pendingSessionEndReason_ = reason;
  }
  const QString text = powerErrorMessage(error);
  powerRestorationErrorMessage_ = text;
  setErrorMessage(text);
  if (!crashWatchdog_ || !crashWatchdog_->isRunning()) {
    crashWatchdog_.reset();
    // The retry runs without it; the watchdog is only the crash fallback.
    (void)launchWatchdog();
  }
  startPowerRestorationTask();
}

void AppModel::startPowerRestorationTask() {
  if (powerRestorationTask_) return;
  const double interval = services_.powerRestorationRetryInterval.count();
  powerRestorationTask_ = clock_->startTimer(interval, [self = QPointer<AppModel>(this)] {
    if (!self || !self->powerRestorationIsPending_) return;
    if (!self->stopPower()) {
      self->powerRestorationTask_.reset();
      self->startPowerRestorationTask();
      return;
    }
    const bool endSession = self->powerRestorationShouldEndSession_;
    const OptionalText reason = self->pendingSessionEndReason_;
    self->clearPowerRestoration();
    if (endSession) self->finishEndingSession(reason);
  });
}

void AppModel::clearPowerRestoration() {
  powerRestorationIsPending_ = false;
  powerRestorationTask_.reset();
  if (settingsEqual(errorMessage_, powerRestorationErrorMessage_)) setErrorMessage(std::nullopt);
  powerRestorationErrorMessage_.reset();
  powerRestorationShouldEndSession_ = false;
  pendingSessionEndReason_.reset();
  if (!session_) crashWatchdog_.reset();
}

std::expected<void, CrashWatchdogError> AppModel::launchWatchdog() {
  crashWatchdog_.reset();
  auto launched =
      CrashWatchdog::launch(crashWatchdogCandidates.isEmpty() ? CrashWatchdog::standardCandidates() : crashWatchdogCandidates);
  if (!launched) return std::unexpected(launched.error());
  crashWatchdog_ = std::move(*launched);
  return {};
}

bool AppModel::closedLidUpkeepApplies() const {
  return session_ && session_->closedLidEnabled && !powerRestorationIsPending_;
}

void AppModel::handlePowerEnvironmentChange() {
  if (!closedLidUpkeepApplies()) return;
  reassertClosedLidIfNeeded();
  if (!closedLidUpkeepApplies()) return;
  powerEnvironmentTask_ = clock_->startTimer(closedLidRecheckSeconds, [self = QPointer<AppModel>(this)] {
    if (!self) return;
    self->reassertClosedLidIfNeeded();
    self->powerEnvironmentTask_.reset();
  });
}

void AppModel::reassertClosedLidIfNeeded() {
  if (!closedLidUpkeepApplies()) return;
  const auto sample = readSample(true);
  setLatestSample(sample);
  evaluateThermalSafety(sample);
  if (!closedLidUpkeepApplies()) return;
  auto* controller = services_.powerController.get();
  const auto reasserted = controller ? controller->reassertClosedLidSession()
                                     : std::unexpected(KestrelwoodCore::PowerControlError::rootDomainUnavailable());
  if (reasserted) return;
  setErrorMessage(powerErrorMessage(reasserted.error()));
  endKeepAwakeSession(
      tr("Keep-Awake ended because Linux could not maintain closed-lid mode. Open the computer before starting "
         "another session."));
}

QString AppModel::powerErrorMessage(const KestrelwoodCore::PowerControlError& error) {
  return tr(KestrelwoodCore::message(error).c_str());
}

QString AppModel::powerErrorMessage(CrashWatchdogError error) { return tr(message(error).data()); }

void AppModel::setLaunchAtLogin(bool enabled) {
  const QString executable =
      launchAtLoginExecutable.isEmpty() ? QCoreApplication::applicationFilePath() : launchAtLoginExecutable;
  const auto changed = enabled ? LaunchAtLogin::enable(executable) : LaunchAtLogin::disable();
  if (!changed) setErrorMessage(tr("Could not update Launch at Login: %1").arg(fromView(message(changed.error()))));
  setIsLaunchAtLoginEnabled(LaunchAtLogin::isEnabled());
}

}  // namespace Orvanta
