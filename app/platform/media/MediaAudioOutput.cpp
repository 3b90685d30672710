#include "app/platform/media/MediaAudioOutput.h"

#include <QLoggingCategory>
#include <QString>

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstring>
#include <mutex>
#include <vector>

#include "app/platform/RuntimeLibrary.h"

namespace Orvanta::media {

namespace {

Q_LOGGING_CATEGORY(audioOutputLog, "orvanta.media")

// The sound server's client library, opened with the first player.
#define ORVANTA_AUDIO_OUTPUT_PULSE_FUNCTIONS(X) \
  X(pa_bytes_to_usec)                           \
  X(pa_context_connect)                         \
  X(pa_context_disconnect)                      \
  X(pa_context_errno)                           \
  X(pa_context_get_state)                       \
  X(pa_context_new_with_proplist)               \
  X(pa_context_set_state_callback)              \
  X(pa_context_unref)                           \
  X(pa_operation_get_state)                     \
  X(pa_operation_unref)                         \
  X(pa_proplist_free)                           \
  X(pa_proplist_new)                            \
  X(pa_proplist_sets)                           \
  X(pa_stream_begin_write)                      \
  X(pa_stream_cancel_write)                     \
  X(pa_stream_connect_playback)                 \
  X(pa_stream_cork)                             \
  X(pa_stream_disconnect)                       \
  X(pa_stream_flush)                            \
  X(pa_stream_get_state)                        \
  X(pa_stream_get_time)                         \
  X(pa_stream_get_timing_info)                  \
  X(pa_stream_new_with_proplist)                \
  X(pa_stream_set_state_callback)               \
  X(pa_stream_set_write_callback)               \
  X(pa_stream_unref)                            \
  X(pa_stream_update_timing_info)               \
  X(pa_stream_writable_size)                    \
  X(pa_stream_write)                            \
  X(pa_strerror)                                \
  X(pa_threaded_mainloop_free)                  \
  X(pa_threaded_mainloop_get_api)               \
  X(pa_threaded_mainloop_lock)                  \
  X(pa_threaded_mainloop_new)                   \
  X(pa_threaded_mainloop_signal)                \
  X(pa_threaded_mainloop_start)                 \
  X(pa_threaded_mainloop_stop)                  \
  X(pa_threaded_mainloop_unlock)                \
  X(pa_threaded_mainloop_wait)                  \
  X(pa_usec_to_bytes)

ORVANTA_RUNTIME_FUNCTIONS(AudioOutputPulseFunctions, audioOutputLoadPulse, "libpulse.so.0",
                          ORVANTA_AUDIO_OUTPUT_PULSE_FUNCTIONS)

const AudioOutputPulseFunctions& audioOutputPulse() { return *audioOutputLoadPulse(); }

constexpr std::size_t audioOutputFrameBytes = sizeof(float) * MediaAudioOutput::channels;
constexpr pa_sample_spec audioOutputSpec{PA_SAMPLE_FLOAT32LE, MediaAudioOutput::sampleRate,
                                         MediaAudioOutput::channels};
// The stream's own buffer: short, so a seek or a pause is heard at once.
constexpr pa_usec_t audioOutputTargetLatencyUsec = 50'000;

// Single producer, single consumer; indices count frames and only grow.
class AudioOutputRing {
 public:
  explicit AudioOutputRing(std::size_t frames)
      : capacity_(std::bit_ceil(std::max<std::size_t>(frames, 1024))),
        samples_(capacity_ * MediaAudioOutput::channels) {}

  std::size_t capacity() const { return capacity_; }
  std::size_t readable() const { return write_.load(std::memory_order_acquire) - read_.load(std::memory_order_acquire); }
  std::size_t writable() const { return capacity_ - readable(); }

  std::size_t write(std::span<const float> interleaved) {
    const std::size_t at = write_.load(std::memory_order_relaxed);
    const std::size_t free = capacity_ - (at - read_.load(std::memory_order_acquire));
    const std::size_t frames = std::min(free, interleaved.size() / MediaAudioOutput::channels);
    copy(interleaved.data(), at, frames, [&](float* ring, const float* from, std::size_t count) {
      std::memcpy(ring, from, count * sizeof(float));
    });
    write_.store(at + frames, std::memory_order_release);
    return frames;
  }

