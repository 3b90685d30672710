#pragma once
// The chat session's background tasks: a handle that can be cancelled and
// awaited by any number of coroutines, an awaitable that runs blocking work
// (file and database calls) on the thread pool, and the queue through which
// both resume their coroutines on the application's thread.
//
// Every resumption of the session's own waits goes through one
// `AIChatSessionResumptions`. The event loop drains it as usual; a session
// that closes drains it itself, so that no suspended frame (and no store it
// holds) outlives the session when the event loop has already stopped.
//
// Thread: handles are made, cancelled and awaited on the main thread; the
// queue takes finished work from any thread.
#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>

#include <QCoro/QCoroTask>

#include <chrono>
#include <condition_variable>
#include <coroutine>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <vector>

namespace Orvanta {

class AIChatSessionResumptions : public std::enable_shared_from_this<AIChatSessionResumptions> {
 public:
  // Main thread: `waiting` goes on from the event loop (at once without an
  // application).
  void post(std::coroutine_handle<> waiting) {
    if (QCoreApplication::instance() == nullptr) {
      waiting.resume();
      return;
    }
    {
      std::scoped_lock lock(mutex_);
      ready_.push_back(waiting);
    }
    scheduleResume(QCoreApplication::instance());
  }

  // Main thread, before the work is handed to the pool.
  void workStarted() {
    std::scoped_lock lock(mutex_);
    ++running_;
  }
  // Any thread: the work is done and has dropped what it captured.
  void workFinished(std::coroutine_handle<> waiting, const QPointer<QObject>& context) {
    {
      std::scoped_lock lock(mutex_);
      ready_.push_back(waiting);
      --running_;
    }
    changed_.notify_all();
    if (context) scheduleResume(context);
  }

  // Main thread: resumes what is ready, oldest first. A resumed coroutine
  // may post again; that waits for the next round.
  void resumeReady() {
    std::deque<std::coroutine_handle<>> resuming;
    {
      std::scoped_lock lock(mutex_);
      resuming.swap(ready_);
    }
    for (auto waiting : resuming) waiting.resume();
  }

  // Main thread: resumes every wait until no work is left on the pool and
  // nothing is ready. False when work still runs at `bound`; what it resumes
  // later goes on from the event loop, if there is one.
  bool drain(std::chrono::steady_clock::duration bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
      resumeReady();
      std::unique_lock lock(mutex_);
      if (ready_.empty() && running_ == 0) return true;
      if (!changed_.wait_until(lock, deadline, [this] { return !ready_.empty() || running_ == 0; })) return false;
    }
  }

 private:
  void scheduleResume(QObject* context) {
    QMetaObject::invokeMethod(
        context, [self = shared_from_this()] { self->resumeReady(); }, Qt::QueuedConnection);
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::coroutine_handle<>> ready_;
  int running_ = 0;
};

class AIChatSessionTask {
 public:
  struct State {
    std::stop_source stop;
    bool finished = false;
    std::vector<std::coroutine_handle<>> waiters;
  };

  // Runs `body(token)` at once; the handle finishes when the body returns.
  // The body must take everything it needs by value (it outlives the caller).
  // Those who await the end go on through `resumptions`.
  template <typename Body>
  static AIChatSessionTask start(std::shared_ptr<AIChatSessionResumptions> resumptions, Body&& body) {
    AIChatSessionTask task;
    auto working = body(task.state_->stop.get_token());
    // The tracking coroutine frees itself when it ends; its handle is not kept.
    [[maybe_unused]] auto tracking = track(task.state_, std::move(resumptions), std::move(working));
    return task;
  }

  void cancel() const { state_->stop.request_stop(); }
  bool isCancelled() const { return state_->stop.stop_requested(); }
  bool isFinished() const { return state_->finished; }

  struct Finishing {
    std::shared_ptr<State> state;
    bool await_ready() const noexcept { return state->finished; }
    void await_suspend(std::coroutine_handle<> waiting) { state->waiters.push_back(waiting); }
    void await_resume() const noexcept {}
  };
  // co_await on a named local: `auto waiting = task.finished(); co_await waiting;`
  Finishing finished() const { return Finishing{state_}; }

 private:
  AIChatSessionTask() : state_(std::make_shared<State>()) {}

  static QCoro::Task<void> track(std::shared_ptr<State> state, std::shared_ptr<AIChatSessionResumptions> resumptions,
                                 QCoro::Task<void> working) {
    co_await working;
    state->finished = true;
    auto waiters = std::exchange(state->waiters, {});
    // Resumed from the queue, never from inside this frame's ending.
    for (auto waiting : waiters) resumptions->post(waiting);
  }

  std::shared_ptr<State> state_;
};

// Blocking session work (store reads and writes) on the global thread pool;
// the awaiting coroutine goes on through the session's queue. Without an
// application (some tests) the work runs in place.
template <typename Result>
class AIChatSessionBackgroundWork {
 public:
  AIChatSessionBackgroundWork(std::shared_ptr<AIChatSessionResumptions> resumptions, std::function<Result()> work)
      : resumptions_(std::move(resumptions)), work_(std::move(work)) {}

  bool await_ready() {
    if (QCoreApplication::instance() != nullptr) return false;
    *result_ = work_();
    return true;
  }
  void await_suspend(std::coroutine_handle<> waiting) {
    QPointer<QObject> context = QCoreApplication::instance();
    resumptions_->workStarted();
    QThreadPool::globalInstance()->start(
        [work = std::move(work_), result = result_, resumptions = resumptions_, waiting, context]() mutable {
          *result = work();
          // What the work holds (a store) is let go before the frame can go on.
          work = nullptr;
          resumptions->workFinished(waiting, context);
        });
  }
  Result await_resume() { return std::move(**result_); }

 private:
  std::shared_ptr<AIChatSessionResumptions> resumptions_;
  std::function<Result()> work_;
  std::shared_ptr<std::optional<Result>> result_ = std::make_shared<std::optional<Result>>();
};

// A cooperative yield through the session's queue: the view paints before
// the coroutine goes on.
struct AIChatSessionYield {
  std::shared_ptr<AIChatSessionResumptions> resumptions;
  bool await_ready() const noexcept { return QCoreApplication::instance() == nullptr; }
  void await_suspend(std::coroutine_handle<> waiting) const { resumptions->post(waiting); }
  void await_resume() const noexcept {}
};

}  // namespace Orvanta
