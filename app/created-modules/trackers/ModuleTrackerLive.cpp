/*
 * Keeps one tracker up to date: it loads the cache, waits until a refresh is due, fetches through
 * a connection or a search, and saves the outcome. Control runs in a circle: schedule arms a
 * timer, the timer asks for a refresh, refreshFor passes its gates and starts performRefresh, and
 * finishRefresh schedules again. state_ is both what the gates read and what gets saved, so
 * ensureLoaded must come before either. The runtimes share a count of running refreshes, and the
 * lifecycle object passes suspension reasons on to the registered ones.
 */
#include "app/created-modules/trackers/ModuleTrackerLive.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QUrl>

#include <algorithm>
#include <cmath>

#include "app/created-modules/trackers/ModuleDataExplorer.h"
#include "core/JSONWriter.h"

namespace Orvanta {

namespace {

// Shared by the runtimes and not synchronised, so refreshes must begin and end on one thread.
// refreshFor raises it and finishRefresh lowers it; a run that ended without finishRefresh would
// hold its slot until the process exits.
int runsInFlight = 0;

ModuleTrackerSource sourceOf(const ModuleRecipe::Connection& connection) {
  const QUrl url(connection.url);
  const QString host = url.isValid() ? url.host() : QString();
  return {host.isEmpty() ? QStringLiteral("Source") : host, connection.url};
}

// Only failures of kind `invalid` show their own message; the other kinds get the generic text.
QString failureText(const ModuleConnectionFailure& failure) {
  return failure.kind == ModuleConnectionFailure::Kind::invalid ? failure.message
                                                                : QString::fromUtf8(ModuleTrackerTexts::generic);
}

ModuleConnectionFailure invalidFailure(const char* text) {
  return ModuleConnectionFailure::invalid(QString::fromUtf8(text));
}

// The store's own refusals say what they are; a file-system error gets the
// generic text.
ModuleConnectionFailure saveFailure(const ModuleCreatorError& error) {
  if (error.isCancellation()) return ModuleConnectionFailure::cancelled();
  if (ModuleTrackerCacheStore::isOwnRefusal(error)) return ModuleConnectionFailure::from(error);
  return ModuleConnectionFailure::platform(error.message);
}

// A record's values are matched to the explorer's fields by count, so a record with three values
// does not fit four fields. With no explorer, no result or no records there is nothing to compare
// and the answer is true.
bool recordsFit(const std::optional<ModuleDataExplorer>& explorer, const std::optional<ModuleTrackerResult>& result) {
  if (!explorer || !result || !result->records) return true;
  return std::all_of(result->records->cbegin(), result->records->cend(), [&](const ModuleDataRecord& record) {
    return record.values.size() == explorer->fields.size();
  });
}

// One record that cannot be decoded rejects the whole list, so a partial answer is never shown as
// complete.
std::optional<QList<ModuleDataRecord>> decodeRecordList(const QString& text) {
  const auto parsed = KestrelwoodCore::parseJSON(text.toStdString());
  if (!parsed || !parsed->is_array()) return std::nullopt;
  QList<ModuleDataRecord> records;
  for (const auto& item : *parsed) {
    auto record = decodeModuleDataRecord(item);
    if (!record) return std::nullopt;
    records.append(std::move(*record));
  }
  return records;
}

}  // namespace

void ModuleTrackerCompletion::finish() {
  if (done_) return;
  done_ = true;
  // Each waiter resumes right inside the loop below and may come back to this object, so the list
  // is moved to a local before the first one runs.
  auto waiters = std::move(waiters_);
  waiters_.clear();
  for (auto waiter : waiters) waiter.resume();
}

// One armed timer or retry: cancelled by the next re-arm while it sleeps,
// and a retry also while the refresh it started runs (its stop).
struct ModuleTrackerLive::Pending {
  // A coroutine already past its timer cannot be withdrawn, so it tests this flag after its await
  // and before acting.
  bool cancelled = false;
  bool retry = false;
  std::unique_ptr<ClockTimer> sleep;
  std::stop_source stop;
  void cancel() {
    cancelled = true;
    sleep.reset();
    stop.request_stop();
  }
};

std::shared_ptr<ModuleTrackerLive> ModuleTrackerLive::make(QUuid moduleID, ModuleRecipe::Component component,
                                                           std::shared_ptr<ModuleTrackerCacheStore> store,
                                                           ModuleTrackerOperations operations,
                                                           std::shared_ptr<Clock> clock) {
  std::shared_ptr<ModuleTrackerLive> runtime(new ModuleTrackerLive(moduleID, std::move(component), std::move(store),
                                                                   std::move(operations), std::move(clock)));
  // Registration needs a shared_ptr to the finished object, so it cannot happen in the
  // constructor. It may suspend the runtime at once if reasons are already active.
  ModuleTrackerLifecycle::shared().registerRuntime(runtime);
  return runtime;
}

ModuleTrackerLive::ModuleTrackerLive(QUuid moduleID, ModuleRecipe::Component component,
                                     std::shared_ptr<ModuleTrackerCacheStore> store,
                                     ModuleTrackerOperations operations, std::shared_ptr<Clock> clock)
    : moduleID_(moduleID),
      component_(std::move(component)),
      store_(std::move(store)),
      operations_(std::move(operations)),
      clock_(std::move(clock)),
      explorer_(component_.explorer ? decodeModuleDataExplorer(*component_.explorer) : std::nullopt) {
  // Set before any load, because the cache is asked for under this fingerprint and the first save
  // of a new tracker writes it.
  state_.fingerprint = trackerFingerprint(component_);
}

ModuleTrackerLive::~ModuleTrackerLive() {
  // A sleeping timer refers to the runtime only weakly, so it does not keep it alive and may still
  // be armed here.
  if (timer_) timer_->cancel();
  if (workStop_) workStop_->request_stop();
}

int ModuleTrackerLive::activeRefreshCount() { return runsInFlight; }

bool ModuleTrackerLive::hasCachedValue() const { return state_.result && !state_.result->value.isEmpty(); }

// An explorer whose section does not decode falls back to an hour; a component with neither
// explorer nor tracking falls back to a day.
std::int64_t ModuleTrackerLive::intervalMinutes() const {
  if (component_.explorer) return explorer_ ? explorer_->refreshMinutes : 60;
  if (component_.tracking) return component_.tracking->refreshMinutes;
  return 1440;
}

// Names the largest unit that fits, in whole numbers: 2880 gives 2 day(s), 120 gives 2 hour(s),
// and 45 stays in minutes.
QString ModuleTrackerLive::scheduleDescription() const {
  const std::int64_t minutes = intervalMinutes();
  if (minutes >= 1440) return QStringLiteral("Every %1 day(s)").arg(minutes / 1440);
  if (minutes >= 60) return QStringLiteral("Every %1 hour(s)").arg(minutes / 60);
  return QStringLiteral("Every %1 minutes").arg(minutes);
}

ModuleTrackerCache ModuleTrackerLive::cache() const {
  ModuleTrackerCache cache;
  if (state_.result) cache.resultValue = state_.result->value;
  if (state_.updatedAt) {
    cache.updatedAt = QDateTime::fromMSecsSinceEpoch(
        std::llround(std::chrono::duration<double, std::milli>(state_.updatedAt->time_since_epoch()).count()),
        Qt::UTC);
  }
  cache.paused = state_.paused;
  cache.failure = state_.failure;
  return cache;
}

// The component's own connection wins over an API that an earlier search found and the cache kept.
// Once such an API is stored, usesSearch turns false, which changes the spacing, the search limit
// and the pausing on failure.
std::optional<ModuleRecipe::Connection> ModuleTrackerLive::connectionInEffect() const {
  if (component_.connection) return component_.connection;
  if (state_.result && state_.result->api) return state_.result->api;
  return std::nullopt;
}

bool ModuleTrackerLive::usesSearch() const { return !connectionInEffect(); }

// Must have the shape isTrackerCacheName accepts, the 36-character UUID, an underscore and the
// component id; otherwise the store refuses both load and save.
QString ModuleTrackerLive::cacheName() const {
  return moduleID_.toString(QUuid::WithoutBraces).toUpper() + QLatin1Char('_') + component_.id;
}

void ModuleTrackerLive::setStatus(const QString& text) {
  if (status_ == text) return;
  status_ = text;
  Q_EMIT statusChanged();
}

void ModuleTrackerLive::setBusy(bool busy) {
  if (busy_ == busy) return;
  busy_ = busy;
  Q_EMIT busyChanged();
}

void ModuleTrackerLive::setSelectedRecordID(const QString& id) {
  if (selectedRecordID_ == id) return;
  selectedRecordID_ = id;
  Q_EMIT selectedRecordChanged();
}

// --- activity and timer ---

bool ModuleTrackerLive::isSuspended() const {
  // An agent's refresh goes on while the screens sleep or the session is
  // away; only the machine's sleep holds it.
  if (capabilityLeases_ < 1) return !suspensionReasons_.isEmpty();
  return suspensionReasons_.contains(QStringLiteral("sleep"));
}

void ModuleTrackerLive::setPresentation(QUuid presentation, bool visible) {
  if (visible) {
    presentations_.insert(presentation);
  } else {
    presentations_.remove(presentation);
  }
  // A lease held by refreshForCapability keeps the run alive with nothing on screen. schedule then
  // still drops the timer, since it arms one only for a visible presentation.
  if (presentations_.isEmpty() && capabilityLeases_ == 0) {
    stop();
  } else {
    schedule();
  }
}

void ModuleTrackerLive::setSuspended(const QString& reason, bool active) {
  if (active) {
    suspensionReasons_.insert(reason);
    // A new reason does not suspend in every case: during a lease only "sleep" does, and the call
    // then goes on to schedule without stopping the run.
    if (isSuspended()) {
      stop();
      return;
    }
  } else {
    suspensionReasons_.remove(reason);
  }
  schedule();
}

// Only asks the run to end and does not wait. The run notices at its next check and clears
// workStop_ itself in finishRefresh.
void ModuleTrackerLive::stop() {
  if (timer_) {
    timer_->cancel();
    timer_.reset();
  }
  if (workStop_) workStop_->request_stop();
}

// Cancels the old timer first, so at most one is armed however often this is called. Returning
// while busy loses nothing, because finishRefresh calls it again.
void ModuleTrackerLive::schedule() {
  if (timer_) {
    timer_->cancel();
    timer_.reset();
  }
  if (invalidated_ || isSuspended() || presentations_.isEmpty() || busy_ || state_.paused) return;
  armTimer();
}

void ModuleTrackerLive::armTimer() {
  auto task = std::make_shared<Pending>();
  timer_ = task;
  timerTask(weak_from_this(), task);
}

QCoro::Task<void> ModuleTrackerLive::timerTask(std::weak_ptr<ModuleTrackerLive> weak, std::shared_ptr<Pending> task) {
  auto self = weak.lock();
  if (!self) co_return;
  co_await self->ensureLoaded();
  // The load may have taken a while: the task can have been replaced meanwhile, and the pause may
  // only now be known from the cache.
  if (task->cancelled || self->state_.paused) co_return;
  const auto now = self->clock_->wallNow();
  // One second in the past, so a tracker never attempted is due at once.
  auto due = now - KestrelwoodCore::TimeInterval(1);
  if (self->state_.attemptedAt) {
    // Each failure doubles the wait, up to eight times the interval. At 60 minutes with two
    // failures it is 60 * 60 * 4 = 14,400 seconds, or four hours after the last attempt.
    const double seconds = static_cast<double>(self->intervalMinutes()) * 60.0 *
                           std::pow(2.0, static_cast<double>(std::clamp<std::int64_t>(self->state_.failures, 0, 3)));
    due = *self->state_.attemptedAt + KestrelwoodCore::TimeInterval(seconds);
  }
  // With two searches on record, the next may come only when the older one leaves the window. If
  // it has already left, its date lies in the past and max keeps the regular due time.
  if (self->usesSearch() && self->state_.searchAttempts.size() >= 2) {
    const auto earliest = *std::min_element(self->state_.searchAttempts.cbegin(), self->state_.searchAttempts.cend());
    due = std::max(due, earliest + KestrelwoodCore::TimeInterval(searchWindowSeconds));
  }
  const double delay = std::max(0.0, (due - now).count());
  // The task owns the timer that owns this callback, so a strong pointer here would be a cycle
  // that keeps both alive.
  std::weak_ptr<Pending> pending = task;
  task->sleep = self->clock_->startTimer(delay, [weak, pending] {
    if (auto held = pending.lock()) askFrom(weak, held);
  });
}

// Used when all run slots are taken. It waits a fixed time instead of the interval, and the
// refresh it starts passes every gate again.
void ModuleTrackerLive::startRetry() {
  if (timer_) timer_->cancel();
  auto task = std::make_shared<Pending>();
  task->retry = true;
  timer_ = task;
  std::weak_ptr<ModuleTrackerLive> weak = weak_from_this();
  std::weak_ptr<Pending> pending = task;
  task->sleep = clock_->startTimer(retrySeconds, [weak, pending] {
    if (auto held = pending.lock()) askFrom(weak, held);
  });
}

void ModuleTrackerLive::askFrom(std::weak_ptr<ModuleTrackerLive> weak, std::shared_ptr<Pending> task) {
  if (task->cancelled) return;
  auto self = weak.lock();
  if (!self) return;
  if (!task->retry) {
    // No longer the armed timer: a re-arm during the run must not cancel it.
    if (self->timer_ == task) self->timer_.reset();
    // The runtime is a parameter and not a capture: the lambda object dies with this statement,
    // while the coroutine's frame keeps its parameters until it ends.
    [](std::shared_ptr<ModuleTrackerLive> runtime) -> QCoro::Task<void> { co_await runtime->refresh(); }(self);
    return;
  }
  // A retry stays the timer while its refresh runs: a schedule() or stop()
  // then cancels it, and the run it started ends as cancelled.
  [](std::shared_ptr<ModuleTrackerLive> runtime, std::shared_ptr<Pending> retry) -> QCoro::Task<void> {
    co_await runtime->refreshFor(retry->stop.get_token());
    // Cleared only if still this retry, since a re-arm during the run may have put another timer
    // here.
    if (runtime->timer_ == retry) runtime->timer_.reset();
  }(self, task);
}

// --- lifecycle ---

void ModuleTrackerLive::invalidate() {
  // Set before stop, so nothing arms a timer again: schedule and refreshFor both test it, and a
  // run still ending neither records its failure nor saves it.
  invalidated_ = true;
  presentations_.clear();
  stop();
  ModuleTrackerLifecycle::shared().unregister(this);
}

ModuleTrackerLifecycle& ModuleTrackerLifecycle::shared() {
  // Never deleted, so runtimes that end while the process exits can still reach it.
  static ModuleTrackerLifecycle* lifecycle = new ModuleTrackerLifecycle;
  return *lifecycle;
}

void ModuleTrackerLifecycle::prune() {
  std::erase_if(runtimes_, [](const auto& entry) { return entry.expired(); });
}

void ModuleTrackerLifecycle::registerRuntime(const std::shared_ptr<ModuleTrackerLive>& runtime) {
  prune();
  runtimes_.push_back(runtime);
  // A runtime made while, say, the machine sleeps has missed that change, so it is given the
  // current reasons now.
  for (const auto& reason : std::as_const(reasons_)) runtime->setSuspended(reason, true);
}

void ModuleTrackerLifecycle::unregister(const ModuleTrackerLive* runtime) {
  std::erase_if(runtimes_, [runtime](const auto& entry) {
    auto held = entry.lock();
    return !held || held.get() == runtime;
  });
}

void ModuleTrackerLifecycle::changed(const QString& reason, bool suspended) {
  if (suspended) {
    reasons_.insert(reason);
  } else {
    reasons_.remove(reason);
  }
  prune();
  // The loop walks a copy, so a runtime that registers or leaves while being told does not disturb
  // the iteration.
  const auto runtimes = runtimes_;
  for (const auto& entry : runtimes) {
    if (auto runtime = entry.lock()) runtime->setSuspended(reason, suspended);
  }
}

qsizetype ModuleTrackerLifecycle::registeredCount() {
  prune();
  return static_cast<qsizetype>(runtimes_.size());
}

// --- load, gates and pause ---

QCoro::Task<void> ModuleTrackerLive::ensureLoaded() {
  if (ready_) co_return;
  // The first caller starts the load and later ones join the same completion, so the file is read
  // once.
  if (!loading_) {
    loading_ = std::make_shared<ModuleTrackerCompletion>();
    auto self = shared_from_this();
    [](std::shared_ptr<ModuleTrackerLive> runtime) -> QCoro::Task<void> { co_await runtime->loadCache(); }(self);
  }
  // The local copy keeps the completion alive while loadCache empties the member. The member is
  // already empty if the load ended without suspending.
  if (auto loading = loading_) co_await loading->wait();
}

QCoro::Task<void> ModuleTrackerLive::loadCache() {
  auto loading = store_->load(cacheName(), state_.fingerprint);
  auto loaded = co_await loading;
  bool failed = !loaded.has_value();
  if (!failed && *loaded) {
    if (recordsFit(explorer_, (*loaded)->result)) {
      state_ = std::move(**loaded);
      cacheDidChange();
    } else {
      failed = true;
    }
  }
  if (failed) {
    // A cache that cannot be read, or whose records do not fit the fields, pauses the tracker in
    // memory only. No automatic refresh then runs until setPaused(false).
    state_.paused = true;
    cacheDidChange();
    setStatus(QString::fromUtf8(ModuleTrackerTexts::loadFailed));
  } else {
    setStatus(state_.failure.value_or(QString()));
  }
  // Must precede finish, which resumes the waiters in place; a call to ensureLoaded from one of
  // them then returns at once.
  ready_ = true;
  auto done = std::move(loading_);
  loading_.reset();
  if (done) done->finish();
}

QCoro::Task<void> ModuleTrackerLive::refresh() { return refreshFor({}); }

// The single entry to a run. The gates are a run in progress, suspension or pause, the spacing
// since the last attempt, the shared run limit and the search limit, in that order. The waiting
// gates set a status and re-arm, so a refused refresh is tried again later.
QCoro::Task<void> ModuleTrackerLive::refreshFor(std::stop_token caller) {
  auto self = shared_from_this();
  co_await ensureLoaded();
  // A second caller shares the running refresh and its outcome; its own stop token is not tied to
  // that run.
  if (auto running = work_) {
    co_await running->wait();
    co_return;
  }
  if (invalidated_ || isSuspended() || busy_ || state_.paused) co_return;
  const auto now = clock_->wallNow();
  if (state_.attemptedAt) {
    const double since = (now - *state_.attemptedAt).count();
    if (since < (usesSearch() ? searchSpacingSeconds : apiSpacingSeconds)) {
      setStatus(QString::fromUtf8(ModuleTrackerTexts::waitingInterval));
      schedule();
      co_return;
    }
  }
  if (runsInFlight >= maximumRuns) {
    setStatus(QString::fromUtf8(ModuleTrackerTexts::waitingTracker));
    startRetry();
    co_return;
  }
  // Searches older than the window no longer count, so the list must be trimmed before its size is
  // compared with the limit.
  state_.searchAttempts.removeIf(
      [&](const KestrelwoodCore::Date& date) { return (now - date).count() >= searchWindowSeconds; });
  cacheDidChange();
  if (usesSearch() && state_.searchAttempts.size() >= 2) {
    setStatus(QString::fromUtf8(ModuleTrackerTexts::dailyLimit));
    schedule();
    co_return;
  }
  // No await lies between the gates and this claim, so two callers cannot both pass and start a
  // run each.
  ++runsInFlight;
  setBusy(true);
  auto done = std::make_shared<ModuleTrackerCompletion>();
  work_ = done;
  workStop_.emplace();
  const std::stop_token stop = workStop_->get_token();
  // Forwards the caller's stop to the run for as long as this frame waits. A token already stopped
  // fires here at once, so performRefresh begins with its stop requested.
  std::stop_callback follow(caller, [self] {
    if (self->workStop_) self->workStop_->request_stop();
  });
  performRefresh(done, stop);
  co_await done->wait();
}

QCoro::Task<void> ModuleTrackerLive::setPaused(bool paused) {
  auto self = shared_from_this();
  co_await ensureLoaded();
  state_.paused = paused;
  if (paused) {
    stop();
    setStatus(QString::fromUtf8(ModuleTrackerTexts::paused));
  } else {
    // Resuming clears the failure count too; otherwise the old count would keep stretching the
    // wait.
    state_.failure.reset();
    state_.failures = 0;
    setStatus(QString());
  }
  cacheDidChange();
  auto saving = store_->save(state_, cacheName());
  const auto saved = co_await saving;
  if (!saved) {
    // A choice that could not be saved leaves the tracker paused, even when the caller asked to
    // resume, and schedule below then arms nothing.
    state_.paused = true;
    cacheDidChange();
    setStatus(QString::fromUtf8(ModuleTrackerTexts::settingsSave));
  }
  schedule();
}

QCoro::Task<std::optional<QString>> ModuleTrackerLive::refreshForCapability(std::stop_token stop) {
  auto self = shared_from_this();
  const auto before = state_.updatedAt;
  // While the count is above zero, setPresentation does not stop the run and only "sleep" suspends
  // it.
  ++capabilityLeases_;
  // The agent's stop may come from any thread: the run is stopped on this one.
  const std::weak_ptr<ModuleTrackerLive> weak = self;
  const std::stop_callback stopping(stop, [weak] {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [weak] {
          // The queued call may arrive after the refresh has ended; with no lease left it does
          // nothing, so an ordinary run is not stopped by a late request.
          if (const auto live = weak.lock(); live && live->capabilityLeases_ >= 1) live->stop();
        },
        Qt::QueuedConnection);
  });
  co_await refreshFor({});
  --capabilityLeases_;
  schedule();
  // Success is a changed update time or an empty status. Otherwise the status text, such as a
  // waiting or failure message, is returned as the reason.
  if (state_.updatedAt != before || status_.isEmpty()) co_return std::nullopt;
  co_return QString(status_);
}

