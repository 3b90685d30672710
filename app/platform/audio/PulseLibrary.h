#pragma once
// The sound server's client library (libpulse, with libpulse-simple), opened
// on the first stream instead of linked: a start that plays or records
// nothing loads none of it. Every stream, capture and control connection of
// the sound layer calls libpulse through this one table. Internal to the
// sound layer's rooms; no pulse type appears in a public header.
//
// Thread: loads once under a static's guard; the functions are libpulse's.
// Failures: loadPulse() is null with the reason when the library is missing.
#include <pulse/pulseaudio.h>
#include <pulse/simple.h>

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "app/platform/runtime/RuntimeLibrary.h"

#define ORVANTA_PULSE_FUNCTIONS(X) \
  X(pa_bytes_to_usec)                       \
  X(pa_context_connect)                     \
  X(pa_context_disconnect)                  \
  X(pa_context_errno)                       \
  X(pa_context_get_sink_info_by_name)       \
  X(pa_context_get_source_info_by_index)    \
  X(pa_context_get_source_info_by_name)     \
  X(pa_context_get_source_info_list)        \
  X(pa_context_get_state)                   \
  X(pa_context_new_with_proplist)           \
  X(pa_context_set_sink_volume_by_name)     \
  X(pa_context_set_state_callback)          \
  X(pa_context_set_subscribe_callback)      \
  X(pa_context_subscribe)                   \
  X(pa_context_unref)                       \
  X(pa_operation_cancel)                    \
  X(pa_operation_get_state)                 \
  X(pa_operation_unref)                     \
  X(pa_proplist_free)                       \
  X(pa_proplist_gets)                       \
  X(pa_proplist_new)                        \
  X(pa_proplist_sets)                       \
  X(pa_sample_spec_valid)                   \
  X(pa_simple_drain)                        \
  X(pa_simple_flush)                        \
  X(pa_simple_free)                         \
  X(pa_simple_new)                          \
  X(pa_simple_write)                        \
  X(pa_stream_begin_write)                  \
  X(pa_stream_cancel_write)                 \
  X(pa_stream_connect_playback)             \
  X(pa_stream_connect_record)               \
  X(pa_stream_cork)                         \
  X(pa_stream_disconnect)                   \
  X(pa_stream_drop)                         \
  X(pa_stream_flush)                        \
  X(pa_stream_get_device_index)             \
  X(pa_stream_get_device_name)              \
  X(pa_stream_get_state)                    \
  X(pa_stream_get_time)                     \
  X(pa_stream_get_timing_info)              \
  X(pa_stream_new_with_proplist)            \
  X(pa_stream_peek)                         \
  X(pa_stream_readable_size)                \
  X(pa_stream_set_latency_update_callback)  \
  X(pa_stream_set_read_callback)            \
  X(pa_stream_set_state_callback)           \
  X(pa_stream_set_write_callback)           \
  X(pa_stream_unref)                        \
  X(pa_stream_update_timing_info)           \
  X(pa_stream_writable_size)                \
  X(pa_stream_write)                        \
  X(pa_strerror)                            \
  X(pa_threaded_mainloop_free)              \
  X(pa_threaded_mainloop_get_api)           \
  X(pa_threaded_mainloop_lock)              \
  X(pa_threaded_mainloop_new)               \
  X(pa_threaded_mainloop_signal)            \
  X(pa_threaded_mainloop_start)             \
  X(pa_threaded_mainloop_stop)              \
  X(pa_threaded_mainloop_unlock)            \
  X(pa_threaded_mainloop_wait)              \
  X(pa_usec_to_bytes)

