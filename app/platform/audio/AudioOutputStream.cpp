#include "app/platform/audio/AudioOutputStream.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "app/platform/audio/PulseControl.h"
#include "app/platform/audio/PulseLibrary.h"

namespace Orvanta {

namespace {

using audio::pulse;

void outputStreamSignal(pa_threaded_mainloop* loop) { pulse().pa_threaded_mainloop_signal(loop, 0); }

// The server's latest timing report as the stream's callback left it, read
// without the loop's lock (a sequence lock): one writer, the loop's thread;
// any number of readers, which never wait for the loop.
class TimingReport {
 public:
  struct Values {
    // What had been heard when the report was made.
    std::int64_t heardUsec = 0;
    bool playing = false;
    std::chrono::steady_clock::time_point arrived;
  };

  void publish(const Values& values) {
    const auto at = sequence_.load(std::memory_order_relaxed);
    sequence_.store(at + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    heardUsec_.store(values.heardUsec, std::memory_order_relaxed);
    playing_.store(values.playing, std::memory_order_relaxed);
    arrived_.store(values.arrived.time_since_epoch().count(), std::memory_order_relaxed);
    sequence_.store(at + 2, std::memory_order_release);
  }

  // Empty until the first report.
  std::optional<Values> read() const {
    for (;;) {
      const auto before = sequence_.load(std::memory_order_acquire);
      if (before == 0) return std::nullopt;
      if ((before & 1U) != 0) continue;
      const Values values{heardUsec_.load(std::memory_order_relaxed), playing_.load(std::memory_order_relaxed),
                          std::chrono::steady_clock::time_point(
                              std::chrono::steady_clock::duration(arrived_.load(std::memory_order_relaxed)))};
      std::atomic_thread_fence(std::memory_order_acquire);
      if (sequence_.load(std::memory_order_relaxed) == before) return values;
    }
  }

 private:
  std::atomic<std::uint64_t> sequence_{0};
  std::atomic<std::int64_t> heardUsec_{0};
  std::atomic<bool> playing_{false};
  std::atomic<std::chrono::steady_clock::rep> arrived_{0};
};

}  // namespace

// One connection to the server: its loop, context and stream, and the
// engine as the stream's callback sees it. Shared with the thread that makes
// it, which outlives the stream when the loop's thread is held, so the
// engine can be let go while the connection still stands.
struct AudioOutputStream::Connection {
  Connection(AudioEngine& engine, const Options& options)
      : engine(&engine),
        options(options),
        spec{PA_SAMPLE_FLOAT32LE, static_cast<uint32_t>(options.format.sampleRate),
             static_cast<uint8_t>(options.format.channels)},
        frameBytes(sizeof(float) * static_cast<std::size_t>(options.format.channels)) {
    if (engine.layout() == AudioLayout::planar) {
      planes.assign(static_cast<std::size_t>(options.format.channels),
                    std::vector<float>(AudioEngine::streamBlockFrames));
      for (auto& plane : planes) planePointers.push_back(plane.data());
    }
  }
  ~Connection() { disconnect(); }

  // Null once the stream's owner let it go; `inside` counts the callbacks
  // running it.
  std::atomic<AudioEngine*> engine;
  std::atomic<int> inside{0};
  const Options options;
  const pa_sample_spec spec;
  const std::size_t frameBytes;
  // Scratch for planar engines, interleaved into the server's buffer.
  std::vector<std::vector<float>> planes;
  std::vector<float*> planePointers;

  pa_threaded_mainloop* loop = nullptr;
  pa_context* context = nullptr;
  pa_stream* stream = nullptr;
  bool loopRunning = false;
  // The context or the stream failed (the server went away or restarted),
  // or the server or the loop did not answer a call in time.
  std::atomic<bool> lost{false};
  // The loop did not come back to a call in time: no later call waits for it.
  std::atomic<bool> hung{false};
  // Whether the owner wants it uncorked; each cork applies the latest.
  std::atomic<bool> running{false};
  // The stream's write index at the last flush.
  std::atomic<std::int64_t> flushUsec{0};
  TimingReport timing;

