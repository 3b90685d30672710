// Keep-awake sessions: start with its refusals and rollback, extension, the
// end and its common tail, the status texts, and the thermal cut-offs that
// end a session on their own.
#include <QDateTime>
#include <QLocale>
#include <QPointer>
#include <QTimeZone>

#include <qcoro/qcorosignal.h>

#include <chrono>
#include <cmath>
#include <limits>

#include "app/model/AppModel.h"
#include "app/platform/threads/ThreadPoolWork.h"

namespace Orvanta {

namespace {

using KestrelwoodCore::ChipTemperatureReading;
using KestrelwoodCore::Session;
using KestrelwoodCore::SystemThermalState;
using KestrelwoodCore::TemperatureSample;
using KestrelwoodCore::TimeInterval;

// Equals 365 days of 1440 minutes, the "1 year" named in durationMessage().
constexpr unsigned maximumSessionMinutes = 525600;

// 1...525600 in one unsigned comparison, so zero and negatives fail.
bool isValidDuration(std::int64_t minutes) {
  // The subtraction moves the accepted range to 0...525599: 1 becomes 0 and passes, 525600 becomes
  // 525599 and passes, 525601 becomes 525600 and fails. Zero wraps round to the largest 64-bit
  // value.
  return static_cast<std::uint64_t>(minutes) - 1u < maximumSessionMinutes;
}

QString durationMessage() {
  return AppModel::tr("Choose a duration from 1 minute to 1 year, or run indefinitely.");
}

QString thermalStateName(SystemThermalState state) {
  const auto name = KestrelwoodCore::displayName(state);
  // The QByteArray makes a null-terminated copy, which tr() needs because it takes a C string and
  // the name comes as a pointer and a length.
  return AppModel::tr(QByteArray(name.data(), static_cast<qsizetype>(name.size())).constData());
}

// The reason is inserted directly after "safety", so it must bring its own leading space. An empty
// reason still leaves a whole sentence.
QString endedForThermalSafety(const QString& reason) {
  return AppModel::tr(
             "Session ended for thermal safety%1. Open the computer and let it cool before starting another "
             "session.")
      .arg(reason);
}

bool isFreshAt(const ChipTemperatureReading& reading, KestrelwoodCore::Date at) { return reading.isFresh(at); }

// Days, hours, minutes and seconds, zero units dropped; nothing left reads "0s".
QString abbreviatedRemaining(double seconds) {
  // Traced for 93784 seconds: 1 day leaves 7384, which gives 2 hours, 3 minutes and 4 seconds, so
  // "1d 2h 3m 4s". 3605 seconds reads "1h 5s", because zero units in the middle are dropped too.
  // Fractions are cut, so 59.9 reads "59s".
  auto whole = static_cast<long long>(std::floor(seconds));
  const long long days = whole / 86400;
  whole %= 86400;
  const long long parts[] = {days, whole / 3600, (whole % 3600) / 60, whole % 60};
  const char* units[] = {"d", "h", "m", "s"};
  QStringList pieces;
  const QLocale locale;
  for (int index = 0; index < 4; ++index) {
    if (parts[index] != 0) pieces.append(locale.toString(parts[index]) + QLatin1String(units[index]));
  }
  if (pieces.isEmpty()) pieces.append(locale.toString(0) + QLatin1String("s"));
  return pieces.join(u' ');
}

}  // namespace

QCoro::Task<void> AppModel::startKeepAwakeSession(std::optional<std::int64_t> durationMinutes) {
  // An empty duration means an indefinite session and skips the range check.
  if (durationMinutes && !isValidDuration(*durationMinutes)) {
    setErrorMessage(durationMessage());
    co_return;
  }
  // A start or an end in progress makes this request a silent no-op. Both flags are set before
  // their coroutines wait, so two overlapping requests cannot both reach the power controller.
  if (isStartingKeepAwakeSession_ || isEndingKeepAwakeSession_) co_return;
  setSafetyMessage(std::nullopt);
  if (session_) co_return;
  QPointer<AppModel> self(this);
  // An earlier release of power is still owed. It has to succeed before new power is taken,
  // otherwise the pending retry would later stop the controller underneath the new session.
  if (powerRestorationIsPending_) {
    setIsStartingKeepAwakeSession(true);
    auto stopping = stopPower();
    const auto stopped = co_await stopping;
    // The model may be destroyed while the coroutine is suspended, so no member is touched after a
    // co_await until the QPointer has been checked.
    if (!self) co_return;
    setIsStartingKeepAwakeSession(false);
    if (!stopped) {
      // There is no session here to finish, hence false and no reason; the retry only has to
      // release the power.
      schedulePowerRestoration(stopped.error(), false, std::nullopt);
      co_return;
    }
    clearPowerRestoration();
  }
  setErrorMessage(std::nullopt);

  const TemperatureSample sample = readSample(false);
  setLatestSample(sample);
  // The verdict is kept apart from the chip check because refuseStartForThermalSafety() words its
  // reason differently for each.
  const bool requiresShutdown =
      sessionThermalSafety_.requiresShutdown(sample.thermalState, sample.batteryCelsius, TimeInterval(thermalUptime()));
  if (requiresShutdown || chipTemperaturesRequireSessionShutdown()) {
    refuseStartForThermalSafety(sample, requiresShutdown);
    co_return;
  }
  // The threshold itself already refuses: with a limit of 40 °C, a battery at 40.0 °C does not
  // start. A missing battery reading never trips this check.
  if (stopAtHighTemperature_ && sample.batteryCelsius && highTemperatureThreshold_ <= *sample.batteryCelsius) {
    refuseStartForThermalSafety(sample, false);
    co_return;
  }

  const auto startedAt = clock_->wallNow();
  // Minutes become seconds here: 90 minutes end 5400 seconds after startedAt. The end is a
  // wall-clock time, which clockTick() later compares with now_.
  const auto duration = durationMinutes
                            ? Session::Duration::until(startedAt + TimeInterval(*durationMinutes * 60.0))
                            : Session::Duration::indefinitely();
  Session newSession(startedAt, duration, closedLidByDefault_, allowsDisplaySleepByDefault_);

  // The watchdog comes before the power call, so that closed-lid mode is not requested without a
  // crash fallback already running.
  if (newSession.closedLidEnabled) {
    if (auto launched = launchWatchdog(); !launched) {
      setIsStartingKeepAwakeSession(true);
      auto rollingBack = rollBackFailedStart(powerErrorMessage(launched.error()));
      co_await rollingBack;
      // The starting flag stays set until the rollback is over, which keeps another start out and
      // makes a waiting end wait for it.
      if (self) setIsStartingKeepAwakeSession(false);
      co_return;
    }
  }
  // The power service's calls wait for its answers (each up to the bus's
  // deadline): on a worker, the session showing as starting meanwhile.
  using Started = std::expected<void, KestrelwoodCore::PowerControlError>;
  // This value stands when there is no controller, so that case runs through the same failure
  // branch as a refused call.
  Started started = std::unexpected(KestrelwoodCore::PowerControlError::rootDomainUnavailable());
  if (const std::shared_ptr<KestrelwoodCore::PowerControlling> controller = services_.powerController) {
    setIsStartingKeepAwakeSession(true);
    // The worker gets copies: the shared_ptr keeps the controller alive even if the model goes
    // away during the call, and the two flags do not depend on the coroutine's locals.
    ThreadPoolWork<Started> starting{[controller, allowsDisplaySleep = newSession.allowsDisplaySleep,
                                      closedLid = newSession.closedLidEnabled] {
      return controller->start(allowsDisplaySleep, closedLid);
    }};
    started = co_await starting;
    if (!self) co_return;
  }
  if (!started) {
    // Still starting while the rollback's stop runs.
    auto rollingBack = rollBackFailedStart(powerErrorMessage(started.error()));
    co_await rollingBack;
    if (self) setIsStartingKeepAwakeSession(false);
    co_return;
  }
  setIsStartingKeepAwakeSession(false);
  // The event source is kept from one closed-lid session to the next, so it is installed only when
  // none exists yet.
  if (newSession.closedLidEnabled && !powerEvents_) installPowerEvents(makeSystemBusPowerEvents());
  setSession(std::move(newSession));
  // This has to follow setSession(), since both the grace timer and the automatic end act only
  // when hasActiveSession() holds. It judges the sample taken before the power call.
  evaluateThermalSafety(sample);
  // now_ may be as old as the last clock tick, and the power call took time as well; without the
  // refresh the first countdown would show too much time left.
  setNow(clock_->wallNow());
  recordTemperatureSampleSoon();
}

void AppModel::refuseStartForThermalSafety(const TemperatureSample& sample, bool requiresShutdown) {
  setSafetyMessage(
      tr("Session was not started for thermal safety%1. Let the computer cool before trying again.")
          .arg(thermalSafetyReason(sample, requiresShutdown)));
  // A refusal over chip temperatures also queues a new sample.
  if (chipTemperaturesRequireSessionShutdown()) {
    recordTemperatureSampleSoon();
  }
}

// The error text is taken by value, because it is used after the suspension, when a reference to
// the caller's string might no longer hold.
QCoro::Task<void> AppModel::rollBackFailedStart(QString startError) {
  QPointer<AppModel> self(this);
  auto stopping = stopPower();
  const auto stopped = co_await stopping;
  if (!self) co_return;
  // A failed stop matters more than the failed start: its own error is shown in place of
  // startError, and the watchdog is not dropped, since power may still be held.
  if (!stopped) {
    schedulePowerRestoration(stopped.error(), false, std::nullopt);
    co_return;
  }
  crashWatchdog_.reset();
  setErrorMessage(startError);
}

void AppModel::extendKeepAwakeSession(int minutes) {
  if (!isValidDuration(minutes)) {
    setErrorMessage(durationMessage());
    return;
  }
  // Without a session a valid extension does nothing and shows no error.
  if (!session_) return;
  // The change is made on a copy and handed to setSession(), so it takes the same route as any
  // other session change instead of altering the field in place.
  Session extended = *session_;
  extended.extend(TimeInterval(minutes * 60.0), now_);
  setSession(std::move(extended));
}

// Answers true only when this call released the power and finished the session. An end already in
// progress, a destroyed model and a failed stop all answer false.
QCoro::Task<bool> AppModel::endKeepAwakeSession(OptionalText reason) {
  if (isEndingKeepAwakeSession_) co_return false;
  QPointer<AppModel> self(this);
  // Set before the wait below, so that no new start gets past its own check while this end is
  // waiting.
  setIsEndingKeepAwakeSession(true);
  // A start still waiting on the power service finishes first, so that its
  // power is held before this end releases it and no session runs after the
  // end has answered.
  while (isStartingKeepAwakeSession_) {
    // The signal reports a change in either direction, so the loop tests the flag again after each
    // one.
    co_await qCoro(this, &AppModel::isStartingKeepAwakeSessionChanged);
    if (!self) co_return false;
  }
  auto stopping = stopPower();
  const auto stopped = co_await stopping;
  if (!self) co_return false;
  setIsEndingKeepAwakeSession(false);
  if (!stopped) {
    // session_ stays set on this path. The retry keeps the request and the reason, and calls
    // finishEndingSession() once a later stop succeeds.
    schedulePowerRestoration(stopped.error(), true, reason);
    // Ends without a reason, such as an expired timer, show only the power error set by
    // schedulePowerRestoration().
    if (reason) {
      setSafetyMessage(
          tr("Orvanta could not end the session yet. Keep the computer open while it retries restoring normal lid "
             "behavior."));
    }
    co_return false;
  }
  // This stop also settles an older failed release. The session is still set at this point, so
  // clearPowerRestoration() leaves the watchdog alone and finishEndingSession() drops it.
  if (powerRestorationIsPending_) clearPowerRestoration();
  finishEndingSession(reason);
  co_return true;
}

// Shared by a direct end and by a successful retry; the power must already be released, because
// the watchdog is dropped first. Without a reason, the safety message on show is left as it is.
void AppModel::finishEndingSession(const OptionalText& reason) {
  crashWatchdog_.reset();
  setSession(std::nullopt);
  thermalGraceTask_.reset();
  powerEnvironmentTask_.reset();
  if (reason) setSafetyMessage(*reason);
  recordTemperatureSampleSoon();
}

QString AppModel::sessionStatusText() const {
  if (!session_) return isStartingKeepAwakeSession_ ? tr("Starting…") : tr("No active session");
  // Checked before the end time, so a timed session whose release is running reads "Ending…"
  // rather than a countdown.
  if (isEndingKeepAwakeSession_) return tr("Ending…");
  if (!session_->endsAt) return tr("Running indefinitely");
  double remaining = (*session_->endsAt - now_).count();
  if (!(remaining > 0)) remaining = 0;  // NaN too
  const QString text = abbreviatedRemaining(remaining);
  return text.isEmpty() ? tr("Ending soon") : text;
}

OptionalText AppModel::sessionEndTimeText() const {
  if (!session_ || !session_->endsAt) return std::nullopt;
  const auto milliseconds = static_cast<qint64>(std::llround(KestrelwoodCore::unixSeconds(*session_->endsAt) * 1000));
  const QDateTime end = QDateTime::fromMSecsSinceEpoch(milliseconds, QTimeZone::systemTimeZone());
  // Only the time of day is given, so a session ending tomorrow at nine reads the same as one
  // ending today at nine.
  return QLocale().toString(end.time(), QLocale::ShortFormat);
}

std::optional<double> AppModel::currentCPUCelsius() const {
  // A stale reading counts as no reading. A fresh one may still lack this value, so the result can
  // be empty either way.
  if (!isFreshAt(latestChipTemperatures_, clock_->wallNow())) return std::nullopt;
  return latestChipTemperatures_.cpuCelsius;
}

std::optional<double> AppModel::currentGPUCelsius() const {
  if (!isFreshAt(latestChipTemperatures_, clock_->wallNow())) return std::nullopt;
  return latestChipTemperatures_.gpuCelsius;
}

bool AppModel::chipTemperatureCutoffExceeded(KestrelwoodCore::Date at) const {
  if (!isFreshAt(latestChipTemperatures_, at)) return false;
  // With a session its own lid setting decides; without one the default does, because that is what
  // a new start would use.
  const bool closedLid = session_ ? session_->closedLidEnabled : closedLidByDefault_;
  return latestChipTemperatures_.requiresSessionShutdown(closedLid);
}

bool AppModel::chipTemperaturesRequireSessionShutdown() const { return chipTemperatureCutoffExceeded(clock_->wallNow()); }

QString AppModel::chipTemperatureCutoffReason(const ChipTemperatureReading& reading) {
  // A missing value becomes minus infinity and so loses to any real one: no CPU value and a GPU at
  // 96.5 °C names the GPU. A tie, or two missing values, names the CPU.
  const double cpu = reading.cpuCelsius.value_or(-std::numeric_limits<double>::infinity());
  const double gpu = reading.gpuCelsius.value_or(-std::numeric_limits<double>::infinity());
  const QString chip = gpu > cpu ? tr("GPU") : tr("CPU");
  const QLocale locale;
  return tr(" because %1 reached %2 °C (cutoff: above %3 °C)")
      .arg(chip, locale.toString(reading.maximumCelsius().value_or(0.0), 'f', 2),
           locale.toString(ChipTemperatureReading::sessionCutoffCelsius(false), 'f', 0));
}

// Causes are tried in a fixed order: chip temperature, the grace verdict passed in, direct thermal
// pressure, then the battery. Only the first match is named, even when several hold.
QString AppModel::thermalSafetyReason(const TemperatureSample& sample, bool requiresShutdown) const {
  if (chipTemperaturesRequireSessionShutdown()) return chipTemperatureCutoffReason(latestChipTemperatures_);
  if (requiresShutdown) {
    return tr(" because Linux reported %1 thermal pressure beyond the cool-battery grace period or without a "
              "battery reading below 35 °C")
        .arg(thermalStateName(sample.thermalState));
  }
  if (KestrelwoodCore::requiresSessionShutdown(sample.thermalState, sample.batteryCelsius)) {
    return tr(" because Linux reported %1 thermal pressure").arg(thermalStateName(sample.thermalState));
  }
  // The threshold is not compared here, so the text means something only after a caller has found
  // a cutoff. evaluateThermalSafety() builds it for every sample but uses it only when mustEnd is
  // true.
  if (sample.batteryCelsius) {
    const QLocale locale;
    return tr(" because battery temperature reached %1 °C (configured cutoff: %2 °C)")
        .arg(locale.toString(*sample.batteryCelsius, 'f', 1), locale.toString(highTemperatureThreshold_, 'f', 1));
  }
  return {};
}

void AppModel::evaluateThermalSafety(const TemperatureSample& sample) {
  const bool graceExpired =
      sessionThermalSafety_.requiresShutdown(sample.thermalState, sample.batteryCelsius, TimeInterval(thermalUptime()));
  // Comes after requiresShutdown(), so that graceRemaining() is asked once this sample has been
  // judged.
  updateThermalGraceTask();
  const bool batteryCutoff =
      stopAtHighTemperature_ && sample.batteryCelsius && *sample.batteryCelsius >= highTemperatureThreshold_;
  const bool mustEnd = graceExpired || chipTemperaturesRequireSessionShutdown() || batteryCutoff;
  const QString reason = thermalSafetyReason(sample, graceExpired);
  // The task is left to run by itself. It runs up to its first suspension before returning, so the
  // ending flag is already set and further hot samples do not begin a second end.
  if (mustEnd && hasActiveSession()) (void)endKeepAwakeSession(endedForThermalSafety(reason));
}

void AppModel::handleChipTemperatures(const ChipTemperatureReading& reading) {
  if (!hasActiveSession() || !isFreshAt(reading, clock_->wallNow())) return;
  const auto maximum = reading.maximumCelsius();
  // The comparison is strict, so a reading exactly at the cutoff does not end the session. A
  // reading with neither value has no maximum and is ignored.
  if (!maximum || !(*maximum > ChipTemperatureReading::sessionCutoffCelsius(session_->closedLidEnabled))) return;
  (void)endKeepAwakeSession(endedForThermalSafety(chipTemperatureCutoffReason(reading)));
}

void AppModel::updateThermalGraceTask() {
  const auto remaining = sessionThermalSafety_.graceRemaining();
  if (!hasActiveSession() || !remaining) {
    thermalGraceTask_.reset();
    return;
  }
  // A running timer is kept; starting it again with each sample would serve no purpose, as the
  // remaining grace time already fixes when it fires.
  if (thermalGraceTask_) return;
  thermalGraceTask_ = clock_->startTimer(*remaining, [self = QPointer<AppModel>(this)] {
    if (!self) return;
    // Cleared before the evaluation, because updateThermalGraceTask() would otherwise take the old
    // handle for a running timer and not arm another when grace time remains.
    self->thermalGraceTask_.reset();
    const auto sample = self->readSample(self->hasActiveSession());
    self->setLatestSample(sample);
    self->evaluateThermalSafety(sample);
  });
}

void AppModel::thermalStateDidChange() {
  const auto sample = readSample(hasActiveSession());
  setLatestSample(sample);
  evaluateThermalSafety(sample);
}

TemperatureSample AppModel::readSample(bool sessionActive) const {
  if (services_.sensor) return services_.sensor->read(sessionActive);
  // Without a sensor nothing is known: a nominal sample without readings.
  return TemperatureSample::make(KestrelwoodCore::UUID::random(), clock_->wallNow(), std::nullopt,
                                 SystemThermalState::nominal, sessionActive, false);
}

void AppModel::recordTemperatureSampleSoon() {
  // Queued, so the sample is taken from the event loop after the current caller has finished its
  // state changes. The QPointer covers a model destroyed before then.
  QMetaObject::invokeMethod(
      this, [self = QPointer<AppModel>(this)] { if (self) self->recordTemperatureSample(); }, Qt::QueuedConnection);
}

// Counted from the moment the clock was installed, so the thermal rules see a time that begins at
// zero for each clock.
double AppModel::thermalUptime() const { return clock_->uptime() - thermalClockOrigin_; }

}  // namespace Orvanta
