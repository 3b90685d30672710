#pragma once
// The live runtime of one tracker component or connected data explorer: its
// cache, loaded once; refreshes under the application-wide gates (spacing
// from the last attempt, two runs in flight, two searches a day); the timer
// that wakes it when due while a view shows it and nothing suspends it; the
// failure count with its back-off and pause rule.
//
// Owner: the module creator's model, through a shared pointer; timer and
// retry hold it weakly. The process-wide lifecycle keeps weak references
// and hands every runtime the session's suspension reasons.
// Thread: main thread only; the cache store works on its own worker and the
// read and search operations may leave the main thread inside.
// Failures: shown in `status` and kept in the cache; nothing throws.
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <coroutine>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

#include <QCoro/QCoroTask>

#include "app/interfaces/created-modules/CreatedModule.h"
#include "app/interfaces/created-modules/ModuleCreatedRuntimes.h"
#include "app/created-modules/trackers/ModuleConnectionTransfer.h"
#include "app/created-modules/trackers/ModuleTrackerCacheStore.h"
#include "app/created-modules/trackers/ModuleTrackerResult.h"
#include "app/platform/clocks/Clock.h"

namespace Orvanta {

// What a runtime reaches out with. A stop of the token ends the operation
// with a cancellation.
struct ModuleTrackerOperations {
  using Search = std::function<QCoro::Task<std::expected<ModuleTrackerResult, ModuleConnectionFailure>>(
      QString query, std::stop_token stop)>;
  // The tracked value's text, or a data explorer's records as a JSON array.
  using Read = std::function<QCoro::Task<std::expected<QString, ModuleConnectionFailure>>(
      ModuleRecipe::Connection connection, QUuid moduleID, ModuleRecipe::Component component, std::stop_token stop)>;
  // The component's stored token; none when nothing is stored.
  using LoadToken = std::function<QCoro::Task<std::expected<std::optional<QString>, ModuleCreatorError>>(
      QUuid moduleID, ModuleRecipe::Component component)>;

  Search search;
  Read read;
  LoadToken loadToken;
};

namespace ModuleTrackerTexts {
inline constexpr const char* paused = "Paused";
inline constexpr const char* waitingInterval = "Waiting for the refresh interval";
inline constexpr const char* waitingTracker = "Waiting for another tracker";
inline constexpr const char* dailyLimit = "Daily search limit reached · refresh resumes later";
inline constexpr const char* settingsSave = "Could not save tracker settings.";
inline constexpr const char* updating = "Updating…";
inline constexpr const char* interrupted = "Update interrupted · next attempt follows the refresh schedule";
inline constexpr const char* loadFailed = "Tracker cache could not be loaded. Resume to try again.";
inline constexpr const char* generic = "Could not update. Check access or credits and try again.";
inline constexpr const char* tokenMissing =
    "Add this service’s bearer token using Connection token in the module. Never paste credentials in chat.";
inline constexpr const char* fieldsMismatch = "Data fields do not match the source settings.";
inline constexpr const char* searchUnavailable = "Search is unavailable.";
}  // namespace ModuleTrackerTexts

// A one-shot event several coroutines may wait for.
class ModuleTrackerCompletion {
 public:
  bool done() const { return done_; }
  void finish();
  auto wait() {
    struct Awaiter {
      ModuleTrackerCompletion& completion;
      bool await_ready() const noexcept { return completion.done_; }
      void await_suspend(std::coroutine_handle<> waiter) { completion.waiters_.push_back(waiter); }
      void await_resume() const noexcept {}
    };
    return Awaiter{*this};
  }