  // No callback starts the engine again; one already running it may still
  // be, until waitEngineOut() (the engine never waits, so not for long).
  void letEngineGo() { engine.store(nullptr); }
  void waitEngineOut() const {
    while (inside.load() != 0) std::this_thread::yield();
  }

  void disconnect() {
    if (loop == nullptr) return;
    audio::endPulseConnection(loop, loopRunning, context, [this] {
      if (stream == nullptr) return;
      const auto& pa = pulse();
      pa.pa_stream_set_write_callback(stream, nullptr, nullptr);
      pa.pa_stream_set_latency_update_callback(stream, nullptr, nullptr);
      pa.pa_stream_set_state_callback(stream, nullptr, nullptr);
      pa.pa_stream_disconnect(stream);
      pa.pa_stream_unref(stream);
    });
    stream = nullptr;
    context = nullptr;
    loopRunning = false;
    loop = nullptr;
  }

  // The reason the connection failed; empty once the stream is ready.
  QString connectStream(std::chrono::milliseconds within) {
    const auto& pa = pulse();
    loop = pa.pa_threaded_mainloop_new();
    if (loop == nullptr) return QStringLiteral("the sound server loop could not be made");
    context = audio::newApplicationContext(loop);
    if (context == nullptr) return QStringLiteral("no context");
    pa.pa_context_set_state_callback(context, contextChanged, this);
    if (pa.pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
      return audio::pulseErrorText(pa.pa_context_errno(context));
    }
    pa.pa_threaded_mainloop_lock(loop);
    if (pa.pa_threaded_mainloop_start(loop) < 0) {
      pa.pa_threaded_mainloop_unlock(loop);
      return QStringLiteral("the sound server loop could not start");
    }
    loopRunning = true;
    const QString failure = openStream(within);
    pa.pa_threaded_mainloop_unlock(loop);
    return failure;
  }

  // Under the loop's lock.
  QString openStream(std::chrono::milliseconds within) {
    const auto& pa = pulse();
    const auto reason = [&] { return audio::pulseErrorText(pa.pa_context_errno(context)); };
    // The loop's own deadline ends a connection the server does not answer;
    // the caller's, on the steady clock, also covers a loop that is held.
    audio::PulseWaitDeadline deadline(loop, within);
    for (;;) {
      const auto state = pa.pa_context_get_state(context);
      if (state == PA_CONTEXT_READY) break;
      if (!PA_CONTEXT_IS_GOOD(state)) return reason();
      if (!deadline.wait()) return audio::soundServerNotAvailableText();
    }
    audio::PulseProplist properties(pa.pa_proplist_new());
    pa.pa_proplist_sets(properties.get(), PA_PROP_MEDIA_ROLE, options.role);
    stream = pa.pa_stream_new_with_proplist(context, options.name, &spec, nullptr, properties.get());
    if (stream == nullptr) return reason();
    pa.pa_stream_set_state_callback(stream, streamChanged, this);
    pa.pa_stream_set_write_callback(stream, writeRequested, this);
    pa.pa_stream_set_latency_update_callback(stream, timingReported, this);
    pa_buffer_attr attributes{};
    attributes.maxlength = static_cast<uint32_t>(-1);
    attributes.tlength =
        static_cast<uint32_t>(pa.pa_usec_to_bytes(static_cast<pa_usec_t>(options.targetLatency.count()), &spec));
    attributes.prebuf = static_cast<uint32_t>(-1);
    attributes.minreq = static_cast<uint32_t>(-1);
    attributes.fragsize = static_cast<uint32_t>(-1);
    // The played time is interpolated here, not by the library: its
    // estimate runs on through a long corked wait and, held monotonic,
    // then stands still for as long as the wait once the stream plays.
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED | PA_STREAM_AUTO_TIMING_UPDATE |
                                                      PA_STREAM_ADJUST_LATENCY);
    if (pa.pa_stream_connect_playback(stream, nullptr, &attributes, flags, nullptr, nullptr) < 0) return reason();
    for (;;) {
      const auto state = pa.pa_stream_get_state(stream);
      if (state == PA_STREAM_READY) break;
      if (!PA_STREAM_IS_GOOD(state)) return reason();
      if (!deadline.wait()) return audio::soundServerNotAvailableText();
    }
    return {};
  }