// --- the run ---

QCoro::Task<std::expected<ModuleTrackerResult, ModuleConnectionFailure>> ModuleTrackerLive::fetch(
    std::stop_token stop) {
  if (const auto connection = connectionInEffect()) {
    auto reading = operations_.read(*connection, moduleID_, component_, stop);
    auto text = co_await reading;
    if (!text) co_return std::unexpected(text.error());
    ModuleTrackerResult result;
    result.value = component_.explorer ? QStringLiteral("Live data") : *text;
    result.sources = {sourceOf(*connection)};
    // The new result replaces the cached one, so a discovered API must be carried over or the next
    // refresh would search again.
    if (!component_.connection) result.api = connection;
    if (component_.explorer) {
      auto records = decodeRecordList(*text);
      if (!records) co_return std::unexpected(invalidFailure(ModuleTrackerTexts::generic));
      result.records = std::move(*records);
    }
    co_return result;
  }
  if (!operations_.search) co_return std::unexpected(invalidFailure(ModuleTrackerTexts::searchUnavailable));
  const QString query = component_.tracking ? component_.tracking->query : QString();
  auto searching = operations_.search(query, stop);
  auto found = co_await searching;
  if (!found) co_return std::unexpected(found.error());
  if (const auto invalid = found->validate()) co_return std::unexpected(ModuleConnectionFailure::from(*invalid));
  auto result = std::move(*found);
  // A discovered API is read at once; the checked result vouches for it.
  if (!result.api) co_return result;
  const auto api = *result.api;
  auto reading = operations_.read(api, moduleID_, component_, stop);
  auto text = co_await reading;
  if (text) {
    result.value = *text;
    result.sources = {sourceOf(api)};
  } else if (text.error().isCancellation()) {
    co_return std::unexpected(ModuleConnectionFailure::cancelled());
  } else {
    // The search's own value and sources stay when its API cannot be read. Dropping the API makes
    // the next refresh search again.
    result.api.reset();
  }
  co_return result;
}

