#pragma once
// The capability runtime: the one object that owns agents' jobs. A plan
// becomes a job that is checkpointed to the journal before anything runs;
// ready steps start through the executor, at most two pieces of work at a
// time and never a write beside other work on its resource; every outcome
// is checkpointed with one event per changed job. Nothing is retried or
// replayed by itself: work found unfinished at load comes back suspended.
// A failed checkpoint stops the runtime until the application restarts.
//
// Also the method dispatch every caller (the agent socket, the assistant's
// in-app entry, the MCP server) ends in: owner "local" sees everything, any
// other owner only its own jobs; a capability set limits what an agent may
// name (none: unrestricted, empty: nothing).
//
// Owner: the application (through its access object). Thread: main thread;
// operations serialise there, step tasks wait for the executor off it.
// Failures are OrvanCapabilityError values; a failed check changes nothing.
#include <qcoro/qcorotask.h>

#include <QObject>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <variant>

#include "app/agent-access/capabilities/OrvanCapabilities.h"
#include "app/agent-access/capabilities/OrvanCapabilityJournal.h"

namespace Orvanta {

// The answer of every event read: the runtime's epoch, its sequence as the
// cursor, whether the reader's cursor can be continued, and the visible
// retained events after it, oldest first.
struct OrvanCapabilityEventPage {
  UUID epoch;
  std::int64_t cursor = 0;
  bool resyncRequired = false;
  std::vector<OrvanCapabilityEvent> events;
};
using OrvanCapabilityPageResult = OrvanCapabilityResult<OrvanCapabilityEventPage>;

AIJSONValue encodeJSON(const OrvanCapabilityEventPage& page);

class OrvanCapabilityRuntime {
 public:
  using CapabilitySet = std::optional<std::set<std::string>>;
  // Performs one capability call; any thread may run it, the token asks it
  // to stop (it then fails with OrvanCancellation).
  using Executor = std::function<QCoro::Task<OrvanCapabilityReply>(OrvanCapabilityInvocation, std::stop_token)>;
  using StepResult = std::variant<AIJSONValue, OrvanCapabilityFailure>;

  struct Running {
    std::string resource;
    bool writes = false;
    std::shared_ptr<std::stop_source> task;
  };

  static constexpr std::size_t jobLimit = 8;
  static constexpr std::size_t workLimit = 2;
  static constexpr std::size_t eventLimit = 64;

  OrvanCapabilityRuntime(std::filesystem::path directory, Executor executor);
  virtual ~OrvanCapabilityRuntime();

  // The method table: names compared exactly; unknown fields refused before
  // anything is read. The answer comes once the changes it made are stored;
  // a failed store answers the checkpoint failure.
  QCoro::Task<OrvanCapabilityReply> handle(std::string method, AIJSONValue params, std::string owner,
                                           CapabilitySet capabilities, std::stop_token stop = {});
  static bool permits(const CapabilitySet& capabilities, const std::string& capability);

  // Reads the journal on its writer once and adopts it; work found unfinished
  // comes back suspended, saved so before anything acts on it. Calls that
  // come while it runs wait for it; a failed load is tried again by the next.
  QCoro::Task<OrvanCapabilityResult<void>> load();
  OrvanCapabilityResult<OrvanCapabilityJob> submit(const OrvanCapabilityPlan& plan, const std::string& owner);
  OrvanCapabilityResult<OrvanCapabilityJob> job(const UUID& id);
  OrvanCapabilityResult<OrvanCapabilityJob> cancel(const UUID& id);
  OrvanCapabilityResult<OrvanCapabilityJob> resume(const UUID& id);
  OrvanCapabilityResult<void> forget(const UUID& id);
  // The only way jobs and control change: events appended, both files
  // queued for the journal's writer, then adopted. A failed write, now or
  // on the writer, stops the runtime.
  OrvanCapabilityResult<void> checkpoint(std::vector<OrvanCapabilityJob> jobs,
                                         std::optional<OrvanCapabilityJournal::Control> control = std::nullopt);
  void schedule();
  void finish(const UUID& jobID, const std::string& stepID, StepResult result);
  void stopAfterCheckpointFailure();
  // Cancels the owner's active jobs and removes its subscriptions; the first
  // failure ends it.
  QCoro::Task<OrvanCapabilityResult<void>> revokeWork(std::string owner);
  // Whether an agent owner still holds a grant. A finished job of an owner
  // that holds none is set aside when a submit finds the jobs full, so a
  // grant that is gone never fills the next one's room. None installed:
  // every owner holds one.
  void setOwnerGrantCheck(std::function<bool(const std::string& owner)> check) {
    ownerGrantCheck_ = std::move(check);
  }
  // The lookup of the status, cancel, resume and forget commands: unknown and
  // foreign jobs look alike.
  OrvanCapabilityResult<OrvanCapabilityJob> authorizedJob(const UUID& id, const std::string& owner,
                                                          const CapabilitySet& capabilities);