  static void contextChanged(pa_context* context, void* self) {
    auto* connection = static_cast<Connection*>(self);
    if (!PA_CONTEXT_IS_GOOD(pulse().pa_context_get_state(context))) {
      connection->lost.store(true, std::memory_order_release);
    }
    outputStreamSignal(connection->loop);
  }
  static void streamChanged(pa_stream* stream, void* self) {
    auto* connection = static_cast<Connection*>(self);
    if (!PA_STREAM_IS_GOOD(pulse().pa_stream_get_state(stream))) {
      connection->lost.store(true, std::memory_order_release);
    }
    outputStreamSignal(connection->loop);
  }
  static void operationDone(pa_stream*, int, void* loop) {
    outputStreamSignal(static_cast<pa_threaded_mainloop*>(loop));
  }
  static void writeRequested(pa_stream*, size_t, void* self) { static_cast<Connection*>(self)->fillStream(); }
  static void timingReported(pa_stream* stream, void* self) {
    auto* connection = static_cast<Connection*>(self);
    const pa_timing_info* timing = pulse().pa_stream_get_timing_info(stream);
    if (timing == nullptr) return;
    TimingReport::Values heard;
    heard.arrived = std::chrono::steady_clock::now();
    heard.playing = timing->playing != 0;
    heard.heardUsec = connection->usecAt(timing->read_index);
    if (heard.playing) {
      if (timing->read_index_corrupt == 0) heard.heardUsec += static_cast<std::int64_t>(timing->transport_usec);
      heard.heardUsec -= static_cast<std::int64_t>(timing->sink_usec);
    }
    connection->timing.publish(heard);
  }

  std::int64_t usecAt(std::int64_t index) const {
    return static_cast<std::int64_t>(
        pulse().pa_bytes_to_usec(static_cast<uint64_t>(std::max<std::int64_t>(index, 0)), &spec));
  }

  // The stream's thread, or fill() under the loop's lock. No allocation, no
  // lock, no log: the buffer is the server's own.
  void fillStream() noexcept {
    inside.fetch_add(1);
    if (AudioEngine* running = engine.load()) fillStream(*running);
    inside.fetch_sub(1);
  }

  void fillStream(AudioEngine& engine) noexcept {
    RealtimeAudioScope realtime;
    const auto& pa = pulse();
    const std::size_t writableBytes = pa.pa_stream_writable_size(stream);
    if (writableBytes == static_cast<std::size_t>(-1)) return;
    std::size_t remaining = writableBytes / frameBytes;
    while (remaining > 0) {
      std::size_t asked = std::min(remaining, AudioEngine::streamBlockFrames);
      void* data = nullptr;
      std::size_t bytes = asked * frameBytes;
      if (pa.pa_stream_begin_write(stream, &data, &bytes) < 0 || data == nullptr) return;
      asked = std::min(asked, bytes / frameBytes);
      std::size_t made = 0;
      if (asked > 0) {
        auto* samples = static_cast<float*>(data);
        const int channels = options.format.channels;
        if (planes.empty()) {
          made = engine.process(
              AudioBlock::interleaved({samples, asked * static_cast<std::size_t>(channels)}, channels, asked));
        } else {
          made = engine.process(AudioBlock::planar(planePointers.data(), channels, asked));
        }
        made = std::min(made, asked);
        if (!planes.empty()) interleave(planePointers.data(), channels, made, samples);
      }
      if (made == 0) {
        pa.pa_stream_cancel_write(stream);
        return;
      }
      pa.pa_stream_write(stream, data, made * frameBytes, nullptr, 0, PA_SEEK_RELATIVE);
      remaining -= made;
      if (made < asked) return;
    }
  }

  // Under the loop's lock: corked unless the owner wants it running now, so
  // calls that end in another order still leave the latest wish.
  static bool corkAsWanted(Connection& c, std::chrono::milliseconds) {
    const auto& pa = pulse();
    if (pa_operation* corking = pa.pa_stream_cork(c.stream, c.running.load() ? 0 : 1, nullptr, nullptr)) {
      pa.pa_operation_unref(corking);
    }
    return true;
  }

