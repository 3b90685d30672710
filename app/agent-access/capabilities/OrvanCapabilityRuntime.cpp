/*
 * Runs agents' multi-step plans and periodic watches, keeps their state in a journal and publishes
 * changes as numbered events. handle() takes a command; dispatch() loads the journal, checks
 * fields and grant, and calls the matching method. Changes are made on a copy and passed to
 * checkpoint(), which stages them, adopts them in jobs_ and control_ and wakes parked event reads.
 * schedule() and runDueWatches() pick runnable work, whose coroutines wait for the disk, call the
 * executor and report to finish() or finishWatch(), which schedule again. They hold self_ weakly,
 * so the runtime may go first. A failed checkpoint sets storageFailure_, which stops scheduling.
 */
#include "app/agent-access/capabilities/OrvanCapabilityRuntime.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>
#include <coroutine>
#include <cstdlib>

#include "app/assistant/chat/AIAgentDiagnosticStore.h"
#include "app/commands/control/AIControlArguments.h"
#include "app/agent-access/capabilities/OrvanCapabilityJSON.h"
#include "app/agent-access/capabilities/OrvanCapabilityPlans.h"

namespace Orvanta {

namespace {

using State = OrvanCapabilityState;

std::unexpected<OrvanCapabilityError> unknownJob() {
  return capabilityFailure("unknown_job", "Use runtime list for a retained job ID.");
}

std::unexpected<OrvanCapabilityError> outsideGrant() {
  return capabilityFailure("permission_denied", "This capability is outside the agent's grant.");
}

// Step IDs are looked up within one job, so two jobs may both have a step "fetch". Putting the job
// ID in front keeps their entries in running_ apart.
std::string runningKey(const UUID& job, const std::string& step) { return job.uuidString() + ":" + step; }

// Serves three places: it becomes storageFailure_, it is the outcome of a step or watch run whose
// flush failed before the executor was called, and it replaces a successful reply whose change
// could not be stored.
OrvanCapabilityFailure checkpointFailure() {
  return {"storage_failure",
          "Job checkpoint failed. Scheduling stopped; completion is unverified. Reopen the app after repairing storage "
          "and inspect interrupted work."};
}

// Numbers the event from the control state it is given, not from control_, so an event built for a
// checkpoint that fails takes no number. The sequence keeps counting when old events are trimmed,
// which is how eventPage() can tell that a reader has missed some.
void appendEvent(OrvanCapabilityJournal::Control& control, std::string owner, std::string kind, const UUID& id,
                 std::string state) {
  control.sequence += 1;
  control.events.push_back(
      {control.sequence, KestrelwoodCore::dateNow(), std::move(owner), std::move(kind), id, std::move(state)});
  if (control.events.size() > OrvanCapabilityRuntime::eventLimit) {
    // Drops from the front, so the newest eventLimit events stay and their numbers remain
    // contiguous. One event over the limit erases just the oldest.
    control.events.erase(control.events.begin(),
                         control.events.end() - static_cast<std::ptrdiff_t>(OrvanCapabilityRuntime::eventLimit));
  }
}

// The executor's error as the step's recorded failure.
OrvanCapabilityFailure recordedFailure(const OrvanCapabilityError& error, bool writes) {
  // A cancelled read changed nothing and is recorded as "cancelled". A cancelled write may have
  // taken effect, so it gets "outcome_unknown", which finish() stores as failed rather than
  // cancelled.
  if (std::holds_alternative<OrvanCancellation>(error)) {
    if (writes)
      return {"outcome_unknown", "Cancellation occurred during a write; inspect the destination before any retry."};
    return {"cancelled", "Read cancelled."};
  }
  if (const auto* failure = failureOf(error)) return *failure;
  // An error without a structured failure may carry arbitrary text, so its description is redacted
  // before it is stored in the journal and shown in a job's status.
  return {"operation_failed", capabilityErrorMessage(AIAgentDiagnosticStore::redact(qtext(describe(error))))};
}

// Elements of an initializer_list are const, so members are copied into the result even when the
// caller moved them into the list. A repeated key keeps its last value.
AIJSONValue object(std::initializer_list<std::pair<const char*, AIJSONValue>> members) {
  AIJSONValue value = AIJSONValue::object();
  for (const auto& [key, member] : members) value[key] = member;
  return value;
}

}  // namespace

// The cursor is what the reader passes as `after` next time. The epoch is random for each runtime
// instance, so a changed epoch tells the reader that it is talking to a new instance.
AIJSONValue encodeJSON(const OrvanCapabilityEventPage& page) {
  AIJSONValue json = AIJSONValue::object();
  json["epoch"] = page.epoch.uuidString();
  json["cursor"] = page.cursor;
  json["resyncRequired"] = page.resyncRequired;
  AIJSONValue events = AIJSONValue::array();
  for (const auto& event : page.events) events.push_back(encodeJSON(event));
  json["events"] = std::move(events);
  return json;
}

// One parked read: resumed exactly once, by whichever of wake, time-out,
// cancellation or stop comes first; the others find it gone.
struct OrvanCapabilityRuntime::Waiter {
  // The reader's original cursor. It does not move while the read is parked, so the final page
  // covers everything since the request, not just the event that woke it.
  std::int64_t after = 0;
  // Without an owner the read sees events of all owners.
  std::optional<std::string> owner;
  // Doubles as the "already finished" mark: finish() returns at once when it is set.
  std::optional<OrvanCapabilityPageResult> result;
  // Empty until the reader's frame has suspended, and emptied again when it is resumed, so the
  // handle cannot be resumed twice.
  std::coroutine_handle<> waiting;
  QObject* context = nullptr;
  // Kept in the waiter so that the registration with the stop token lasts as long as the parked
  // read.
  std::unique_ptr<std::stop_callback<std::function<void()>>> onStop;