  std::size_t read(float* out, std::size_t frames, float volume) {
    const std::size_t at = read_.load(std::memory_order_relaxed);
    const std::size_t count = std::min(frames, write_.load(std::memory_order_acquire) - at);
    copy(out, at, count, [&](float* ring, float* to, std::size_t samples) {
      for (std::size_t i = 0; i < samples; ++i) to[i] = ring[i] * volume;
    });
    read_.store(at + count, std::memory_order_release);
    return count;
  }

  // Only while neither side runs.
  void clear() { read_.store(write_.load(std::memory_order_acquire), std::memory_order_release); }

 private:
  // Calls `part(ringSamples, outsideSamples, sampleCount)` for the one or
  // two pieces that `frames` frames from ring index `at` make.
  template <typename Outside, typename Part>
  void copy(Outside* outside, std::size_t at, std::size_t frames, Part part) {
    const std::size_t start = at & (capacity_ - 1);
    const std::size_t first = std::min(frames, capacity_ - start);
    constexpr std::size_t channels = MediaAudioOutput::channels;
    part(samples_.data() + start * channels, outside, first * channels);
    if (first < frames) part(samples_.data(), outside + first * channels, (frames - first) * channels);
  }

  const std::size_t capacity_;
  std::vector<float> samples_;
  std::atomic<std::size_t> write_{0};
  std::atomic<std::size_t> read_{0};
};

struct AudioOutputProplistDeleter {
  void operator()(pa_proplist* list) const { audioOutputPulse().pa_proplist_free(list); }
};

}  // namespace

struct MediaAudioOutput::State {
  explicit State(Options options) : ring(options.ringFrames), streamName(options.streamName) {}

  AudioOutputRing ring;
  const char* streamName;
  // Enough for the stream's buffer, so the first frames after a flush are
  // not followed by an underrun.
  std::size_t primeFrames = 4'096;
  std::atomic<float> volume{1};
  std::atomic<bool> playing{false};
  std::atomic<bool> primed{false};
  std::atomic<bool> ended{false};
  std::atomic<bool> needsKick{false};
  std::atomic<std::uint64_t> underruns{0};
  // Silence the callback put in since the last flush, before the end.
  std::atomic<std::int64_t> silenceFrames{0};

  pa_threaded_mainloop* loop = nullptr;
  pa_context* context = nullptr;
  pa_stream* stream = nullptr;
  bool loopRunning = false;
  // Set once the stream is ready; until then (and for good without a
  // server) the monotonic clock counts. Under connectMutex with `playing`,
  // so that a play while connecting is not lost.
  std::atomic<bool> connected{false};
  std::mutex connectMutex;

  mutable std::mutex clockMutex;
  MediaTime base;
  bool held = true;
  std::uint64_t heldToken = 0;
  std::int64_t flushUsec = 0;
  mutable MediaTime lastClock;
  // Without a server.
  std::chrono::steady_clock::duration heardBeforeRun{};
  std::chrono::steady_clock::time_point runningSince;

  ~State() { disconnect(); }

  void disconnect() {
    if (loop == nullptr) return;
    const auto& pa = audioOutputPulse();
    if (loopRunning) pa.pa_threaded_mainloop_lock(loop);
    if (stream != nullptr) {
      pa.pa_stream_set_write_callback(stream, nullptr, nullptr);
      pa.pa_stream_set_state_callback(stream, nullptr, nullptr);
      pa.pa_stream_disconnect(stream);
      pa.pa_stream_unref(stream);
      stream = nullptr;
    }
    if (context != nullptr) {
      pa.pa_context_set_state_callback(context, nullptr, nullptr);
      pa.pa_context_disconnect(context);
      pa.pa_context_unref(context);
      context = nullptr;
    }
    if (loopRunning) {
      pa.pa_threaded_mainloop_unlock(loop);
      pa.pa_threaded_mainloop_stop(loop);
      loopRunning = false;
    }
    pa.pa_threaded_mainloop_free(loop);
    loop = nullptr;
  }