  // Under the loop's lock, with the callback kept out.
  void resetEngine() {
    inside.fetch_add(1);
    if (AudioEngine* running = engine.load()) running->reset();
    inside.fetch_sub(1);
  }

  // Runs `work` under the loop's lock on a thread of its own and waits for
  // it by the steady clock, as the connection is made: the loop's own
  // deadline is a timer that cannot fire while its thread is held. False
  // when `work` failed or did not end in time; the stream then reads as lost.
  static bool call(const std::shared_ptr<Connection>& connection,
                   std::function<bool(Connection&, std::chrono::milliseconds)> work) {
    if (connection->hung.load()) return false;
    const auto within = audio::boundedCallDeadline();
    const auto worked = audio::callOnConnectionThread<bool>(
        [connection, work = std::move(work), within] {
          const auto& pa = pulse();
          pa.pa_threaded_mainloop_lock(connection->loop);
          const bool done = work(*connection, within);
          pa.pa_threaded_mainloop_unlock(connection->loop);
          return done;
        },
        within + audio::callAnswerGrace);
    if (!worked) connection->hung.store(true);
    if (!worked.value_or(false)) connection->lost.store(true, std::memory_order_release);
    return worked.value_or(false);
  }
};

struct AudioOutputStream::State {
  State(AudioEngine& engine, Options options) : engine(engine), options(options) { engine.prepare(options.format); }
  ~State() {
    end(std::move(connection));
    end(std::move(givenUp));
  }

  AudioEngine& engine;
  const Options options;
  // Made once connect() succeeds, and kept.
  std::shared_ptr<Connection> connection;
  // The last connection that did not answer in time: its thread may still
  // make it, so the engine is waited out of it before the engine can go.
  std::shared_ptr<Connection> givenUp;
  // Set once the stream is ready. Under connectMutex with `running`, so
  // that a start while connecting is not lost.
  std::atomic<bool> connected{false};
  std::atomic<bool> running{false};
  std::mutex connectMutex;
  // Without a server: a stopwatch that runs while running.
  mutable std::mutex stopwatchMutex;
  std::chrono::steady_clock::duration ranBefore{};
  std::chrono::steady_clock::time_point runningSince;