// Takes the steps in order: token, attempt on record, fetch, check, store. A failure skips the
// steps after it and falls through to one shared ending, which must be reached because it frees
// the run slot and resumes the waiters.
QCoro::Task<void> ModuleTrackerLive::performRefresh(std::shared_ptr<ModuleTrackerCompletion> done,
                                                    std::stop_token stop) {
  auto self = shared_from_this();
  const auto fail = [&](const ModuleConnectionFailure& failure) { failRun(failure, stop.stop_requested()); };
  std::optional<ModuleConnectionFailure> failure;
  if (stop.stop_requested()) failure = ModuleConnectionFailure::cancelled();
  // Looked up before the attempt is recorded, so a missing token does not change the last attempt
  // time.
  if (!failure && component_.connection && component_.connection->requiresToken) {
    std::expected<std::optional<QString>, ModuleCreatorError> token =
        std::unexpected(ModuleCreatorError::invalid(QString::fromUtf8(ModuleTrackerTexts::tokenMissing)));
    if (operations_.loadToken) {
      auto loading = operations_.loadToken(moduleID_, component_);
      token = co_await loading;
    }
    if (!token) {
      failure = ModuleConnectionFailure::from(token.error());
    } else if (!*token || (*token)->isEmpty()) {
      failure = invalidFailure(ModuleTrackerTexts::tokenMissing);
    }
  }
  if (!failure) {
    const auto now = clock_->wallNow();
    // Saved before any request goes out, so an attempt cut off by a process exit still counts
    // towards spacing and the search limit. If it cannot be saved, nothing is fetched.
    state_.attemptedAt = now;
    if (usesSearch()) state_.searchAttempts.append(now);
    cacheDidChange();
    auto saving = store_->save(state_, cacheName());
    const auto saved = co_await saving;
    if (!saved) failure = saveFailure(saved.error());
  }
  // A stop may have come during the save; testing again here avoids starting a request for
  // nothing.
  if (!failure && stop.stop_requested()) failure = ModuleConnectionFailure::cancelled();
  std::optional<ModuleTrackerResult> result;
  if (!failure) {
    setStatus(QString::fromUtf8(ModuleTrackerTexts::updating));
    auto fetching = fetch(stop);
    auto fetched = co_await fetching;
    if (fetched) {
      result = std::move(*fetched);
    } else {
      failure = fetched.error();
    }
  }
  if (!failure && stop.stop_requested()) failure = ModuleConnectionFailure::cancelled();
  if (!failure && invalidated_) {
    finishRefresh();
    done->finish();
    co_return;
  }
  if (!failure) {
    if (const auto invalid = result->validate()) {
      failure = ModuleConnectionFailure::from(*invalid);
    } else if (!recordsFit(explorer_, result)) {
      failure = invalidFailure(ModuleTrackerTexts::fieldsMismatch);
    }
  }
  if (!failure) {
    // Takes effect in memory before the save. If the save fails, the new value stays visible and
    // the run still ends as a failure.
    state_.result = std::move(*result);
    state_.updatedAt = clock_->wallNow();
    state_.failure.reset();
    state_.failures = 0;
    cacheDidChange();
    setStatus(QString());
    auto saving = store_->save(state_, cacheName());
    const auto saved = co_await saving;
    if (!saved) failure = saveFailure(saved.error());
  }
  if (failure) {
    fail(*failure);
    if (!invalidated_) co_await saveQuietly();
  }
  // Clears busy_ and work_ before the waiters resume, so a waiter that asks for another refresh
  // does not join this finished run.
  finishRefresh();
  done->finish();
}

void ModuleTrackerLive::failRun(const ModuleConnectionFailure& failure, bool cancelled) {
  if (invalidated_) return;
  // An interrupted run neither raises the failure count nor pauses, so its next wait is not
  // lengthened.
  if (cancelled) {
    state_.failure = QString::fromUtf8(ModuleTrackerTexts::interrupted);
  } else {
    state_.failures = std::min(state_.failures + 1, maximumFailures);
    state_.failure = failureText(failure);
    // Trackers that search or need a token pause on their first failure; the others keep retrying
    // at growing intervals until the limit is reached.
    if (usesSearch() || state_.failures >= maximumFailures ||
        (component_.connection && component_.connection->requiresToken)) {
      state_.paused = true;
    }
  }
  cacheDidChange();
  setStatus(*state_.failure);
}

QCoro::Task<void> ModuleTrackerLive::saveQuietly() {
  auto saving = store_->save(state_, cacheName());
  co_await saving;
}

void ModuleTrackerLive::finishRefresh() {
  --runsInFlight;
  setBusy(false);
  work_.reset();
  workStop_.reset();
  // Must come last, since schedule arms nothing while busy_ is set.
  schedule();
}

}  // namespace Orvanta
