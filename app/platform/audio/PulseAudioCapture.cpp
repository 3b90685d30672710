#include "app/platform/audio/PulseAudioCapture.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "app/platform/audio/CaptureBlockGrouper.h"
#include "app/platform/audio/PulseControl.h"
#include "app/platform/audio/PulseLibrary.h"

namespace Orvanta {

namespace {

using audio::pulse;

QString describe(int error) { return audio::pulseErrorText(error); }

}  // namespace

// The owner's handler as the stream sees it: let go at once when the
// connection's end outlasts its wait, a block being handed over finishing
// first.
struct PulseAudioCapture::HandlerGate {
  explicit HandlerGate(ChunkHandler handler) : handler(std::move(handler)) {}
  void hand(std::span<const std::byte> block) {
    handing.fetch_add(1);
    if (!gone.load()) handler(block);
    handing.fetch_sub(1);
  }
  void letGo() {
    gone.store(true);
    while (handing.load() != 0) std::this_thread::yield();
  }

  ChunkHandler handler;
  std::atomic<bool> gone{false};
  std::atomic<int> handing{0};
};

// The threaded main loop, its context and the one stream; every pa_* call
// on them except the loop's start and stop happens under the loop's lock.
struct PulseAudioCapture::Connection {
  pa_threaded_mainloop* loop = nullptr;
  pa_context* context = nullptr;
  pa_stream* stream = nullptr;
  std::shared_ptr<HandlerGate> handler;
  // Made once the format is known, before the stream connects.
  std::optional<CaptureBlockGrouper> blocks;
  bool loopRunning = false;
  bool sourceCancelsEcho = false;
  bool sourceFound = false;
  std::atomic<bool> ended{false};
  // Armed before the loop runs; freed under its lock.
  std::optional<audio::PulseWaitDeadline> deadline;

  ~Connection() {
    audio::endPulseConnection(loop, loopRunning, context, [this] {
      deadline.reset();
      if (stream == nullptr) return;
      pulse().pa_stream_set_read_callback(stream, nullptr, nullptr);
      pulse().pa_stream_set_state_callback(stream, nullptr, nullptr);
      // The take ends with what came since the last whole block.
      if (blocks) blocks->flush();
      pulse().pa_stream_disconnect(stream);
      pulse().pa_stream_unref(stream);
    });
  }

  static void signalLoop(void* loop) {
    pulse().pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
  }

  // Waits for the next event of the loop; false once the deadline passed.
  bool waitForChange() { return deadline->wait(); }

  static void contextChanged(pa_context*, void* loop) { signalLoop(loop); }
  static void streamChanged(pa_stream* stream, void* self) {
    auto* connection = static_cast<Connection*>(self);
    // A source that goes away ends a stream that may not move.
    if (!PA_STREAM_IS_GOOD(pulse().pa_stream_get_state(stream))) connection->ended.store(true);
    signalLoop(connection->loop);
  }

  static void readable(pa_stream* stream, size_t, void* self) {
    auto* connection = static_cast<Connection*>(self);
    while (pulse().pa_stream_readable_size(stream) > 0) {
      const void* data = nullptr;
      size_t length = 0;
      if (pulse().pa_stream_peek(stream, &data, &length) < 0 || length == 0) return;
      // A hole in the stream carries no samples.
      if (data != nullptr) connection->blocks->add(std::span(static_cast<const std::byte*>(data), length));
      pulse().pa_stream_drop(stream);
    }
  }