  // Queued resumption keeps the waking path (a checkpoint) free of the
  // reader's continuation; `queued` false resumes at once.
  void finish(OrvanCapabilityPageResult outcome, bool queued = true) {
    if (result) return;
    result = std::move(outcome);
    // No handle means that the reader has not suspended yet. The stored result is enough then,
    // because await_ready() sees it and the reader carries on without parking.
    if (!waiting) return;
    auto handle = std::exchange(waiting, {});
    if (queued) {
      QMetaObject::invokeMethod(
          context, [handle] { handle.resume(); }, Qt::QueuedConnection);
    } else {
      handle.resume();
    }
  }
};

namespace {

// Points into the waiter's own fields, so it works only while `keep` holds the waiter. endWait()
// drops the map's reference before the reader resumes, and this one keeps the result alive until
// it is read.
struct WaitAwaiter {
  std::shared_ptr<void> keep;  // the waiter, kept alive by the parked frame
  std::optional<OrvanCapabilityPageResult>* result;
  std::coroutine_handle<>* waiting;
  bool await_ready() const noexcept { return result->has_value(); }
  void await_suspend(std::coroutine_handle<> handle) const noexcept { *waiting = handle; }
  // Moves the result out, so it can be awaited once. The optional is filled by then, since
  // finish() stores the result before it resumes the handle.
  OrvanCapabilityPageResult await_resume() const { return std::move(**result); }
};

}  // namespace

// Only the exact value "1" disables the runtime. An unset variable, "0" or "true" leaves it
// enabled.
bool isCapabilityRuntimeEnabled() {
  const char* value = std::getenv("ORVANTA_CAPABILITY_RUNTIME_DISABLED");
  return !(value && std::string_view(value) == "1");
}

// self_ holds a shared pointer to this object's address and acts as a sign of life: coroutines and
// timers keep a weak pointer to it, and find it expired once the destructor has reset it. context_
// does the same for Qt, which drops timers and queued calls bound to a destroyed QObject.
OrvanCapabilityRuntime::OrvanCapabilityRuntime(std::filesystem::path directory, Executor executor)
    : context_(std::make_unique<QObject>()),
      journal_(std::move(directory)),
      executor_(std::move(executor)),
      epoch_(UUID::random()),
      self_(std::make_shared<OrvanCapabilityRuntime*>(this)) {}

OrvanCapabilityRuntime::~OrvanCapabilityRuntime() {
  // Work in flight is left as the journal says, running: the next load
  // reports it interrupted. Its tasks find the runtime gone and record nothing.
  self_.reset();
  for (auto& [key, work] : running_) work.task->request_stop();
  for (auto& [key, work] : watchWork_) work.task->request_stop();
  // Parked reads end now, while their frames can still run to the end.
  auto parked = std::exchange(waiters_, {});
  for (auto& [key, waiter] : parked) waiter->finish(capabilityFailure("stopped", "Runtime stopped."), false);
}

// An absent set means no restriction, which differs from an empty set: that one permits nothing.
bool OrvanCapabilityRuntime::permits(const CapabilitySet& capabilities, const std::string& capability) {
  return !capabilities || capabilities->contains(capability);
}

// Reads the journal once and adopts its jobs and control state. It can be called before every
// command: a loaded runtime returns at once, a call during a running load waits for that one, and
// a failed read is tried again by the next call. A storage failure is final here, because it is
// checked before anything else.
QCoro::Task<OrvanCapabilityResult<void>> OrvanCapabilityRuntime::load() {
  if (storageFailure_) co_return std::unexpected<OrvanCapabilityError>(*storageFailure_);
  if (loaded_) co_return OrvanCapabilityResult<void>{};
  const std::weak_ptr<OrvanCapabilityRuntime*> weak = self_;
  if (loading_) {
    // The writer is serial: past the running load, which has been adopted
    // (or has failed, and this call tries again) by the time this resumes.
    // No hold on the runtime across the second wait: it may go meanwhile,
    // and the second load's own check must then find it gone.
    auto flushing = journal_.flush();
    co_await flushing;
    if (weak.expired()) co_return capabilityFailure("stopped", "Runtime stopped.");
    auto again = load();
    co_return co_await again;
  }
  loading_ = true;
  // Work found unfinished comes back suspended; a step that was running is
  // interrupted, never run again by itself.
  auto reading = journal_.load([](std::vector<OrvanCapabilityJob>& jobs) {
    // Works only on the jobs passed in and captures nothing, since the journal is read off this
    // thread. The returned flag says whether a job was altered. Finished jobs pass through
    // untouched.
    bool suspendedAny = false;
    for (auto& job : jobs) {
      const State state = jobState(job);
      if (state != State::pending && state != State::running && state != State::interrupted) continue;
      // A suspended job is skipped by schedule() until resume() clears the flag, so a restart
      // starts no step without being asked. Its pending steps stay pending.
      job.suspended = true;
      suspendedAny = true;
      for (auto& record : job.steps) {
        if (record.state != State::running) continue;
        record.state = State::interrupted;
        record.error = OrvanCapabilityFailure{
            "interrupted", "Execution ended without a durable completion record. No automatic retry occurred."};
      }
    }
    return suspendedAny;
  });
  auto loaded = co_await reading;
  // The runtime may have been destroyed during the read. No member may be touched before this lock
  // succeeds.
  const auto self = weak.lock();
  if (!self) co_return capabilityFailure("stopped", "Runtime stopped.");
  loading_ = false;
  if (!loaded) {
    // Kept so that requireLoaded() can give the real reason to the command that needs the jobs,
    // since dispatch() does not look at the result of load().
    loadFailure_ = loaded.error();
    co_return std::unexpected(loaded.error());
  }
  loadFailure_.reset();
  jobs_ = std::move(loaded->jobs);
  control_ = std::move(loaded->control);
  loaded_ = true;
  // Arming the timer is enough here: unfinished jobs have just been suspended, so only watches can
  // have work to do. A watch that came due while the app was closed gets a delay of zero.
  scheduleWatchTimer();
  co_return OrvanCapabilityResult<void>{};
}

// The synchronous guard for methods that cannot wait for load(). A checkpoint failure takes
// precedence over a load failure, and a runtime that was never loaded answers with the journal's
// general storage failure.
OrvanCapabilityResult<void> OrvanCapabilityRuntime::requireLoaded() const {
  if (storageFailure_) return std::unexpected<OrvanCapabilityError>(*storageFailure_);
  if (!loaded_) {
    if (loadFailure_) return std::unexpected(*loadFailure_);
    return std::unexpected<OrvanCapabilityError>(OrvanCapabilityJournal::storageFailure());
  }
  return {};
}

// The single way to change jobs_ and control_. It compares the proposed jobs with the current
// ones, appends the resulting events to the control state, stages both together and only then
// adopts them. Success means queued, not yet on disk: whoever depends on the disk must await
// checkpointsStored() as well.
OrvanCapabilityResult<void> OrvanCapabilityRuntime::checkpoint(std::vector<OrvanCapabilityJob> jobs,
                                                               std::optional<OrvanCapabilityJournal::Control> control) {
  if (storageFailure_) return std::unexpected<OrvanCapabilityError>(*storageFailure_);
  // A caller that changes watches passes its own control state, which already holds its events.
  // Job events are numbered after those.
  OrvanCapabilityJournal::Control next = control ? std::move(*control) : control_;
  for (const auto& job : jobs) {
    const auto retained = std::find_if(jobs_.begin(), jobs_.end(), [&](const auto& old) { return old.id == job.id; });
    // Whole jobs are compared, so a new job or any changed step gives one event and an untouched
    // job gives none. With three jobs and one step going from pending to running, a single
    // "job_changed" is added.
    if (retained == jobs_.end() || !(*retained == job)) {
      appendEvent(next, jobOwner(job), "job_changed", job.id, std::string(rawValue(jobState(job))));
    }
  }
  for (const auto& old : jobs_) {
    if (std::none_of(jobs.begin(), jobs.end(), [&](const auto& job) { return job.id == old.id; })) {
      appendEvent(next, jobOwner(old), "job_forgotten", old.id, "forgotten");
    }
  }
  // A write that is staged successfully can still fail later. The callback then stops the runtime,
  // unless it is gone or has already stopped.
  auto saved = journal_.stage(jobs, next, context_.get(), [weak = std::weak_ptr<OrvanCapabilityRuntime*>(self_)] {
    if (const auto self = weak.lock(); self && !(*self)->storageFailure_) (*self)->stopAfterCheckpointFailure();
  });
  if (!saved) {
    stopAfterCheckpointFailure();
    return saved;
  }
  // Replaces both containers, so references and iterators into jobs_ or control_ that a caller
  // took before the checkpoint are no longer valid afterwards.
  jobs_ = std::move(jobs);
  control_ = std::move(next);
  // Must come after control_ is adopted, because the waiting reads build their pages from it.
  resumeReadyWaiters();
  return {};
}

// Puts the runtime in a stopped state that load(), checkpoint() and schedule() all check. Work in
// flight is asked to stop, but its results are no longer recorded.
void OrvanCapabilityRuntime::stopAfterCheckpointFailure() {
  // Set before failWaiters(), which hands this failure to the parked reads; otherwise they would
  // be told that the runtime had stopped.
  storageFailure_ = checkpointFailure();
  ++watchTimerGeneration_;
  watchTimerArmed_ = false;
  for (auto& [key, work] : running_) work.task->request_stop();
  for (auto& [key, work] : watchWork_) work.task->request_stop();
  failWaiters();
}

// Builds the answer for a reader that has seen everything up to `after`. The cursor is the overall
// sequence even when an owner filter hides events, so a filtered reader moves past other owners'
// events instead of scanning them again.
OrvanCapabilityEventPage OrvanCapabilityRuntime::eventPage(std::int64_t after,
                                                           const std::optional<std::string>& owner) const {
  OrvanCapabilityEventPage page{epoch_, control_.sequence, false, {}};
  const std::int64_t first = control_.events.empty() ? 1 : control_.events.front().sequence;
  // With events 5 to 20 retained, after = 4 is complete (4 is not below 5 - 1), after = 3 has lost
  // event 4, and after = 21 lies ahead of the sequence. The last two ask for a resync. The check
  // ignores the owner, so a filtered reader may be asked to resync although the lost events were
  // not its own.
  page.resyncRequired = control_.sequence < after || after < first - 1;
  for (const auto& event : control_.events) {
    if (event.sequence > after && (!owner || event.owner == *owner)) page.events.push_back(event);
  }
  return page;
}

// The entry leaves the map before the reader is resumed, so a later wake, time-out or stop finds
// nothing and returns. The local shared pointer keeps the waiter alive after the erase.
void OrvanCapabilityRuntime::endWait(const UUID& key, OrvanCapabilityPageResult result) {
  const auto found = waiters_.find(key);
  if (found == waiters_.end()) return;
  const auto waiter = found->second;
  waiters_.erase(found);
  waiter->finish(std::move(result));
}

void OrvanCapabilityRuntime::resumeReadyWaiters() {
  // The keys are collected first because endWait() erases from waiters_, which must not happen
  // while the map is being iterated.
  std::vector<UUID> ready;
  for (const auto& [key, waiter] : waiters_) {
    const auto page = eventPage(waiter->after, waiter->owner);
    if (!page.events.empty() || page.resyncRequired) ready.push_back(key);
  }
  for (const auto& key : ready) {
    const auto& waiter = *waiters_.at(key);
    endWait(key, eventPage(waiter.after, waiter.owner));
  }
}

void OrvanCapabilityRuntime::failWaiters() {
  auto parked = std::exchange(waiters_, {});
  for (auto& [key, waiter] : parked) {
    waiter->finish(storageFailure_ ? OrvanCapabilityPageResult(std::unexpected<OrvanCapabilityError>(*storageFailure_))
                                   : OrvanCapabilityPageResult(capabilityFailure("stopped", "Runtime stopped.")));
  }
}

// Answers at once if there is something to report, otherwise parks the caller until an event for
// its owner, a resync, the time-out or a stop. A time-out is not an error: it gives a page,
// normally without events, and an up-to-date cursor.
QCoro::Task<OrvanCapabilityPageResult> OrvanCapabilityRuntime::events(std::int64_t after,
                                                                      std::optional<std::string> owner, double timeout,
                                                                      std::stop_token stop) {
  auto loading = load();
  if (auto loaded = co_await loading; !loaded) co_return std::unexpected(loaded.error());
  // Written as a negated range so that NaN is refused too, since each comparison with NaN is
  // false.
  if (after < 0 || !(timeout >= 0 && timeout <= 30)) {
    co_return capabilityFailure("invalid_wait", "Use a nonnegative cursor and a 0...30 second timeout.");
  }
  if (stop.stop_requested()) co_return std::unexpected<OrvanCapabilityError>(OrvanCancellation{});
  auto page = eventPage(after, owner);
  if (timeout == 0 || !page.events.empty() || page.resyncRequired) co_return page;
  // Checked only after the immediate answers, so a read that need not park succeeds even when all
  // waiting places are taken.
  if (waiters_.size() >= waiterLimit) {
    co_return capabilityFailure("wait_capacity", "At most eight event waits may be active.");
  }
  const UUID key = UUID::random();
  auto waiter = std::make_shared<Waiter>();
  waiter->after = after;
  waiter->owner = owner;
  waiter->context = QCoreApplication::instance();  // outlives the runtime: a queued resumption always arrives
  waiters_.emplace(key, waiter);
  const std::weak_ptr<OrvanCapabilityRuntime*> weak = self_;
  QObject* context = context_.get();
  // The stop may come from the socket's thread: hop to the main thread first.
  waiter->onStop = std::make_unique<std::stop_callback<std::function<void()>>>(stop, [weak, key, context] {
    // A stop_callback runs during its own construction if the stop was requested just before.
    // Queuing the call means that endWait() still cannot run until this coroutine has parked and
    // control is back in the event loop.
    QMetaObject::invokeMethod(
        context,
        [weak, key] {
          if (const auto self = weak.lock())
            (*self)->endWait(key, std::unexpected<OrvanCapabilityError>(OrvanCancellation{}));
        },
        Qt::QueuedConnection);
  });
  // The timer is not cancelled when the read ends earlier; it finds no entry under the key and
  // does nothing. A timeout of 2.5 becomes 2500 milliseconds.
  QTimer::singleShot(std::chrono::milliseconds(static_cast<std::int64_t>(timeout * 1000)), context, [weak, key] {
    const auto self = weak.lock();
    if (!self) return;
    const auto found = (*self)->waiters_.find(key);
    if (found == (*self)->waiters_.end()) return;
    const auto& parked = *found->second;
    (*self)->endWait(key, (*self)->eventPage(parked.after, parked.owner));
  });
  const WaitAwaiter awaiter{waiter, &waiter->result, &waiter->waiting};
  OrvanCapabilityPageResult result = co_await awaiter;
  co_return result;
}

// Repeatable: the same owner, request ID and steps return the job already held, so a client that
// lost the reply can send the request again. The same request ID with other steps is a conflict.
// Different owners can use the same request ID independently.
OrvanCapabilityResult<OrvanCapabilityJob> OrvanCapabilityRuntime::submit(const OrvanCapabilityPlan& plan,
                                                                         const std::string& owner) {
  if (auto loaded = requireLoaded(); !loaded) return std::unexpected(loaded.error());
  if (auto valid = validate(plan); !valid) return std::unexpected(valid.error());
  if (!isValidCapabilityIdentifier(owner)) return capabilityFailure("invalid_owner", "Invalid principal.");
  // Comes before the capacity check, so a repeated request still finds its job when the store is
  // full.
  for (const auto& retained : jobs_) {
    if (retained.plan.requestID != plan.requestID || jobOwner(retained) != owner) continue;
    if (retained.plan.steps == plan.steps) return retained;
    return capabilityFailure("request_conflict", "This request_id already names a different plan.");
  }
  auto next = jobs_;
  if (next.size() >= jobLimit && ownerGrantCheck_) {
    // Oldest first: finished jobs whose owner's grant is gone.
    for (auto at = next.begin(); at != next.end() && next.size() >= jobLimit;) {
      // A job makes room only if it is finished, belongs to neither the local owner nor the
      // submitter, and its owner's grant is gone. The loop stops as soon as one place is free, so
      // no more history is lost than needed.
      const std::string held = jobOwner(*at);
      const bool orphaned = held != localCapabilityOwner && held != owner && isTerminal(jobState(*at)) &&
                            !ownerGrantCheck_(held);
      at = orphaned ? next.erase(at) : at + 1;
    }
  }
  if (next.size() >= jobLimit) {
    return capabilityFailure("capacity",
                             "Eight jobs are retained. Explicitly forget a finished job before submitting another.");
  }
  const auto made = makeCapabilityJob(plan, owner, KestrelwoodCore::dateNow());
  next.push_back(made);
  if (auto saved = checkpoint(std::move(next)); !saved) return std::unexpected(saved.error());
  schedule();
  // schedule() reports nothing itself, so a checkpoint that failed inside it is picked up here.
  if (storageFailure_) return std::unexpected<OrvanCapabilityError>(*storageFailure_);
  // Read again instead of returning `made`, because schedule() may already have moved steps to
  // running or failed.
  return job(made.id);
}

OrvanCapabilityResult<OrvanCapabilityJob> OrvanCapabilityRuntime::job(const UUID& id) {
  if (auto loaded = requireLoaded(); !loaded) return std::unexpected(loaded.error());
  for (const auto& retained : jobs_) {
    if (retained.id == id) return retained;
  }
  return unknownJob();
}

// Cancels what has not started and asks the rest to stop. A running step keeps its state until its
// task reports, so the returned job may still be active. A finished job is returned unchanged.
OrvanCapabilityResult<OrvanCapabilityJob> OrvanCapabilityRuntime::cancel(const UUID& id) {
  auto found = job(id);
  if (!found) return found;
  if (isTerminal(jobState(*found))) return found;
  auto next = jobs_;
  for (auto& retained : next) {
    if (retained.id != id) continue;
    retained.cancelRequested = true;
    for (auto& record : retained.steps) {
      if (record.state == State::pending) record.state = State::cancelled;
    }
  }
  if (auto saved = checkpoint(std::move(next)); !saved) return std::unexpected(saved.error());
  // Stops are requested only after the cancellation is recorded, so a failed checkpoint leaves
  // this loop unreached. `found` is the earlier copy, but the step IDs in it are the same.
  for (const auto& record : found->steps) {
    if (const auto work = running_.find(runningKey(id, record.id)); work != running_.end()) {
      work->second.task->request_stop();
    }
  }
  schedule();
  return job(id);
}

// Puts a job that load() suspended back into scheduling. Interrupted reads become pending and run
// again; steps that succeeded keep their outputs, so they are not repeated.
OrvanCapabilityResult<OrvanCapabilityJob> OrvanCapabilityRuntime::resume(const UUID& id) {
  auto found = job(id);
  if (!found) return found;
  if (!found->suspended || found->cancelRequested) {
    return capabilityFailure("not_resumable", "Only an interrupted, uncancelled job can resume.");
  }
  // All edits go to a copy, so the job resumes as a whole or not at all. If the first interrupted
  // step is a read and the second a write, the refusal for the write also leaves the read
  // interrupted.
  auto resumed = *found;
  for (std::size_t index = 0; index < resumed.steps.size(); ++index) {
    auto& record = resumed.steps[index];
    if (record.state != State::interrupted) continue;
    // Relies on job.steps and plan.steps having the same order and length; schedule() depends on
    // the same pairing.
    const auto definition = OrvanCapabilities::definition(resumed.plan.steps[index].capability);
    if (!definition) return std::unexpected(definition.error());
    if ((*definition)->writes) {
      return capabilityFailure("outcome_unknown",
                               "An interrupted write may have completed. Inspect its destination; this job cannot "
                               "replay it. Submit any necessary repair explicitly with a new request_id.");
    }
    record.state = State::pending;
    record.error.reset();
  }
  resumed.suspended = false;
  auto next = jobs_;
  for (auto& retained : next) {
    if (retained.id == id) retained = resumed;
  }
  if (auto saved = checkpoint(std::move(next)); !saved) return std::unexpected(saved.error());
  schedule();
  return job(id);
}

OrvanCapabilityResult<void> OrvanCapabilityRuntime::forget(const UUID& id) {
  auto found = job(id);
  if (!found) return std::unexpected(found.error());
  // An interrupted job is not terminal, but once it is suspended and also cancelled it can be
  // dropped. Without the second condition such a job could keep its place for good if its
  // interrupted write forbids resume().
  if (!isTerminal(jobState(*found)) && !(found->suspended && found->cancelRequested)) {
    return capabilityFailure("job_active",
                             "Cancel an interrupted job, or wait for active work to finish, before forgetting it.");
  }
  auto next = jobs_;
  std::erase_if(next, [&](const auto& retained) { return retained.id == id; });
  return checkpoint(std::move(next));
}

// Reads of one resource may overlap, while a write shares it with nothing. Two reads of the same
// resource pass; a read beside a running write, or the reverse, does not. Steps and watches are
// checked against each other.
bool OrvanCapabilityRuntime::conflicts(const OrvanCapabilityDefinition& definition) const {
  const auto clashes = [&](const auto& works) {
    return std::any_of(works.begin(), works.end(), [&](const auto& entry) {
      return entry.second.resource == definition.resource && (entry.second.writes || definition.writes);
    });
  };
  return clashes(running_) || clashes(watchWork_);
}

// Work found in a pass starts when the pass is over, so an executor that
// answers at once never runs inside the pass that started it.
struct OrvanCapabilityRuntime::LaunchAtExit {
  OrvanCapabilityRuntime& runtime;
  ~LaunchAtExit() {
    // The list is taken out first because a launch may lead to another pass that adds launches of
    // its own, and a vector must not grow while it is iterated.
    auto launches = std::exchange(runtime.launches_, {});
    for (auto& launch : launches) launch();
  }
};

// Makes one pass over all jobs: it blocks steps with a failed prerequisite, then starts each
// pending step whose prerequisites succeeded, whose resource is free and which fits the work
// budget. It is called after each change that could release work, and calling it with nothing to
// do is harmless. Leaving by any normal route also arms the watch timer.
void OrvanCapabilityRuntime::schedule() {
  const LaunchAtExit launching{*this};
  if (storageFailure_) return;
  // Blocking: a failure blocks everything downstream of it in one pass.
  auto next = jobs_;
  // States are changed in place, so later steps see them at once. If A failed, B needs A and C
  // needs B, then B becomes blocked and C, further down the list, is blocked by B in the same
  // loop.
  for (auto& retained : next) {
    if (retained.suspended || retained.cancelRequested) continue;
    for (std::size_t index = 0; index < retained.steps.size(); ++index) {
      auto& record = retained.steps[index];
      if (record.state != State::pending) continue;
      const auto prerequisites = dependencies(retained.plan.steps[index]);
      const bool blocked = std::any_of(retained.steps.begin(), retained.steps.end(), [&](const auto& other) {
        return prerequisites.contains(other.id) &&
               (other.state == State::failed || other.state == State::blocked || other.state == State::cancelled);
      });
      if (blocked) {
        record.state = State::blocked;
        record.error = OrvanCapabilityFailure{"dependency_failed", "A prerequisite did not succeed."};
      }
    }
  }
  if (next != jobs_) {
    if (!checkpoint(std::move(next))) return;
  }
  if (jobs_.empty()) return scheduleWatchTimer();
  // Indices are used because each checkpoint in the loop replaces jobs_. They stay valid since a
  // pass changes jobs but does not add or remove any.
  for (std::size_t jobIndex = 0; jobIndex < jobs_.size(); ++jobIndex) {
    if (jobs_[jobIndex].suspended || jobs_[jobIndex].cancelRequested) continue;
    for (std::size_t index = 0; index < jobs_[jobIndex].steps.size(); ++index) {
      const OrvanCapabilityJob& current = jobs_[jobIndex];
      if (current.steps[index].state != State::pending) continue;
      // A full budget still re-arms: the timer goes until work ends.
      if (workInFlight() >= workLimit) return scheduleWatchTimer();
      const auto& step = current.plan.steps[index];
      const auto prerequisites = dependencies(step);
      const bool ready = std::all_of(prerequisites.begin(), prerequisites.end(), [&](const std::string& id) {
        return std::any_of(current.steps.begin(), current.steps.end(),
                           [&](const auto& other) { return other.id == id && other.state == State::succeeded; });
      });
      if (!ready) continue;
      const auto definition = OrvanCapabilities::definition(step.capability);
      if (!definition) return stopAfterCheckpointFailure();
      // The step stays pending and is looked at again when finish() or finishWatch() calls
      // schedule() after the competing work ends.
      if (conflicts(**definition)) continue;
      // References resolve against the earlier steps' stored outputs.
      AIJSONValue inputs = AIJSONValue::object();
      bool resolved = true;
      for (const auto& [key, value] : step.inputs.items()) {
        if (!isCapabilityReference(value)) {
          inputs[key] = value;
          continue;
        }
        const auto source = std::find_if(current.steps.begin(), current.steps.end(), [&](const auto& other) {
          return other.id == value["step"].get<std::string>();
        });
        std::optional<AIJSONValue> selected;
        // A reference such as {"step": "a", "field": "x"} is replaced by the value found at x in
        // the output of step a. A missing step, output or path leaves `selected` empty and fails
        // the step as invalid_input.
        if (source != current.steps.end() && source->output) {
          selected = valueAtPath(value["field"].get<std::string>(), *source->output);
        }
        if (!selected) {
          resolved = false;
          break;
        }
        inputs[key] = std::move(*selected);
      }
      // Submission could only check the references, not the values behind them, so the inputs are
      // validated again once the real values are in place.
      if (!resolved || !OrvanCapabilities::validateInputs(**definition, inputs)) {
        auto failed = jobs_;
        failed[jobIndex].steps[index].state = State::failed;
        failed[jobIndex].steps[index].error =
            OrvanCapabilityFailure{"invalid_input", "Resolved dependency inputs do not match the operation schema."};
        if (!checkpoint(std::move(failed))) return;
        // Starts a fresh pass, so that steps depending on the failed one are blocked straight
        // away. Launches gathered so far run when that inner pass ends; this pass only returns
        // afterwards and finds the list empty.
        return schedule();
      }
      auto started = jobs_;
      started[jobIndex].steps[index].state = State::running;
      if (!checkpoint(std::move(started))) return;
      // The job and step are fetched again from jobs_, since the checkpoint just made ended the
      // life of `current` and `step`. The inputs were built as separate values and are still good.
      startStep(jobs_[jobIndex], jobs_[jobIndex].plan.steps[index], **definition, std::move(inputs));
    }
  }
  scheduleWatchTimer();
}

// Waits for staged writes to reach the disk. False means that the flush failed or that the runtime
// was already gone. True does not mean that the runtime still exists, so callers must lock their
// weak pointer again before touching it.
QCoro::Task<bool> OrvanCapabilityRuntime::checkpointsStored(std::weak_ptr<OrvanCapabilityRuntime*> weak) {
  std::optional<QCoro::Task<OrvanCapabilityResult<void>>> flushing;
  // No hold on the runtime across the wait, so that it can go meanwhile; the
  // flush keeps none on the journal once its wait is queued.
  if (const auto self = weak.lock()) flushing.emplace((*self)->journal_.flush());
  if (!flushing) co_return false;
  const auto flushed = co_await std::move(*flushing);
  co_return flushed.has_value();
}

void OrvanCapabilityRuntime::startStep(const OrvanCapabilityJob& job, const OrvanCapabilityStep& step,
                                       const OrvanCapabilityDefinition& definition, AIJSONValue inputs) {
  auto source = std::make_shared<std::stop_source>();
  // Registered now rather than at launch, so that conflicts() already sees this step while the
  // rest of the pass picks work. Two writes to one resource could otherwise start together.
  running_[runningKey(job.id, step.id)] = {definition.resource, definition.writes, source};
  OrvanCapabilityInvocation invocation{job.id, step.id, step.capability, std::move(inputs), jobOwner(job)};
  const bool writes = definition.writes;
  // The task keeps only a weak hold on the runtime and checks it after the wait.
  launches_.push_back([weak = std::weak_ptr<OrvanCapabilityRuntime*>(self_), executor = executor_,
                       invocation = std::move(invocation), source, writes]() mutable {
    // A lambda without captures that takes everything as parameters: a coroutine copies its
    // parameters into its frame, while captures stay in the lambda object, which is gone by the
    // time the coroutine resumes.
    [](std::weak_ptr<OrvanCapabilityRuntime*> weak, Executor executor, OrvanCapabilityInvocation invocation,
       std::shared_ptr<std::stop_source> source, bool writes) -> QCoro::Task<void> {
      StepResult outcome = OrvanCapabilityFailure{};
      // The step runs only once its "running" record is on disk, so a crash
      // before it cannot leave a step that ran looking never started.
      const bool stored = co_await checkpointsStored(weak);
      if (!stored) {
        outcome = checkpointFailure();
      } else if (source->stop_requested()) {
        outcome = recordedFailure(OrvanCancellation{}, writes);
      } else {
        auto performing = executor(invocation, source->get_token());
        OrvanCapabilityReply reply = co_await performing;
        if (!reply) {
          // An executor's error and a reply that does not fit the capability's result schema both
          // end as a recorded failure, so only validated output can feed later steps.
          outcome = recordedFailure(reply.error(), writes);
        } else if (auto valid = OrvanCapabilities::validateResult(reply->json, invocation.capability); !valid) {
          outcome = recordedFailure(valid.error(), writes);
        } else {
          outcome = std::move(reply->json);
        }
      }
      const auto self = weak.lock();
      if (!self) co_return;
      (*self)->finish(invocation.jobID, invocation.stepID, std::move(outcome));
    }(weak, executor, std::move(invocation), source, writes);
  });
}

// Records a step's outcome and schedules again, which starts its dependents and any work that
// waited for its resource. A step that succeeded despite a cancel request is still recorded as
// succeeded.
void OrvanCapabilityRuntime::finish(const UUID& jobID, const std::string& stepID, StepResult result) {
  // Done before any early return, so the budget and the resource are released even if the outcome
  // cannot be stored.
  running_.erase(runningKey(jobID, stepID));
  if (storageFailure_) return;
  auto next = jobs_;
  const auto job = std::find_if(next.begin(), next.end(), [&](const auto& retained) { return retained.id == jobID; });
  if (job == next.end()) return;
  const auto record =
      std::find_if(job->steps.begin(), job->steps.end(), [&](const auto& step) { return step.id == stepID; });
  if (record == job->steps.end()) return;
  if (auto* failure = std::get_if<OrvanCapabilityFailure>(&result)) {
    // Only the code "cancelled" gives the cancelled state. All other failures, including
    // "outcome_unknown" for a stopped write, count as failed. Either way the dependents are
    // blocked.
    record->state = failure->code == "cancelled" ? State::cancelled : State::failed;
    record->error = std::move(*failure);
  } else {
    record->state = State::succeeded;
    record->output = std::move(std::get<AIJSONValue>(result));
  }
  if (checkpoint(std::move(next))) schedule();
}

// The check in front of each command that names a job. Ownership alone is not enough: each step's
// capability must still be in the caller's present grant, even to read the status.
OrvanCapabilityResult<OrvanCapabilityJob> OrvanCapabilityRuntime::authorizedJob(const UUID& id,
                                                                                const std::string& owner,
                                                                                const CapabilitySet& capabilities) {
  auto found = job(id);
  if (!found) return found;
  // Another owner's job gives the same answer as a job that does not exist, so a caller cannot
  // find out which IDs are in use.
  if (owner != localCapabilityOwner && jobOwner(*found) != owner) return unknownJob();
  for (const auto& step : found->plan.steps) {
    if (!permits(capabilities, step.capability)) return outsideGrant();
  }
  return found;
}

// Ends all that an owner has going: unfinished jobs are cancelled and watches removed. It returns
// after the flush, so success means that the revocation is on disk. The first error ends it, with
// the earlier changes kept.
QCoro::Task<OrvanCapabilityResult<void>> OrvanCapabilityRuntime::revokeWork(std::string owner) {
  auto loading = load();
  if (auto loaded = co_await loading; !loaded) co_return loaded;
  // IDs are collected before acting, since cancel() and removeWatch() replace the containers being
  // walked.
  std::vector<UUID> active;
  for (const auto& retained : jobs_) {
    if (jobOwner(retained) == owner && !isTerminal(jobState(retained))) active.push_back(retained.id);
  }
  for (const auto& id : active) {
    if (auto cancelled = cancel(id); !cancelled) co_return std::unexpected(cancelled.error());
  }
  std::vector<UUID> subscriptions;
  for (const auto& watch : control_.watches) {
    if (watch.owner == owner) subscriptions.push_back(watch.id);
  }
  for (const auto& id : subscriptions) {
    if (auto removed = removeWatch(id); !removed) co_return removed;
  }
  auto flushing = journal_.flush();
  co_return co_await flushing;
}

namespace {

std::unexpected<OrvanCapabilityError> invalidWatch() {
  return capabilityFailure("invalid_watch",
                           "At most four subscriptions; only discoverable watchable operations; interval 60...86400 "
                           "seconds, duration 60...604800 seconds.");
}

std::unexpected<OrvanCapabilityError> unknownWatch() {
  return capabilityFailure("unknown_watch", "Unknown subscription.");
}

Date later(Date date, double seconds) { return date + KestrelwoodCore::TimeInterval(seconds); }

}  // namespace

// Passes the current jobs unchanged, so checkpoint() adds no job events. The caller must already
// have appended the events for its watch change.
OrvanCapabilityResult<void> OrvanCapabilityRuntime::saveControl(OrvanCapabilityJournal::Control control) {
  return checkpoint(jobs_, std::move(control));
}

OrvanCapabilityResult<std::vector<OrvanCapabilityWatch>> OrvanCapabilityRuntime::watches(
    const std::optional<std::string>& owner) {
  if (auto loaded = requireLoaded(); !loaded) return std::unexpected(loaded.error());
  std::vector<OrvanCapabilityWatch> visible;
  for (const auto& watch : control_.watches) {
    if (!owner || watch.owner == *owner) visible.push_back(watch);
  }
  return visible;
}

// Validates and stores a periodic run of a read-style capability, then arms the timer. Nothing
// runs right away: with interval 600 and duration 3600, the first run is due 600 seconds from now
// and the watch expires after 3600.
OrvanCapabilityResult<OrvanCapabilityWatch> OrvanCapabilityRuntime::addWatch(const std::string& capability,
                                                                             const AIJSONValue& inputs,
                                                                             const std::string& owner, double interval,
                                                                             double duration) {
  if (auto loaded = requireLoaded(); !loaded) return std::unexpected(loaded.error());
  const auto definition = OrvanCapabilities::definition(capability);
  if (!definition) return std::unexpected(definition.error());
  if (auto valid = OrvanCapabilities::validateInputs(**definition, inputs); !valid)
    return std::unexpected(valid.error());
  if (!(*definition)->isWatchable() || !isValidCapabilityIdentifier(owner)) return invalidWatch();
  // As in events(), the negated ranges refuse NaN as well as values out of range.
  if (!(interval >= 60 && interval <= 86400) || !(duration >= 60 && duration <= 604800)) return invalidWatch();
  if (control_.watches.size() >= watchLimit) return invalidWatch();
  // The inputs are stored in the journal with the watch, so they are held to the size limit of a
  // plan. Inputs whose size cannot be determined are refused too.
  const auto size = capabilityJSONSize(inputs);
  if (!size || *size > planByteLimit) return invalidWatch();
  const Date now = now_();
  OrvanCapabilityWatch watch{UUID::random(),       owner, capability,   inputs,       interval, later(now, duration),
                             later(now, interval), false, std::nullopt, std::nullopt, 0};
  auto next = control_;
  next.watches.push_back(watch);
  appendEvent(next, owner, "watch_created", watch.id, "scheduled");
  if (auto saved = saveControl(std::move(next)); !saved) return std::unexpected(saved.error());
  scheduleWatchTimer();
  return watch;
}

OrvanCapabilityResult<void> OrvanCapabilityRuntime::removeWatch(const UUID& id) {
  if (auto loaded = requireLoaded(); !loaded) return loaded;
  const auto found =
      std::find_if(control_.watches.begin(), control_.watches.end(), [&](const auto& watch) { return watch.id == id; });
  if (found == control_.watches.end()) return unknownWatch();
  const std::string owner = found->owner;
  auto next = control_;
  std::erase_if(next.watches, [&](const auto& watch) { return watch.id == id; });
  appendEvent(next, owner, "watch_removed", id, "removed");
  if (auto saved = saveControl(std::move(next)); !saved) return saved;
  // Stopped after the removal is recorded. If the run still delivers a result, finishWatch() finds
  // no such watch and drops it.
  if (const auto work = watchWork_.find(id); work != watchWork_.end()) work->second.task->request_stop();
  scheduleWatchTimer();
  return {};
}

// Pauses or resumes a watch. Pausing also stops a run in flight, whose result finishWatch() then
// ignores.
OrvanCapabilityResult<void> OrvanCapabilityRuntime::setWatch(const UUID& id, bool paused) {
  if (auto loaded = requireLoaded(); !loaded) return loaded;
  auto next = control_;
  const auto found =
      std::find_if(next.watches.begin(), next.watches.end(), [&](const auto& watch) { return watch.id == id; });
  if (found == next.watches.end()) return unknownWatch();
  const Date now = now_();
  // runDueWatches() pauses expired watches, and this check keeps them from being resumed. Pausing
  // an expired watch is still allowed.
  if (!paused && found->expiresAt <= now) {
    return capabilityFailure("expired", "Create a new explicitly requested subscription after expiry.");
  }
  found->paused = paused;
  // Resuming starts afresh: the failure count and error go, and the next run is one full interval
  // from now, not at the old due time.
  if (!paused) {
    found->failures = 0;
    found->error.reset();
    found->nextDue = later(now, found->interval);
  }
  const std::string owner = found->owner;
  appendEvent(next, owner, "watch_changed", id, paused ? "paused" : "scheduled");
  if (auto saved = saveControl(std::move(next)); !saved) return saved;
  if (paused) {
    if (const auto work = watchWork_.find(id); work != watchWork_.end()) work->second.task->request_stop();
  }
  scheduleWatchTimer();
  return {};
}

// Arms one timer for the earliest moment at which a watch must run or expire. It is called after
// each change to watches or running work, and each call replaces the timer before it.
void OrvanCapabilityRuntime::scheduleWatchTimer() {
  // A single-shot timer cannot be withdrawn, so raising the generation makes the older ones do
  // nothing when they fire.
  ++watchTimerGeneration_;
  watchTimerArmed_ = false;
  if (storageFailure_ || workInFlight() >= workLimit) return;
  std::optional<Date> earliest;
  for (const auto& watch : control_.watches) {
    // Watches that are running or blocked by a conflict are left out. An overdue one would give a
    // delay of zero, and the timer would fire over and over until the other work ended. schedule()
    // arms the timer again at that point.
    if (watch.paused || watchWork_.contains(watch.id)) continue;
    const auto definition = OrvanCapabilities::definition(watch.capability);
    if (!definition || conflicts(**definition)) continue;
    const Date due = std::min(watch.expiresAt, watch.nextDue);
    if (!earliest || due < *earliest) earliest = due;
  }
  if (!earliest) return;
  // An overdue time gives a negative difference, raised to zero so that the timer fires at the
  // next chance.
  const double seconds = std::max(0.0, (*earliest - now_()).count());
  // The cap of eight days is 691,200,000 milliseconds, which fits a 32-bit timer interval. If it
  // fires early, runDueWatches() finds nothing due and arms it again.
  const auto delay = std::chrono::milliseconds(static_cast<std::int64_t>(std::min(seconds, 86400.0 * 8) * 1000));
  const std::weak_ptr<OrvanCapabilityRuntime*> weak = self_;
  const std::uint64_t generation = watchTimerGeneration_;
  watchTimerArmed_ = true;
  QTimer::singleShot(delay, context_.get(), [weak, generation] {
    const auto self = weak.lock();
    if (!self || (*self)->watchTimerGeneration_ != generation) return;
    (*self)->runDueWatches();
  });
}

// Expires watches whose time is up, then starts those that are due as far as the budget and
// conflicts allow. `now` is read once, so the whole pass judges by the same moment.
void OrvanCapabilityRuntime::runDueWatches() {
  const LaunchAtExit launching{*this};
  ++watchTimerGeneration_;
  watchTimerArmed_ = false;
  if (storageFailure_) return;
  const Date now = now_();
  auto next = control_;
  for (auto& watch : next.watches) {
    if (watch.paused || watch.expiresAt > now) continue;
    // Expired watches are paused, not removed, so their last output can still be listed. The pause
    // also keeps the expiry event from being sent again in the next pass.
    watch.paused = true;
    appendEvent(next, watch.owner, "watch_expired", watch.id, "expired");
  }
  if (!saveControl(std::move(next))) return;
  for (std::size_t index = 0; index < control_.watches.size(); ++index) {
    const OrvanCapabilityWatch& watch = control_.watches[index];
    if (watch.paused || watch.nextDue > now || watch.expiresAt <= now || watchWork_.contains(watch.id)) continue;
    if (workInFlight() >= workLimit) break;
    const auto definition = OrvanCapabilities::definition(watch.capability);
    if (!definition || conflicts(**definition)) continue;
    auto started = control_;
    // The due time moves on before the run begins and is stored with it, so a crash during the run
    // does not make the watch due again at once after a restart.
    started.watches[index].nextDue = later(now, watch.interval);
    if (!saveControl(std::move(started))) return;
    // Read from control_ again, because saving has replaced it and `watch` no longer refers to a
    // live element.
    startWatch(control_.watches[index], **definition);
  }
  scheduleWatchTimer();
}

// Works like startStep(), with the watch ID in the place of the job ID and the fixed step name
// "watch". The run has no record of its own as running; only watchWork_ knows of it.
void OrvanCapabilityRuntime::startWatch(const OrvanCapabilityWatch& watch,
                                        const OrvanCapabilityDefinition& definition) {
  auto source = std::make_shared<std::stop_source>();
  watchWork_[watch.id] = {definition.resource, definition.writes, source};
  OrvanCapabilityInvocation invocation{watch.id, "watch", watch.capability, watch.inputs, watch.owner};
  launches_.push_back([weak = std::weak_ptr<OrvanCapabilityRuntime*>(self_), executor = executor_,
                       invocation = std::move(invocation), source]() mutable {
    [](std::weak_ptr<OrvanCapabilityRuntime*> weak, Executor executor, OrvanCapabilityInvocation invocation,
       std::shared_ptr<std::stop_source> source) -> QCoro::Task<void> {
      const auto failed = [](const OrvanCapabilityError& error) -> StepResult {
        if (const auto* failure = failureOf(error)) return *failure;
        return OrvanCapabilityFailure{"watch_failed",
                                      capabilityErrorMessage(AIAgentDiagnosticStore::redact(qtext(describe(error))))};
      };
      StepResult outcome = OrvanCapabilityFailure{};
      const bool stored = co_await checkpointsStored(weak);
      if (!stored) {
        outcome = checkpointFailure();
      } else if (source->stop_requested()) {
        outcome = failed(OrvanCancellation{});
      } else {
        auto performing = executor(invocation, source->get_token());
        OrvanCapabilityReply reply = co_await performing;
        if (!reply) {
          outcome = failed(reply.error());
        } else if (auto valid = OrvanCapabilities::validateResult(reply->json, invocation.capability); !valid) {
          outcome = failed(valid.error());
        } else {
          outcome = std::move(reply->json);
        }
      }
      const auto self = weak.lock();
      if (!self) co_return;
      (*self)->finishWatch(invocation.jobID, std::move(outcome));
    }(weak, executor, std::move(invocation), source);
  });
}

// Stores the result of a run, sets the next due time and schedules again. If the watch was
// removed, paused or expired meanwhile the result is dropped, but schedule() still runs because a
// place and a resource have become free.
void OrvanCapabilityRuntime::finishWatch(const UUID& id, StepResult result) {
  watchWork_.erase(id);
  if (storageFailure_) return;
  auto next = control_;
  const auto found =
      std::find_if(next.watches.begin(), next.watches.end(), [&](const auto& watch) { return watch.id == id; });
  if (found != next.watches.end() && !found->paused) {
    if (auto* output = std::get_if<AIJSONValue>(&result)) {
      // An event is sent only for a first output, a changed output or a recovery from an error. A
      // watch that keeps returning the same value stays silent while its due time moves on.
      const bool news = !found->output || !equalJSONValues(*found->output, *output) || found->error.has_value();
      if (news) appendEvent(next, found->owner, "watch_changed", id, "updated");
      found->output = std::move(*output);
      found->error.reset();
      found->failures = 0;
    } else {
      found->error = std::get<OrvanCapabilityFailure>(std::move(result));
      found->failures = std::min<std::int64_t>(found->failures + 1, 3);
      // The third failure in a row pauses the watch. For "tracker.refresh.v1" the first one does,
      // so that capability is not repeated after an error until someone resumes it.
      found->paused = found->failures == 3 || found->capability == "tracker.refresh.v1";
      appendEvent(next, found->owner, "watch_failed", id, found->paused ? "paused" : "backoff");
    }
    // The wait doubles with each failure. With an interval of 60 seconds the next run comes 60
    // seconds after a success, 120 after one failure and 240 after two. The cap of 3 on the count
    // also bounds the shift.
    found->nextDue = later(now_(), found->interval * static_cast<double>(1 << found->failures));
    if (!saveControl(std::move(next))) return;
  }
  schedule();
}

// Runs a command and holds back its answer until the journal is flushed. If the flush fails, a
// success becomes a storage failure, while an error from the command itself is kept.
QCoro::Task<OrvanCapabilityReply> OrvanCapabilityRuntime::handle(std::string method, AIJSONValue params,
                                                                 std::string owner, CapabilitySet capabilities,
                                                                 std::stop_token stop) {
  const std::weak_ptr<OrvanCapabilityRuntime*> weak = self_;
  auto dispatching = dispatch(std::move(method), std::move(params), std::move(owner), std::move(capabilities), stop);
  OrvanCapabilityReply reply = co_await dispatching;
  // The runtime went away while the command ran, so there is nothing left to flush and the reply
  // goes out as it is.
  if (weak.expired()) co_return reply;
  // An answer reports what is on disk: it waits for the writes its command queued.
  const bool stored = co_await checkpointsStored(weak);
  if (!stored && reply) co_return std::unexpected<OrvanCapabilityError>(checkpointFailure());
  co_return reply;
}

// Each branch refuses unknown fields first, then checks arguments and grant before it acts.
// `owner` and `capabilities` come from the caller, not from params, so a request cannot name its
// own principal.
QCoro::Task<OrvanCapabilityReply> OrvanCapabilityRuntime::dispatch(std::string method, AIJSONValue params,
                                                                   std::string owner, CapabilitySet capabilities,
                                                                   std::stop_token stop) {
  const auto fields = [&](std::set<std::string> allowed) -> OrvanCapabilityResult<void> {
    if (auto known = rejectUnknownFields(params, allowed); !known) return std::unexpected(known.error());
    return {};
  };
  const auto view = [](const OrvanCapabilityJob& job) { return OrvanCapabilityValue{*statusValue(job)}; };

  // The journal is read off this thread before anything acts on the jobs; a
  // failed read is the answer of the first command that needs them, after
  // its own checks.
  if (method != "discover") {
    const std::weak_ptr<OrvanCapabilityRuntime*> weak = self_;
    auto loading = load();
    co_await loading;
    if (weak.expired()) co_return capabilityFailure("stopped", "Runtime stopped.");
  }

  if (method == "discover") {
    if (auto known = fields({}); !known) co_return std::unexpected(known.error());
    AIJSONValue entries = AIJSONValue::array();
    for (const auto& definition : OrvanCapabilities::all()) {
      // An agent is shown only what its grant covers, the same test that submit and watch_add
      // apply later.
      if (permits(capabilities, definition.id)) entries.push_back(discoverValue(definition));
    }
    co_return OrvanCapabilityValue{object({{"version", 2}, {"capabilities", std::move(entries)}})};
  }
  if (method == "submit") {
    if (auto known = fields({"request_id", "steps"}); !known) co_return std::unexpected(known.error());
    auto plan = decodePlan(params);
    if (!plan) co_return std::unexpected(plan.error());
    // One step outside the grant refuses the whole plan before anything is stored.
    for (const auto& step : plan->steps) {
      if (!permits(capabilities, step.capability)) co_return outsideGrant();
    }
    auto submitted = submit(*plan, owner);
    if (!submitted) co_return std::unexpected(submitted.error());
    co_return view(*submitted);
  }
  if (method == "list") {
    if (auto known = fields({}); !known) co_return std::unexpected(known.error());
    if (auto loaded = requireLoaded(); !loaded) co_return std::unexpected(loaded.error());
    AIJSONValue views = AIJSONValue::array();
    for (const auto& retained : jobs_) {
      if (owner == localCapabilityOwner || jobOwner(retained) == owner) views.push_back(*statusValue(retained));
    }
    co_return OrvanCapabilityValue{object({{"jobs", std::move(views)}})};
  }
  if (method == "status" || method == "cancel" || method == "resume" || method == "forget") {
    if (auto known = fields(method == "status" ? std::set<std::string>{"id", "step"} : std::set<std::string>{"id"});
        !known) {
      co_return std::unexpected(known.error());
    }
    const auto id = requiredUUIDArgument("id", params);
    if (!id) co_return std::unexpected<OrvanCapabilityError>(id.error());
    // QUuid prints braces by default; they are left off so that the text can be read by the other
    // UUID type.
    const auto jobID = UUID::parse(utf8(id->toString(QUuid::WithoutBraces)));
    auto found = authorizedJob(*jobID, owner, capabilities);
    if (!found) co_return std::unexpected(found.error());
    if (method == "status") {
      const auto step = optionalStringArgument("step", params);
      if (!step) co_return std::unexpected<OrvanCapabilityError>(step.error());
      auto status = statusValue(*found, *step ? std::optional<std::string>(utf8(**step)) : std::nullopt);
      if (!status) co_return std::unexpected(status.error());
      co_return OrvanCapabilityValue{std::move(*status)};
    }
    if (method == "forget") {
      if (auto forgotten = forget(*jobID); !forgotten) co_return std::unexpected(forgotten.error());
      co_return OrvanCapabilityValue{object({{"forgotten", jobID->uuidString()}})};
    }
    auto changed = method == "cancel" ? cancel(*jobID) : resume(*jobID);
    if (!changed) co_return std::unexpected(changed.error());
    co_return view(*changed);
  }
  if (method == "events") {
    if (auto known = fields({"after", "timeout"}); !known) co_return std::unexpected(known.error());
    const auto after = optionalIntegerArgument("after", params);
    if (!after) co_return std::unexpected<OrvanCapabilityError>(after.error());
    const auto timeout = boundedNumberArgument("timeout", params, 0, 30);
    if (!timeout) co_return std::unexpected<OrvanCapabilityError>(timeout.error());
    // The local owner reads events of all owners, any other caller only its own.
    std::optional<std::string> filter;
    if (owner != localCapabilityOwner) filter = owner;
    // Without arguments the read starts from the beginning and waits up to 25 seconds, inside the
    // permitted 30.
    auto waiting = events(after->value_or(0), filter, timeout->value_or(25), stop);
    OrvanCapabilityPageResult page = co_await waiting;
    if (!page) co_return std::unexpected(page.error());
    co_return OrvanCapabilityValue{encodeJSON(*page)};
  }
  // No scope means all watches. It is passed to watches(), so the lookups below cannot reach
  // another owner's watch and report it as unknown.
  const std::optional<std::string> scope =
      owner == localCapabilityOwner ? std::nullopt : std::optional<std::string>(owner);
  if (method == "watch_list") {
    if (auto known = fields({}); !known) co_return std::unexpected(known.error());
    auto listed = watches(scope);
    if (!listed) co_return std::unexpected(listed.error());
    AIJSONValue list = AIJSONValue::array();
    for (const auto& watch : *listed) list.push_back(encodeJSON(watch));
    co_return OrvanCapabilityValue{object({{"watches", std::move(list)}})};
  }
  if (method == "watch_add") {
    if (auto known = fields({"capability", "inputs", "interval", "duration"}); !known) {
      co_return std::unexpected(known.error());
    }
    const auto capability = requiredStringArgument("capability", params);
    if (!capability) co_return std::unexpected<OrvanCapabilityError>(capability.error());
    if (!permits(capabilities, utf8(*capability))) co_return outsideGrant();
    if (!params.contains("inputs") || !params["inputs"].is_object()) {
      co_return capabilityFailure("invalid_watch", "inputs must be an object.");
    }
    const auto interval = requiredNumberArgument("interval", params);
    if (!interval) co_return std::unexpected<OrvanCapabilityError>(interval.error());
    const auto duration = requiredNumberArgument("duration", params);
    if (!duration) co_return std::unexpected<OrvanCapabilityError>(duration.error());
    auto added = addWatch(utf8(*capability), params["inputs"], owner, *interval, *duration);
    if (!added) co_return std::unexpected(added.error());
    co_return OrvanCapabilityValue{encodeJSON(*added)};
  }
  if (method == "watch_remove" || method == "watch_pause" || method == "watch_resume") {
    if (auto known = fields({"id"}); !known) co_return std::unexpected(known.error());
    const auto id = requiredUUIDArgument("id", params);
    if (!id) co_return std::unexpected<OrvanCapabilityError>(id.error());
    const auto watchID = *UUID::parse(utf8(id->toString(QUuid::WithoutBraces)));
    auto listed = watches(scope);
    if (!listed) co_return std::unexpected(listed.error());
    const auto found =
        std::find_if(listed->begin(), listed->end(), [&](const auto& watch) { return watch.id == watchID; });
    if (found == listed->end()) co_return unknownWatch();
    // Owning the watch is not enough: its capability must still be granted, even to pause or
    // remove it.
    if (!permits(capabilities, found->capability)) co_return outsideGrant();
    auto changed = method == "watch_remove" ? removeWatch(watchID) : setWatch(watchID, method == "watch_pause");
    if (!changed) co_return std::unexpected(changed.error());
    co_return OrvanCapabilityValue{object({{"id", watchID.uuidString()}})};
  }
  co_return capabilityFailure("unknown_command", "Use runtime help for supported commands.");
}

}  // namespace Orvanta