  // Lets the engine go at once, then ends the connection on a thread of its
  // own, waited for no longer than a call to the server: a loop held inside
  // libpulse holds neither the stream's owner nor a quit.
  static void end(std::shared_ptr<Connection> connection) {
    if (!connection) return;
    connection->letEngineGo();
    connection->waitEngineOut();
    (void)audio::runOnConnectionThread([connection = std::move(connection)]() mutable { connection.reset(); },
                                       audio::guiThreadCallDeadline);
  }
};

AudioOutputStream::AudioOutputStream(AudioEngine& engine, Options options)
    : state_(std::make_unique<State>(engine, options)) {}

AudioOutputStream::~AudioOutputStream() = default;

std::expected<void, QString> AudioOutputStream::connect() {
  State& s = *state_;
  if (s.connected.load()) return {};
  if (QString failure; audio::loadPulse(&failure) == nullptr) {
    return std::unexpected(QStringLiteral("its library did not load: ") + failure);
  }
  // The connection is made on a thread of its own and waited for by the
  // steady clock: its own deadline is a timer of its loop, which cannot fire
  // while the loop's thread is held.
  const auto within = audio::boundedCallDeadline();
  // A connection given up earlier may still run a block of the engine.
  if (s.givenUp) s.givenUp->waitEngineOut();
  auto connection = std::make_shared<Connection>(s.engine, s.options);
  auto failure = std::make_shared<QString>();
  const bool answered = audio::runOnConnectionThread(
      [connection, failure, within] { *failure = connection->connectStream(within); }, within + audio::callAnswerGrace);
  if (!answered) {
    // Its loop's thread may be held, even inside a block of the engine: let
    // go without waiting for it here.
    connection->letEngineGo();
    State::end(std::exchange(s.givenUp, std::move(connection)));
    return std::unexpected(audio::soundServerNotAvailableText());
  }
  if (!failure->isEmpty()) {
    State::end(std::move(connection));
    return std::unexpected(*failure);
  }
  {
    std::lock_guard lock(s.connectMutex);
    connection->running.store(s.running.load());
    s.connection = connection;
    s.connected.store(true);
  }
  // Started corked: a start that came while connecting uncorks it now.
  if (connection->running.load()) (void)Connection::call(connection, Connection::corkAsWanted);
  return {};
}

bool AudioOutputStream::hasServer() const { return state_->connected.load(); }

bool AudioOutputStream::serverLost() const {
  return state_->connected.load() && state_->connection->lost.load(std::memory_order_acquire);
}

const AudioFormat& AudioOutputStream::format() const { return state_->options.format; }

bool AudioOutputStream::setRunning(bool running) {
  State& s = *state_;
  std::shared_ptr<Connection> connection;
  {
    std::lock_guard connecting(s.connectMutex);
    if (!s.connected.load()) {
      std::lock_guard lock(s.stopwatchMutex);
      if (running == s.running.load()) return true;
      const auto now = std::chrono::steady_clock::now();
      if (running) {
        s.runningSince = now;
      } else {
        s.ranBefore += now - s.runningSince;
      }
      s.running.store(running);
      return true;
    }
    connection = s.connection;
    s.running.store(running, std::memory_order_release);
    connection->running.store(running);
  }
  return Connection::call(connection, Connection::corkAsWanted);
}

bool AudioOutputStream::flush() {
  State& s = *state_;
  if (!s.connected.load()) {
    s.engine.reset();
    std::lock_guard lock(s.stopwatchMutex);
    s.ranBefore = {};
    s.runningSince = std::chrono::steady_clock::now();
    return true;
  }
  return Connection::call(s.connection, [](Connection& c, std::chrono::milliseconds within) {
    const auto& pa = pulse();
    // The callback cannot run while the lock is held; while the waits below
    // let it, the engine has just been reset.
    c.resetEngine();
    audio::PulseWaitDeadline deadline(c.loop, within);
    if (!deadline.finish(pa.pa_stream_flush(c.stream, Connection::operationDone, c.loop)) ||
        !deadline.finish(pa.pa_stream_update_timing_info(c.stream, Connection::operationDone, c.loop))) {
      return false;
    }
    // The first frame written from now on is at the stream's write index.
    const pa_timing_info* timing = pa.pa_stream_get_timing_info(c.stream);
    c.flushUsec.store(timing != nullptr ? c.usecAt(timing->write_index) : 0);
    return true;
  });
}

void AudioOutputStream::fill() {
  State& s = *state_;
  if (!s.connected.load()) return;
  (void)Connection::call(s.connection, [](Connection& c, std::chrono::milliseconds) {
    c.fillStream();
    return true;
  });
}

std::optional<std::chrono::microseconds> AudioOutputStream::playedTime() const {
  State& s = *state_;
  if (!s.connected.load()) {
    std::lock_guard lock(s.stopwatchMutex);
    auto ran = s.ranBefore;
    if (s.running.load()) ran += std::chrono::steady_clock::now() - s.runningSince;
    return std::chrono::duration_cast<std::chrono::microseconds>(ran);
  }
  // What the stream's callback left: no wait for the loop, whatever it does.
  const Connection& c = *s.connection;
  const auto report = c.timing.read();
  if (!report) return std::nullopt;
  auto heardUsec = report->heardUsec;
  // On from the report only while uncorked: a report from before a cork
  // still says playing.
  if (report->playing && s.running.load(std::memory_order_acquire)) {
    heardUsec +=
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - report->arrived)
            .count();
  }
  return std::chrono::microseconds(std::max<std::int64_t>(heardUsec - c.flushUsec.load(), 0));
}

std::optional<std::chrono::steady_clock::time_point> AudioOutputStream::timingReportedAt() const {
  State& s = *state_;
  if (!s.connected.load()) return std::nullopt;
  const auto report = s.connection->timing.read();
  if (!report) return std::nullopt;
  return report->arrived;
}

}  // namespace Orvanta