  static void sourceInfo(pa_context*, const pa_source_info* info, int eol, void* self) {
    auto* connection = static_cast<Connection*>(self);
    if (eol == 0 && info != nullptr) {
      connection->sourceFound = true;
      const std::string_view driver = info->driver != nullptr ? info->driver : "";
      const std::string_view name = info->name != nullptr ? info->name : "";
      // PulseAudio's echo canceller is its own module; PipeWire's names
      // its source after it.
      connection->sourceCancelsEcho = driver.find("echo-cancel") != std::string_view::npos ||
                                      name.find("echo-cancel") != std::string_view::npos;
    }
    signalLoop(connection->loop);
  }
};

PulseAudioCapture::PulseAudioCapture() = default;

PulseAudioCapture::~PulseAudioCapture() { stop(); }

// Ended on a thread of its own while this waits, as long as a call to the
// server, so the take's last block still reaches the handler; past that the
// handler is let go, and a loop held inside libpulse holds neither the
// caller nor a quit.
void PulseAudioCapture::stop() {
  if (!connection_) return;
  const std::shared_ptr<HandlerGate> gate = connection_->handler;
  const bool ended = audio::runOnConnectionThread(
      [connection = std::shared_ptr<Connection>(std::move(connection_))]() mutable { connection.reset(); },
      audio::guiThreadCallDeadline);
  if (!ended) gate->letGo();
}

bool PulseAudioCapture::isRunning() const { return connection_ != nullptr && !connection_->ended.load(); }

std::expected<std::unique_ptr<PulseAudioCapture>, QString> PulseAudioCapture::start(const Options& options,
                                                                                   ChunkHandler handler) {
  auto opened = open(options, std::move(handler));
  if (!opened) return std::unexpected(opened.error().text);
  return std::move(*opened);
}

std::expected<std::unique_ptr<PulseAudioCapture>, PulseAudioCapture::Failure> PulseAudioCapture::open(
    const Options& options, ChunkHandler handler) {
  QString missing;
  if (!audio::loadPulse(&missing)) {
    return std::unexpected(
        Failure{Failure::Step::library, QStringLiteral("The sound server's library could not be loaded: ") + missing});
  }
  // The GUI thread never waits longer on a server that does not answer, and
  // a worker no longer than a connection's deadline where none was asked.
  const auto callBound = audio::callDeadline();
  const bool ownDeadline = options.readyWithin && !(callBound && *callBound < *options.readyWithin);
  const auto within = ownDeadline ? *options.readyWithin : audio::boundedCallDeadline();
  auto gate = std::make_shared<HandlerGate>(std::move(handler));
  // Opened on a thread of its own and waited for by the steady clock: the
  // stream's own deadline is a timer of its loop, which cannot fire while
  // the loop's thread is held.
  auto opened = audio::callOnConnectionThread<Opened>(
      [options, gate, within, ownDeadline] { return openHere(options, gate, within, ownDeadline); },
      within + audio::callAnswerGrace);
  if (opened) return std::move(*opened);
  // What that thread still makes never reaches the caller's handler.
  gate->letGo();
  Failure failure{Failure::Step::server, audio::soundServerNotAvailableText(), 0};
  failure.timedOut = true;
  return std::unexpected(std::move(failure));
}

PulseAudioCapture::Opened PulseAudioCapture::openHere(const Options& options, std::shared_ptr<HandlerGate> gate,
                                                      std::chrono::milliseconds within, bool ownDeadline) {
  using Step = Failure::Step;
  const auto fail = [](Step step, QString text, int serverError = 0) {
    return std::unexpected(Failure{step, std::move(text), serverError});
  };
  const QByteArray device = options.device.toUtf8();
  // A chosen source that is missing shows as "no such entity" while the
  // stream connects, and one taken down meanwhile as "entity killed".
  const auto streamFailure = [&](pa_context* context) {
    const int error = pulse().pa_context_errno(context);
    const bool sourceGone = error == PA_ERR_NOENTITY || error == PA_ERR_KILLED;
    const Step step = !device.isEmpty() && sourceGone ? Step::device : Step::stream;
    return fail(step, describe(error), error);
  };
  auto connection = std::make_unique<Connection>();
  connection->handler = std::move(gate);
  connection->loop = pulse().pa_threaded_mainloop_new();
  if (connection->loop == nullptr) return fail(Step::server, QStringLiteral("The sound server loop could not start."));
  connection->deadline.emplace(connection->loop, within);
  const auto timedOut = [ownDeadline](Step step) {
    Failure failure{step,
                    ownDeadline ? QStringLiteral("The sound server did not make the stream ready in time.")
                                : audio::soundServerNotAvailableText(),
                    0};
    failure.timedOut = true;
    return std::unexpected(std::move(failure));
  };
  connection->context = audio::newApplicationContext(connection->loop);
  if (connection->context == nullptr) return fail(Step::server, QStringLiteral("No sound server connection."));
  pulse().pa_context_set_state_callback(connection->context, Connection::contextChanged, connection->loop);
  if (pulse().pa_context_connect(connection->context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
    const int error = pulse().pa_context_errno(connection->context);
    return fail(Step::server, describe(error), error);
  }

  pulse().pa_threaded_mainloop_lock(connection->loop);
  if (pulse().pa_threaded_mainloop_start(connection->loop) < 0) {
    pulse().pa_threaded_mainloop_unlock(connection->loop);
    return fail(Step::server, QStringLiteral("The sound server loop could not start."));
  }
  connection->loopRunning = true;
  // Unlocks when the connection ends, whichever way.
  struct Unlock {
    pa_threaded_mainloop* loop;
    ~Unlock() {
      if (loop != nullptr) pulse().pa_threaded_mainloop_unlock(loop);
    }
  } unlock{connection->loop};

  for (;;) {
    const auto state = pulse().pa_context_get_state(connection->context);
    if (state == PA_CONTEXT_READY) break;
    if (!PA_CONTEXT_IS_GOOD(state)) {
      const int error = pulse().pa_context_errno(connection->context);
      return fail(Step::server, describe(error), error);
    }
    if (!connection->waitForChange()) return timedOut(Step::server);
  }

  const pa_sample_spec spec{options.sampleFormat == SampleFormat::float32 ? PA_SAMPLE_FLOAT32LE : PA_SAMPLE_S16LE,
                            static_cast<uint32_t>(options.sampleRate),
                            static_cast<uint8_t>(options.channels)};
  if (pulse().pa_sample_spec_valid(&spec) == 0 || options.fragmentFrames <= 0) {
    return fail(Step::stream, QStringLiteral("Unsupported capture format."));
  }
  audio::PulseProplist streamProperties(pulse().pa_proplist_new());
  if (options.wantsEchoCancellation) {
    pulse().pa_proplist_sets(streamProperties.get(), PA_PROP_MEDIA_ROLE, "phone");
    pulse().pa_proplist_sets(streamProperties.get(), PA_PROP_FILTER_WANT, "echo-cancel");
  }
  const QByteArray streamName = options.streamName.toUtf8();
  const std::size_t bytesPerFrame = spec.channels * (options.sampleFormat == SampleFormat::float32 ? 4U : 2U);
  connection->blocks.emplace(static_cast<std::size_t>(options.fragmentFrames), bytesPerFrame,
                             [gate = connection->handler.get()](std::span<const std::byte> block) { gate->hand(block); });
  connection->stream = pulse().pa_stream_new_with_proplist(connection->context, streamName.constData(), &spec, nullptr,
                                                           streamProperties.get());
  if (connection->stream == nullptr) return streamFailure(connection->context);
  pulse().pa_stream_set_state_callback(connection->stream, Connection::streamChanged, connection.get());
  pulse().pa_stream_set_read_callback(connection->stream, Connection::readable, connection.get());
  pa_buffer_attr attributes{};
  attributes.maxlength = static_cast<uint32_t>(-1);
  attributes.fragsize = static_cast<uint32_t>(connection->blocks->blockBytes());
  const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY |
                                                    (options.staysOnDevice ? PA_STREAM_DONT_MOVE : PA_STREAM_NOFLAGS));
  if (pulse().pa_stream_connect_record(connection->stream, device.isEmpty() ? nullptr : device.constData(), &attributes,
                                       flags) < 0) {
    return streamFailure(connection->context);
  }
  for (;;) {
    const auto state = pulse().pa_stream_get_state(connection->stream);
    if (state == PA_STREAM_READY) break;
    if (!PA_STREAM_IS_GOOD(state)) return streamFailure(connection->context);
    if (!connection->waitForChange()) return timedOut(Step::stream);
  }

  if (!connection->deadline->finish(pulse().pa_context_get_source_info_by_index(
          connection->context, pulse().pa_stream_get_device_index(connection->stream), Connection::sourceInfo,
          connection.get()))) {
    return timedOut(Step::stream);
  }
  connection->deadline->disarm();

  // A source unloaded just after the stream was ready is gone by now.
  if (options.staysOnDevice &&
      (!connection->sourceFound || pulse().pa_stream_get_state(connection->stream) != PA_STREAM_READY)) {
    return fail(Step::device, describe(PA_ERR_NOENTITY), PA_ERR_NOENTITY);
  }

  std::unique_ptr<PulseAudioCapture> capture(new PulseAudioCapture());
  capture->echoCancelling_ = connection->sourceCancelsEcho;
  if (const char* name = pulse().pa_stream_get_device_name(connection->stream)) {
    capture->deviceName_ = QString::fromUtf8(name);
  }
  // The destructor takes the lock itself.
  unlock.loop = nullptr;
  pulse().pa_threaded_mainloop_unlock(connection->loop);
  capture->connection_ = std::move(connection);
  return capture;
}

// What the player's thread shares with its owner; that thread holds it too,
// so a player let go reads nothing freed.
struct PulseAudioPlayback::State {
  std::atomic<bool> stopping{false};
  std::mutex mutex;
  std::condition_variable changed;
  // Under `mutex`.
  bool ended = false;
  std::function<void()> failedToStart;
};

namespace {

void playOnDefaultOutput(const QByteArray& pcm, int channels, int sampleRate, const QByteArray& name,
                         const std::atomic<bool>& stopping, const std::function<void()>& refused) {
  if (!audio::loadPulse()) return refused();
  const pa_sample_spec spec{PA_SAMPLE_S16LE, static_cast<uint32_t>(sampleRate), static_cast<uint8_t>(channels)};
  if (pulse().pa_sample_spec_valid(&spec) == 0) return refused();
  int error = 0;
  // A short buffer keeps the writes in step with the sound, so neither a
  // stop nor the final drain waits long.
  pa_buffer_attr attributes{};
  attributes.maxlength = static_cast<uint32_t>(-1);
  attributes.tlength = static_cast<uint32_t>(pulse().pa_usec_to_bytes(100'000, &spec));
  attributes.prebuf = static_cast<uint32_t>(-1);
  attributes.minreq = static_cast<uint32_t>(-1);
  pa_simple* output = pulse().pa_simple_new(nullptr, audio::pulseApplicationName, PA_STREAM_PLAYBACK, nullptr,
                                            name.constData(), &spec, nullptr, &attributes, &error);
  if (output == nullptr) return refused();
  // Small writes, so that a stop cuts the sound off within one of them.
  const auto step = static_cast<qsizetype>(pulse().pa_usec_to_bytes(20'000, &spec));
  for (qsizetype offset = 0; offset < pcm.size() && !stopping.load(); offset += step) {
    const auto length = std::min(step, pcm.size() - offset);
    if (pulse().pa_simple_write(output, pcm.constData() + offset, static_cast<size_t>(length), &error) < 0) break;
  }
  if (stopping.load()) {
    pulse().pa_simple_flush(output, &error);
  } else {
    pulse().pa_simple_drain(output, &error);
  }
  pulse().pa_simple_free(output);
}

}  // namespace

PulseAudioPlayback::PulseAudioPlayback(QByteArray pcm16Interleaved, int channels, int sampleRate, QString streamName,
                                       std::function<void()> failedToStart)
    : state_(std::make_shared<State>()) {
  state_->failedToStart = std::move(failedToStart);
  player_ = std::thread([state = state_, pcm = std::move(pcm16Interleaved), channels, sampleRate,
                         name = streamName.toUtf8()] {
    playOnDefaultOutput(pcm, channels, sampleRate, name, state->stopping, [&] {
      std::lock_guard lock(state->mutex);
      if (!state->stopping.load() && state->failedToStart) state->failedToStart();
    });
    std::lock_guard lock(state->mutex);
    state->ended = true;
    state->changed.notify_all();
  });
}

PulseAudioPlayback::~PulseAudioPlayback() { (void)stop(); }

PulseAudioPlayback::Stopped PulseAudioPlayback::stop() {
  if (!player_.joinable()) return stopped_;
  // Let go here, on the owner's thread, so it never runs nor ends elsewhere.
  std::function<void()> failed;
  bool ended = false;
  {
    std::unique_lock lock(state_->mutex);
    state_->stopping.store(true);
    failed = std::exchange(state_->failedToStart, nullptr);
    ended = state_->changed.wait_for(lock, audio::boundedCallDeadline(), [&] { return state_->ended; });
  }
  if (ended) {
    player_.join();
  } else {
    player_.detach();
  }
  stopped_ = ended ? Stopped::ended : Stopped::letGo;
  return stopped_;
}

}  // namespace Orvanta