  // The reason the connection failed; empty once the stream is ready.
  QString connectStream() {
    const auto& pa = audioOutputPulse();
    loop = pa.pa_threaded_mainloop_new();
    if (loop == nullptr) return QStringLiteral("the sound server loop could not be made");
    std::unique_ptr<pa_proplist, AudioOutputProplistDeleter> properties(pa.pa_proplist_new());
    pa.pa_proplist_sets(properties.get(), PA_PROP_APPLICATION_NAME, "Orvanta");
    pa.pa_proplist_sets(properties.get(), PA_PROP_APPLICATION_ID, "com.kestrelwood.Tessarine");
    context = pa.pa_context_new_with_proplist(pa.pa_threaded_mainloop_get_api(loop), "Orvanta", properties.get());
    if (context == nullptr) return QStringLiteral("no context");
    pa.pa_context_set_state_callback(context, contextChanged, loop);
    if (pa.pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
      return QString::fromUtf8(pa.pa_strerror(pa.pa_context_errno(context)));
    }
    pa.pa_threaded_mainloop_lock(loop);
    if (pa.pa_threaded_mainloop_start(loop) < 0) {
      pa.pa_threaded_mainloop_unlock(loop);
      return QStringLiteral("the sound server loop could not start");
    }
    loopRunning = true;
    const QString failure = openStream();
    pa.pa_threaded_mainloop_unlock(loop);
    return failure;
  }

  // Under the loop's lock.
  QString openStream() {
    const auto& pa = audioOutputPulse();
    const auto reason = [&] { return QString::fromUtf8(pa.pa_strerror(pa.pa_context_errno(context))); };
    for (;;) {
      const auto state = pa.pa_context_get_state(context);
      if (state == PA_CONTEXT_READY) break;
      if (!PA_CONTEXT_IS_GOOD(state)) return reason();
      pa.pa_threaded_mainloop_wait(loop);
    }
    std::unique_ptr<pa_proplist, AudioOutputProplistDeleter> properties(pa.pa_proplist_new());
    pa.pa_proplist_sets(properties.get(), PA_PROP_MEDIA_ROLE, "video");
    stream = pa.pa_stream_new_with_proplist(context, streamName, &audioOutputSpec, nullptr, properties.get());
    if (stream == nullptr) return reason();
    pa.pa_stream_set_state_callback(stream, streamChanged, loop);
    pa.pa_stream_set_write_callback(stream, writeRequested, this);
    pa_buffer_attr attributes{};
    attributes.maxlength = static_cast<uint32_t>(-1);
    attributes.tlength = static_cast<uint32_t>(pa.pa_usec_to_bytes(audioOutputTargetLatencyUsec, &audioOutputSpec));
    attributes.prebuf = static_cast<uint32_t>(-1);
    attributes.minreq = static_cast<uint32_t>(-1);
    attributes.fragsize = static_cast<uint32_t>(-1);
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED | PA_STREAM_INTERPOLATE_TIMING |
                                                      PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_ADJUST_LATENCY);
    if (pa.pa_stream_connect_playback(stream, nullptr, &attributes, flags, nullptr, nullptr) < 0) return reason();
    for (;;) {
      const auto state = pa.pa_stream_get_state(stream);
      if (state == PA_STREAM_READY) break;
      if (!PA_STREAM_IS_GOOD(state)) return reason();
      pa.pa_threaded_mainloop_wait(loop);
    }
    return {};
  }

  static void contextChanged(pa_context*, void* loop) {
    audioOutputPulse().pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
  }
  static void streamChanged(pa_stream*, void* loop) {
    audioOutputPulse().pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
  }
  static void operationDone(pa_stream*, int, void* loop) {
    audioOutputPulse().pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
  }
  static void writeRequested(pa_stream*, size_t, void* self) { static_cast<State*>(self)->fillStream(); }