 private:
  bool done_ = false;
  std::vector<std::coroutine_handle<>> waiters_;
};

class ModuleTrackerLive final : public QObject,
                                public ModuleTrackerRuntime,
                                public std::enable_shared_from_this<ModuleTrackerLive> {
  Q_OBJECT

 public:
  static constexpr double retrySeconds = 30;
  static constexpr double apiSpacingSeconds = 300;
  static constexpr double searchSpacingSeconds = 3600;
  static constexpr double searchWindowSeconds = 86'400;
  static constexpr int maximumRuns = 2;
  static constexpr std::int64_t maximumFailures = 3;

  // Registered with the lifecycle, adopting the reasons in force.
  static std::shared_ptr<ModuleTrackerLive> make(QUuid moduleID, ModuleRecipe::Component component,
                                                 std::shared_ptr<ModuleTrackerCacheStore> store,
                                                 ModuleTrackerOperations operations, std::shared_ptr<Clock> clock);
  ~ModuleTrackerLive() override;

  // Runs in flight in the whole application.
  static int activeRefreshCount();

  QUuid moduleID() const override { return moduleID_; }
  const ModuleRecipe::Component& component() const override { return component_; }
  QString status() const override { return status_; }
  bool hasCachedValue() const override;
  bool isPaused() const override { return state_.paused; }
  QString scheduleDescription() const override;
  void invalidate() override;
  QCoro::Task<void> ensureLoaded() override;
  ModuleTrackerCache cache() const override;
  bool busy() const override { return busy_; }
  QCoro::Task<void> refresh() override;
  QCoro::Task<std::optional<QString>> refreshForCapability(std::stop_token stop) override;

  // A stop of `caller` cancels the run this call started (not one it joined).
  QCoro::Task<void> refreshFor(std::stop_token caller);
  QCoro::Task<void> setPaused(bool paused) override;

  const ModuleTrackerCacheState& state() const { return state_; }
  bool ready() const { return ready_; }
  // A cache load is in flight.
  bool loading() const { return static_cast<bool>(loading_); }
  bool invalidated() const { return invalidated_; }
  bool usesSearch() const;
  // "<MODULE UUID>_<component id>"
  QString cacheName() const;
  bool hasTimer() const { return static_cast<bool>(timer_); }

  bool isSuspended() const;
  void setPresentation(QUuid presentation, bool visible);
  void setSuspended(const QString& reason, bool active);
  void stop();
  void schedule();

  QString selectedRecordID() const { return selectedRecordID_; }
  void setSelectedRecordID(const QString& id);

 Q_SIGNALS:
  void statusChanged();
  void cacheChanged();
  void busyChanged();
  void selectedRecordChanged();

 private:
  struct Pending;

  ModuleTrackerLive(QUuid moduleID, ModuleRecipe::Component component, std::shared_ptr<ModuleTrackerCacheStore> store,
                    ModuleTrackerOperations operations, std::shared_ptr<Clock> clock);

  void setStatus(const QString& text);
  void setBusy(bool busy);
  void cacheDidChange() { Q_EMIT cacheChanged(); }
  std::int64_t intervalMinutes() const;
  std::optional<ModuleRecipe::Connection> connectionInEffect() const;
  void armTimer();
  void startRetry();
  static QCoro::Task<void> timerTask(std::weak_ptr<ModuleTrackerLive> weak, std::shared_ptr<Pending> task);
  static void askFrom(std::weak_ptr<ModuleTrackerLive> weak, std::shared_ptr<Pending> task);
  QCoro::Task<void> loadCache();
  QCoro::Task<void> performRefresh(std::shared_ptr<ModuleTrackerCompletion> done, std::stop_token stop);
  QCoro::Task<std::expected<ModuleTrackerResult, ModuleConnectionFailure>> fetch(std::stop_token stop);
  void failRun(const ModuleConnectionFailure& failure, bool cancelled);
  QCoro::Task<void> saveQuietly();
  void finishRefresh();

  const QUuid moduleID_;
  const ModuleRecipe::Component component_;
  const std::shared_ptr<ModuleTrackerCacheStore> store_;
  const ModuleTrackerOperations operations_;
  const std::shared_ptr<Clock> clock_;
  const std::optional<ModuleDataExplorer> explorer_;

  ModuleTrackerCacheState state_;
  bool busy_ = false;
  bool ready_ = false;
  QString status_;
  QString selectedRecordID_;
  QSet<QUuid> presentations_;
  QSet<QString> suspensionReasons_;
  int capabilityLeases_ = 0;
  bool invalidated_ = false;
  std::shared_ptr<Pending> timer_;
  // The run in progress: its stop and its end.
  std::optional<std::stop_source> workStop_;
  std::shared_ptr<ModuleTrackerCompletion> work_;
  std::shared_ptr<ModuleTrackerCompletion> loading_;
};

// The session's suspension reasons ("sleep", "screens", "session", as
// SessionActivityEvents words them) for every runtime alive.
class ModuleTrackerLifecycle {
 public:
  static ModuleTrackerLifecycle& shared();
  void registerRuntime(const std::shared_ptr<ModuleTrackerLive>& runtime);
  void unregister(const ModuleTrackerLive* runtime);
  void changed(const QString& reason, bool suspended);
  const QSet<QString>& reasons() const { return reasons_; }
  qsizetype registeredCount();

 private:
  void prune();
  std::vector<std::weak_ptr<ModuleTrackerLive>> runtimes_;
  QSet<QString> reasons_;
};

}  // namespace Orvanta
