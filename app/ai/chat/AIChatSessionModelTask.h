#pragma once
// The chat session's background tasks: a handle that can be cancelled and
// awaited by any number of coroutines, and an awaitable that runs blocking
// work (file and database calls) on the thread pool and resumes on the
// application's thread.
//
// Thread: handles are made, cancelled and awaited on the main thread.
#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>

#include <QCoro/QCoroTask>

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

#include "app/platform/ThreadPoolWork.h"

namespace Orvanta {

class AIChatSessionTask {
 public:
  struct State {
    std::stop_source stop;
    bool finished = false;
    std::vector<std::coroutine_handle<>> waiters;
  };

  // Runs `body(token)` at once; the handle finishes when the body returns.
  // The body must take everything it needs by value (it outlives the caller).
  template <typename Body>
  static AIChatSessionTask start(Body&& body) {
    AIChatSessionTask task;
    auto working = body(task.state_->stop.get_token());
    // The tracking coroutine frees itself when it ends; its handle is not kept.
    [[maybe_unused]] auto tracking = track(task.state_, std::move(working));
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

  static QCoro::Task<void> track(std::shared_ptr<State> state, QCoro::Task<void> working) {
    co_await working;
    state->finished = true;
    auto waiters = std::exchange(state->waiters, {});
    for (auto waiting : waiters) {
      // Resumed from the event loop, never from inside this frame's ending.
      if (QCoreApplication::instance() != nullptr) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [waiting] { waiting.resume(); }, Qt::QueuedConnection);
      } else {
        waiting.resume();
      }
    }
  }

  std::shared_ptr<State> state_;
};

// Blocking session work (store reads and writes) runs through the shared
// thread-pool awaitable.
template <typename Result>
using AIChatSessionBackgroundWork = ThreadPoolWork<Result>;


}  // namespace Orvanta