  // The stream's thread, or a kick under the loop's lock. No allocation
  // of ours, no lock, no log: the buffer is the server's own.
  void fillStream() {
    const auto& pa = audioOutputPulse();
    const std::size_t writableBytes = pa.pa_stream_writable_size(stream);
    if (writableBytes == static_cast<std::size_t>(-1) || writableBytes < audioOutputFrameBytes) return;
    const std::size_t wanted = writableBytes / audioOutputFrameBytes;
    const bool isEnded = ended.load(std::memory_order_acquire);
    const bool isPlaying = playing.load(std::memory_order_acquire);
    // Corked or just flushed, a short ring waits for more instead of
    // becoming silence that would push the sound late.
    const bool fillsSilence = isEnded || (isPlaying && primed.load(std::memory_order_acquire));
    std::size_t frames = wanted;
    if (!fillsSilence) {
      frames = std::min(wanted, ring.readable());
      if (frames < wanted) needsKick.store(true, std::memory_order_release);
      if (frames == 0) return;
    }
    void* data = nullptr;
    std::size_t bytes = frames * audioOutputFrameBytes;
    if (pa.pa_stream_begin_write(stream, &data, &bytes) < 0 || data == nullptr) return;
    frames = std::min(frames, bytes / audioOutputFrameBytes);
    if (frames == 0) {
      pa.pa_stream_cancel_write(stream);
      return;
    }
    auto* samples = static_cast<float*>(data);
    const std::size_t copied = ring.read(samples, frames, volume.load(std::memory_order_relaxed));
    if (copied < frames) {
      std::fill(samples + copied * channels, samples + frames * channels, 0.0F);
      if (!isEnded) {
        if (isPlaying) underruns.fetch_add(1, std::memory_order_relaxed);
        silenceFrames.fetch_add(static_cast<std::int64_t>(frames - copied), std::memory_order_relaxed);
      }
    }
    pa.pa_stream_write(stream, data, frames * audioOutputFrameBytes, nullptr, 0, PA_SEEK_RELATIVE);
  }

  // Under the loop's lock.
  void waitFor(pa_operation* operation) {
    if (operation == nullptr) return;
    const auto& pa = audioOutputPulse();
    while (pa.pa_operation_get_state(operation) == PA_OPERATION_RUNNING) pa.pa_threaded_mainloop_wait(loop);
    pa.pa_operation_unref(operation);
  }

  void kick() {
    if (!connected.load()) return;
    const auto& pa = audioOutputPulse();
    pa.pa_threaded_mainloop_lock(loop);
    fillStream();
    pa.pa_threaded_mainloop_unlock(loop);
  }

  MediaTime heardSince(std::chrono::steady_clock::duration heard) const {
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(heard).count();
    return base + MediaTime{micros, 1'000'000}.convertedTo(mediaTimescale);
  }
};

MediaAudioOutput::MediaAudioOutput(std::unique_ptr<State> state) : state_(std::move(state)) {}

MediaAudioOutput::~MediaAudioOutput() = default;

std::unique_ptr<MediaAudioOutput> MediaAudioOutput::create(Options options) {
  auto state = std::make_unique<State>(options);
  state->primeFrames = std::min(state->primeFrames, state->ring.capacity() / 2);
  return std::unique_ptr<MediaAudioOutput>(new MediaAudioOutput(std::move(state)));
}

void MediaAudioOutput::connect() {
  State& s = *state_;
  if (s.loop != nullptr || s.connected.load()) return;
  QString failure;
  if (audioOutputLoadPulse(&failure) == nullptr) {
    failure = QStringLiteral("its library did not load: ") + failure;
  } else {
    failure = s.connectStream();
    if (!failure.isEmpty()) s.disconnect();
  }
  if (!failure.isEmpty()) {
    qCInfo(audioOutputLog).noquote() << "No sound server (" + failure +
                                            "): playback is silent, timed by the monotonic clock";
    return;
  }
  std::lock_guard lock(s.connectMutex);
  const auto& pa = audioOutputPulse();
  pa.pa_threaded_mainloop_lock(s.loop);
  s.connected.store(true);
  // Started corked: a play that came while connecting uncorks it now.
  if (s.playing.load()) {
    if (pa_operation* corking = pa.pa_stream_cork(s.stream, 0, nullptr, nullptr)) pa.pa_operation_unref(corking);
  }
  pa.pa_threaded_mainloop_unlock(s.loop);
}

bool MediaAudioOutput::hasServer() const { return state_->connected.load(); }

void MediaAudioOutput::setPlaying(bool playing) {
  State& s = *state_;
  std::lock_guard connecting(s.connectMutex);
  if (!s.connected.load()) {
    std::lock_guard lock(s.clockMutex);
    if (playing == s.playing.load()) return;
    const auto now = std::chrono::steady_clock::now();
    if (playing) {
      s.runningSince = now;
    } else {
      s.heardBeforeRun += now - s.runningSince;
    }
    s.playing.store(playing);
    return;
  }
  const auto& pa = audioOutputPulse();
  pa.pa_threaded_mainloop_lock(s.loop);
  s.playing.store(playing, std::memory_order_release);
  if (pa_operation* corking = pa.pa_stream_cork(s.stream, playing ? 0 : 1, nullptr, nullptr)) {
    pa.pa_operation_unref(corking);
  }
  pa.pa_threaded_mainloop_unlock(s.loop);
}