  static constexpr std::size_t waiterLimit = 8;
  // Answers at once when the page has events or needs a resync (or the
  // timeout is 0); otherwise parks until an event arrives, the timeout, the
  // stop token or a storage failure, whichever comes first, exactly once.
  QCoro::Task<OrvanCapabilityPageResult> events(std::int64_t after, std::optional<std::string> owner, double timeout,
                                                std::stop_token stop = {});
  OrvanCapabilityEventPage eventPage(std::int64_t after, const std::optional<std::string>& owner) const;
  std::size_t parkedReads() const { return waiters_.size(); }

  // Subscriptions: at most four, of watchable capabilities, each run on its
  // interval (doubled per consecutive failure) until it expires; three
  // failures, or one of the paid tracker refresh, pause it.
  static constexpr std::size_t watchLimit = 4;
  OrvanCapabilityResult<std::vector<OrvanCapabilityWatch>> watches(const std::optional<std::string>& owner);
  OrvanCapabilityResult<OrvanCapabilityWatch> addWatch(const std::string& capability, const AIJSONValue& inputs,
                                                       const std::string& owner, double interval, double duration);
  OrvanCapabilityResult<void> removeWatch(const UUID& id);
  OrvanCapabilityResult<void> setWatch(const UUID& id, bool paused);
  // (Re)arms the one timer for the earliest due or expiry time.
  void scheduleWatchTimer();
  // The timer's work: expiry, then the due runs the budget allows.
  void runDueWatches();
  void finishWatch(const UUID& id, StepResult result);
  // Wall time of the subscriptions; tests install their own.
  void setClock(std::function<Date()> now) { now_ = std::move(now); }
  bool isWatchTimerArmed() const { return watchTimerArmed_; }

  const std::vector<OrvanCapabilityJob>& jobs() const { return jobs_; }
  const OrvanCapabilityJournal::Control& control() const { return control_; }
  const UUID& epoch() const { return epoch_; }
  const std::optional<OrvanCapabilityFailure>& storageFailure() const { return storageFailure_; }
  std::size_t workInFlight() const { return running_.size() + watchWork_.size(); }
  // Every checkpoint queued is on disk and every answer or step waiting for it has resumed.
  bool checkpointsSettled() const { return journal_.idle(); }

 private:
  QCoro::Task<OrvanCapabilityReply> dispatch(std::string method, AIJSONValue params, std::string owner,
                                             CapabilitySet capabilities, std::stop_token stop);
  // Resumes once every checkpoint queued so far is on disk; false when one
  // failed or the runtime is gone.
  static QCoro::Task<bool> checkpointsStored(std::weak_ptr<OrvanCapabilityRuntime*> weak);
  void startStep(const OrvanCapabilityJob& job, const OrvanCapabilityStep& step,
                 const OrvanCapabilityDefinition& definition, AIJSONValue inputs);
  bool conflicts(const OrvanCapabilityDefinition& definition) const;
  struct Waiter;
  struct LaunchAtExit;
  void resumeReadyWaiters();
  void failWaiters();
  void endWait(const UUID& key, OrvanCapabilityPageResult result);
  OrvanCapabilityResult<void> saveControl(OrvanCapabilityJournal::Control control);
  void startWatch(const OrvanCapabilityWatch& watch, const OrvanCapabilityDefinition& definition);
  // The synchronous operations' check: loaded and not stopped.
  OrvanCapabilityResult<void> requireLoaded() const;

  std::unique_ptr<QObject> context_;  // timers and queued resumptions; outlives the waiters
  OrvanCapabilityJournal journal_;
  Executor executor_;
  std::function<bool(const std::string&)> ownerGrantCheck_;
  OrvanCapabilityJournal::Control control_;
  UUID epoch_;
  std::map<UUID, Running> watchWork_;
  std::map<UUID, std::shared_ptr<Waiter>> waiters_;
  std::vector<OrvanCapabilityJob> jobs_;
  bool loaded_ = false;
  bool loading_ = false;
  std::optional<OrvanCapabilityError> loadFailure_;
  std::map<std::string, Running> running_;
  std::optional<OrvanCapabilityFailure> storageFailure_;
  std::vector<std::function<void()>> launches_;  // step and watch tasks to start after the pass
  std::function<Date()> now_ = [] { return KestrelwoodCore::dateNow(); };
  std::uint64_t watchTimerGeneration_ = 0;  // a newer arming cancels the older timer
  bool watchTimerArmed_ = false;
  std::shared_ptr<OrvanCapabilityRuntime*> self_;  // step tasks hold it weakly
};

// False exactly when ORVANTA_CAPABILITY_RUNTIME_DISABLED holds "1".
bool isCapabilityRuntimeEnabled();

}  // namespace Orvanta
