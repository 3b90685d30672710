/*
 * Resolves libpulse at run time and supplies the two kinds of bounded waiting that connections
 * build on. PulseWaitDeadline limits a wait from inside the loop, through a time event that fires
 * only while the loop's thread runs; runOnConnectionThread limits it from outside, so it holds
 * even when that thread is stuck. The limit depends on the calling thread, so it has to be chosen
 * before work moves to another one.
 */
#include "app/platform/audio/PulseLibrary.h"
#include "app/platform/audio/PulseControl.h"

#include <QCoreApplication>
#include <QThread>

#include <sys/time.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

namespace Orvanta::audio {

const PulseFunctions* loadPulse(QString* failure) {
  return loadRuntimeFunctions<PulseFunctions>(
      {"libpulse-simple.so.0"},
      [](RuntimeLibrary& library, PulseFunctions& functions) { ORVANTA_PULSE_FUNCTIONS(ORVANTA_RUNTIME_RESOLVE) },
      failure);
}

const PulseFunctions& pulse() { return *loadPulse(); }

QString pulseErrorText(int error) { return QString::fromUtf8(pulse().pa_strerror(error)); }

pa_context* newApplicationContext(pa_threaded_mainloop* loop) {
  PulseProplist properties(pulse().pa_proplist_new());
  pulse().pa_proplist_sets(properties.get(), PA_PROP_APPLICATION_NAME, pulseApplicationName);
  pulse().pa_proplist_sets(properties.get(), PA_PROP_APPLICATION_ID, pulseApplicationID);
  return pulse().pa_context_new_with_proplist(pulse().pa_threaded_mainloop_get_api(loop), pulseApplicationName,
                                              properties.get());
}

void endPulseConnection(pa_threaded_mainloop* loop, bool loopRunning, pa_context* context,
                        const std::function<void()>& beforeContext) {
  if (loop != nullptr && loopRunning) pulse().pa_threaded_mainloop_lock(loop);
  if (beforeContext) beforeContext();
  if (context != nullptr) {
    // Callbacks go first: disconnecting changes the context's state, which would otherwise call
    // back into an owner that is being torn down.
    pulse().pa_context_set_subscribe_callback(context, nullptr, nullptr);
    pulse().pa_context_set_state_callback(context, nullptr, nullptr);
    pulse().pa_context_disconnect(context);
    pulse().pa_context_unref(context);
  }
  if (loop != nullptr && loopRunning) {
    // Stopping joins the loop's thread, which needs this lock to finish; stopping with it held
    // would deadlock.
    pulse().pa_threaded_mainloop_unlock(loop);
    pulse().pa_threaded_mainloop_stop(loop);
  }
  if (loop != nullptr) pulse().pa_threaded_mainloop_free(loop);
}

namespace {
thread_local bool boundedCalls = false;
}  // namespace

// Keeping the previous value lets scopes nest: an inner one restores true, the outermost false.
BoundedSoundServerCalls::BoundedSoundServerCalls() : outer_(std::exchange(boundedCalls, true)) {}
BoundedSoundServerCalls::~BoundedSoundServerCalls() { boundedCalls = outer_; }

std::optional<std::chrono::milliseconds> callDeadline() {
  // The flag is per thread, so a task moved to a new thread starts unbounded unless it makes its
  // own scope there.
  if (boundedCalls) return guiThreadCallDeadline;
  const auto* application = QCoreApplication::instance();
  if (application != nullptr && QThread::currentThread() == application->thread()) return guiThreadCallDeadline;
  return std::nullopt;
}

std::chrono::milliseconds boundedCallDeadline() { return callDeadline().value_or(workerCallDeadline); }

bool runOnConnectionThread(std::function<void()> task, std::chrono::milliseconds within) {
  struct Done {
    std::mutex mutex;
    std::condition_variable changed;
    bool ended = false;
  };
  // Shared with the detached thread, which may still lock and signal it after the caller timed out
  // and returned.
  auto done = std::make_shared<Done>();
  std::thread([done, task = std::move(task)]() mutable {
    task();
    // What the task held goes here, not in the caller that may have gone.
    task = nullptr;
    std::lock_guard lock(done->mutex);
    done->ended = true;
    done->changed.notify_all();
  }).detach();
  std::unique_lock lock(done->mutex);
  return done->changed.wait_for(lock, within, [&] { return done->ended; });
}

PulseWaitDeadline::PulseWaitDeadline(pa_threaded_mainloop* loop, std::optional<std::chrono::milliseconds> within)
    : loop_(loop) {
  if (!within) return;
  timeval at{};
  ::gettimeofday(&at, nullptr);
  // Carries whole seconds over: 900,000 µs plus 250 ms is 1,150,000, so one second is added and
  // 150,000 µs remain.
  const auto micros = static_cast<long long>(at.tv_usec) + std::chrono::microseconds(*within).count();
  at.tv_sec += static_cast<time_t>(micros / 1'000'000);
  at.tv_usec = static_cast<suseconds_t>(micros % 1'000'000);
  pa_mainloop_api* api = pulse().pa_threaded_mainloop_get_api(loop_);
  event_ = api->time_new(api, &at, reached, this);
}

void PulseWaitDeadline::disarm() {
  if (event_ == nullptr) return;
  pa_mainloop_api* api = pulse().pa_threaded_mainloop_get_api(loop_);
  api->time_free(event_);
  event_ = nullptr;
}

bool PulseWaitDeadline::wait() {
  // Tested before waiting only, so a wake by the deadline itself still returns true and the caller
  // checks its condition once more before giving up.
  if (passed_) return false;
  pulse().pa_threaded_mainloop_wait(loop_);
  return true;
}

bool PulseWaitDeadline::finish(pa_operation* operation) {
  // A request that could not be issued counts as over, not as successful; callers learn success
  // from what their callback stored.
  if (operation == nullptr) return true;
  bool answered = true;
  while (answered && pulse().pa_operation_get_state(operation) == PA_OPERATION_RUNNING) answered = wait();
  if (!answered) pulse().pa_operation_cancel(operation);
  pulse().pa_operation_unref(operation);
  return answered;
}

void PulseWaitDeadline::reached(pa_mainloop_api*, pa_time_event*, const timeval*, void* self) {
  auto* deadline = static_cast<PulseWaitDeadline*>(self);
  // Runs on the loop's thread with its lock held, as the waiter's reads are, so a plain bool is
  // enough.
  deadline->passed_ = true;
  pulse().pa_threaded_mainloop_signal(deadline->loop_, 0);
}

}  // namespace Orvanta::audio