void MediaAudioOutput::setVolume(float volume) { state_->volume.store(std::clamp(volume, 0.0F, 1.0F)); }

void MediaAudioOutput::holdClock(MediaTime time, std::uint64_t token) {
  std::lock_guard lock(state_->clockMutex);
  state_->base = time;
  state_->heldToken = token;
  state_->lastClock = time;
  state_->held = true;
}

MediaTime MediaAudioOutput::clock() const {
  State& s = *state_;
  if (!s.connected.load()) {
    std::lock_guard lock(s.clockMutex);
    if (s.held) return s.base;
    auto heard = s.heardBeforeRun;
    if (s.playing.load()) heard += std::chrono::steady_clock::now() - s.runningSince;
    return s.heardSince(heard);
  }
  const auto& pa = audioOutputPulse();
  pa.pa_threaded_mainloop_lock(s.loop);
  pa_usec_t streamUsec = 0;
  const bool known = pa.pa_stream_get_time(s.stream, &streamUsec) >= 0;
  std::lock_guard lock(s.clockMutex);
  MediaTime now = s.lastClock;
  if (s.held) {
    now = s.base;
  } else if (known) {
    const std::int64_t silenceUsec =
        s.silenceFrames.load(std::memory_order_relaxed) * 1'000'000 / MediaAudioOutput::sampleRate;
    const std::int64_t heardUsec = static_cast<std::int64_t>(streamUsec) - s.flushUsec - silenceUsec;
    // Silence is counted when written, a little before it is heard: the
    // clock waits rather than steps back.
    now = std::max(s.lastClock, s.heardSince(std::chrono::microseconds(std::max<std::int64_t>(heardUsec, 0))));
    s.lastClock = now;
  }
  pa.pa_threaded_mainloop_unlock(s.loop);
  return now;
}

std::size_t MediaAudioOutput::writableFrames() const { return state_->ring.writable(); }

std::size_t MediaAudioOutput::write(std::span<const float> interleaved) {
  State& s = *state_;
  const std::size_t taken = s.ring.write(interleaved);
  if (!s.primed.load(std::memory_order_acquire) &&
      (s.ring.readable() >= s.primeFrames || s.ring.writable() == 0)) {
    s.primed.store(true, std::memory_order_release);
    s.needsKick.store(true, std::memory_order_release);
  }
  if (s.needsKick.exchange(false, std::memory_order_acq_rel)) s.kick();
  return taken;
}

void MediaAudioOutput::markEnded() {
  state_->ended.store(true, std::memory_order_release);
  state_->kick();
}

void MediaAudioOutput::flush(std::uint64_t token) {
  State& s = *state_;
  if (!s.connected.load()) {
    s.ring.clear();
    std::lock_guard lock(s.clockMutex);
    if (token != s.heldToken) return;
    s.held = false;
    s.heardBeforeRun = {};
    s.runningSince = std::chrono::steady_clock::now();
    return;
  }
  const auto& pa = audioOutputPulse();
  pa.pa_threaded_mainloop_lock(s.loop);
  // The callback cannot run while the lock is held; while the waits below
  // let it, an empty, unprimed ring makes it write nothing.
  s.ring.clear();
  s.primed.store(false);
  s.ended.store(false);
  s.needsKick.store(false);
  s.silenceFrames.store(0);
  s.waitFor(pa.pa_stream_flush(s.stream, State::operationDone, s.loop));
  s.waitFor(pa.pa_stream_update_timing_info(s.stream, State::operationDone, s.loop));
  // The first frame written from now on is at the stream's write index.
  std::int64_t writeUsec = 0;
  if (const pa_timing_info* timing = pa.pa_stream_get_timing_info(s.stream)) {
    writeUsec = static_cast<std::int64_t>(
        pa.pa_bytes_to_usec(static_cast<uint64_t>(std::max<int64_t>(timing->write_index, 0)), &audioOutputSpec));
  }
  {
    std::lock_guard lock(s.clockMutex);
    s.flushUsec = writeUsec;
    if (token == s.heldToken) s.held = false;
    s.lastClock = s.base;
  }
  pa.pa_threaded_mainloop_unlock(s.loop);
}

std::uint64_t MediaAudioOutput::underrunCount() const { return state_->underruns.load(std::memory_order_relaxed); }

}  // namespace Orvanta::media
