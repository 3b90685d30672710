#pragma once
// A pause of a main-thread coroutine on the event loop's monotonic timers.
// Written by hand: QCoro's timer awaiter trips the undefined-behaviour
// sanitizer inside Qt 6.4's headers.
//
// Thread: main thread (the resumption runs on the application's thread).
// Failures: none; a cancelled caller checks its own stop token on resuming.
#include <QCoreApplication>
#include <QTimer>

#include <chrono>
#include <coroutine>

namespace Orvanta {

struct MainThreadDelay {
  std::chrono::milliseconds duration;

  bool await_ready() const noexcept { return duration.count() <= 0; }
  void await_suspend(std::coroutine_handle<> waiting) const {
    QTimer::singleShot(duration, Qt::PreciseTimer, QCoreApplication::instance(), [waiting] { waiting.resume(); });
  }
  void await_resume() const noexcept {}
};

}  // namespace Orvanta
