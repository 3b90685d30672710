#pragma once
// The model's long-running loops (clock, temperature, metrics) and the
// hand-off of blocking reads to a pool thread.
#include <QFutureWatcher>
#include <QObject>
#include <QPromise>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <stop_token>
#include <utility>

#include "app/platform/clocks/Clock.h"
#include "app/model/TessarineResourceUsage.h"

namespace Orvanta {

// One long-running loop: a pass, then, once the pass has completed, a pause
// of `periodSeconds` on the clock before the next pass, so the period counts
// from the end of one pass to the start of the next. The first pass runs on
// the clock's next turn.
// Owner: the model, one per loop. Destroying or cancelling it ends the loop:
// a pass in flight may still complete, but its completion starts nothing.
// Thread: main thread only.
class MonitoringTask {
 public:
  // Given the loop's cancellation and the call that completes the pass.
  using Pass = std::function<void(std::stop_token cancellation, std::function<void()> completed)>;

  MonitoringTask(std::shared_ptr<Clock> clock, double periodSeconds, Pass pass);
  ~MonitoringTask();
  MonitoringTask(const MonitoringTask&) = delete;
  MonitoringTask& operator=(const MonitoringTask&) = delete;

  void cancel();
  bool isCancelled() const { return stop_.stop_requested(); }

 private:
  void pauseThenRun(double delaySeconds);
  void runPass();

  std::shared_ptr<Clock> clock_;
  double periodSeconds_;
  Pass pass_;
  std::stop_source stop_;
  std::unique_ptr<ClockTimer> timer_;
  // Completions check it, so a pass that outlives the task starts nothing.
  std::shared_ptr<MonitoringTask*> self_;
};

// Runs `work` on a pool thread and hands its result to `done` on `context`'s
// thread. Once `context` is gone the result is dropped; `work` must then own
// (or share) everything it touches.
template <typename Work, typename Done>
void runInBackground(QObject* context, Work work, Done done) {
  using Result = std::invoke_result_t<Work&>;
  auto promise = std::make_shared<QPromise<Result>>();
  auto* watcher = new QFutureWatcher<Result>(context);
  QObject::connect(watcher, &QFutureWatcherBase::finished, watcher,
                   [watcher, done = std::move(done)]() mutable {
                     watcher->deleteLater();
                     if (watcher->future().resultCount() > 0) done(watcher->future().result());
                   });
  watcher->setFuture(promise->future());
  QThreadPool::globalInstance()->start([promise, work = std::move(work)]() mutable {
    promise->start();
    promise->addResult(work());
    promise->finish();
  });
}

// The application's own CPU, memory and storage use, read for the rows
// asked for (the others come back absent). The status item provides it.
// Thread: any; it is read on a pool thread. Never fails; a cancelled
// reading leaves the storage figure absent.
class TessarineResourceReading {
 public:
  virtual ~TessarineResourceReading() = default;
  virtual TessarineResourceUsage read(bool cpu, bool memory, bool storage, std::stop_token cancellation) = 0;
};

}  // namespace Orvanta