namespace Orvanta::audio {

struct PulseFunctions {
  ORVANTA_PULSE_FUNCTIONS(ORVANTA_RUNTIME_POINTER)
};

const PulseFunctions* loadPulse(QString* failure = nullptr);
// Only where loadPulse() succeeded.
const PulseFunctions& pulse();
QString pulseErrorText(int error);

struct PulseProplistDeleter {
  void operator()(pa_proplist* list) const { pulse().pa_proplist_free(list); }
};
using PulseProplist = std::unique_ptr<pa_proplist, PulseProplistDeleter>;

// How the sound server lists the application's streams.
inline constexpr auto pulseApplicationName = "Orvanta";
inline constexpr auto pulseApplicationID = "com.kestrelwood.Tessarine";

// A context on `loop` that the server lists under the application's name and id.
pa_context* newApplicationContext(pa_threaded_mainloop* loop);

// Ends a threaded loop's connection: under the loop's lock (when it runs)
// `beforeContext` lets go of the connection's streams, then the context is
// disconnected; then the loop stops and is freed. Any pointer may be null.
void endPulseConnection(pa_threaded_mainloop* loop, bool loopRunning, pa_context* context,
                        const std::function<void()>& beforeContext = {});

// The GUI thread never waits longer than this for the sound server; a
// server that is stopped or hung then reads as not available.
inline constexpr std::chrono::milliseconds guiThreadCallDeadline{1'000};
// guiThreadCallDeadline on the GUI thread and while a BoundedSoundServerCalls
// (PulseControl.h) lives on the calling thread; elsewhere none.
std::optional<std::chrono::milliseconds> callDeadline();

// Off the GUI thread, a server that has not answered in this time reads as
// not available: a worker someone waits on (a quit) is let go.
inline constexpr std::chrono::milliseconds workerCallDeadline{5'000};
// Past a call's own deadline on its loop, for its answer to come back.
inline constexpr std::chrono::milliseconds callAnswerGrace{250};
// callDeadline(), or workerCallDeadline where that has none.
std::chrono::milliseconds boundedCallDeadline();

// Runs `task` on a thread of its own and waits for it until `within` has
// passed, by the steady clock rather than by any sound-server loop; false
// when it had not ended by then. The thread is never joined: a task whose
// loop thread does not come back (held inside libpulse, its lock taken)
// holds only that thread, never the caller or a quit. `task` owns what it
// uses, since it may outlive the caller.
bool runOnConnectionThread(std::function<void()> task, std::chrono::milliseconds within);

// As runOnConnectionThread, for a call with a result: the result when it
// came within `within`; otherwise nothing, and one that comes later is
// dropped on the call's own thread.
template <typename Result>
std::optional<Result> callOnConnectionThread(std::function<Result()> call, std::chrono::milliseconds within) {
  struct Answer {
    std::mutex mutex;
    std::optional<Result> result;
    bool abandoned = false;
  };
  auto answer = std::make_shared<Answer>();
  (void)runOnConnectionThread(
      [answer, call = std::move(call)]() mutable {
        std::optional<Result> result(call());
        call = nullptr;
        std::lock_guard lock(answer->mutex);
        if (!answer->abandoned) answer->result = std::move(result);
      },
      within);
  std::lock_guard lock(answer->mutex);
  answer->abandoned = true;
  return std::move(answer->result);
}

// A deadline for waits on a threaded loop: a time event on the loop marks
// it passed and wakes the waiter. Made and destroyed under the loop's lock,
// or before the loop runs.
class PulseWaitDeadline {
 public:
  // Without `within`, wait() waits as long as it takes.
  PulseWaitDeadline(pa_threaded_mainloop* loop, std::optional<std::chrono::milliseconds> within);
  ~PulseWaitDeadline() { disarm(); }
  PulseWaitDeadline(const PulseWaitDeadline&) = delete;
  PulseWaitDeadline& operator=(const PulseWaitDeadline&) = delete;

  // Waits for the loop's next signal; false, at once, once the deadline has
  // passed.
  bool wait();
  // Until `operation` is over; on the deadline it is cancelled, so its
  // callback never runs. Unrefs it either way; false when it timed out.
  bool finish(pa_operation* operation);
  bool hasPassed() const { return passed_; }
  void disarm();

 private:
  static void reached(pa_mainloop_api*, pa_time_event*, const timeval*, void* self);

  pa_threaded_mainloop* loop_;
  pa_time_event* event_ = nullptr;
  bool passed_ = false;
};

}  // namespace Orvanta::audio
