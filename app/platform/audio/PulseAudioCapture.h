#pragma once
// One record stream from a PulseAudio source (PipeWire's pulse server
// serves it alike): the microphone, or the monitor of the default output
// for what the system plays. Chunks arrive as interleaved samples of the
// chosen format (signed 16-bit or float32, little-endian), regrouped into
// blocks of `fragmentFrames` whatever pieces the server hands over.
//
// Owner: whoever started it; stopping (or destroying) it waits until no
// chunk handler runs any more.
// Thread: start and stop from one thread; the handler runs on the sound
// server connection's own thread, so it must not block; the last, shorter
// block reaches it on the stopping thread, inside stop().
// Failures: start returns the sound server's reason as text; a server (or
// its loop) that does not answer in time reads as not available, and the
// stream then made late is ended without reaching the handler.
#include <QByteArray>
#include <QString>

#include <chrono>
#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <thread>

namespace Orvanta {

class PulseAudioCapture {
 public:
  using ChunkHandler = std::function<void(std::span<const std::byte> interleaved)>;

  enum class SampleFormat { signed16, float32 };

  // The source of what the default output plays.
  static constexpr auto defaultOutputMonitor = "@DEFAULT_MONITOR@";

  struct Options {
    QString streamName;
    // Empty: the default source (the microphone).
    QString device;
    int channels = 1;
    int sampleRate = 48'000;
    SampleFormat sampleFormat = SampleFormat::signed16;
    // How many frames each chunk holds; the last one, at stop, may hold
    // fewer.
    int fragmentFrames = 1'024;
    // Asks the server for its echo-cancelled variant of the source, as a
    // voice call does.
    bool wantsEchoCancellation = false;
    // Keeps the stream on `device`: when that source goes away the stream
    // ends instead of moving to another one.
    bool staysOnDevice = false;
    // How long the server may take to make the stream ready; empty: five
    // seconds, after which the server reads as not available. On the GUI
    // thread (or under BoundedSoundServerCalls) never more than a second.
    std::optional<std::chrono::milliseconds> readyWithin;
  };

  struct Failure {
    enum class Step { library, server, stream, device };
    // `device`: the chosen source is missing or went away during the start.
    Step step = Step::server;
    QString text;
    // The sound server's error code, where it gave one.
    int serverError = 0;
    // The deadline of `readyWithin` passed during `step`.
    bool timedOut = false;
  };

  static std::expected<std::unique_ptr<PulseAudioCapture>, QString> start(const Options& options,
                                                                         ChunkHandler handler);
  // As start(), with the step that failed.
  static std::expected<std::unique_ptr<PulseAudioCapture>, Failure> open(const Options& options, ChunkHandler handler);
  ~PulseAudioCapture();
  PulseAudioCapture(const PulseAudioCapture&) = delete;
  PulseAudioCapture& operator=(const PulseAudioCapture&) = delete;

  // True when the stream records from a source that cancels echo.
  bool isEchoCancelling() const { return echoCancelling_; }
  // The source the stream records from, read back once it was ready.
  const QString& deviceName() const { return deviceName_; }
  // False once stopped, or once the server ended the stream (its source
  // went away, the server quit).
  bool isRunning() const;
  // Idempotent.
  void stop();

 private:
  struct Connection;
  struct HandlerGate;
  using Opened = std::expected<std::unique_ptr<PulseAudioCapture>, Failure>;
  PulseAudioCapture();
  // open()'s work, on the thread it runs on; `ownDeadline`: `within` is the
  // caller's readyWithin.
  static Opened openHere(const Options& options, std::shared_ptr<HandlerGate> gate, std::chrono::milliseconds within,
                         bool ownDeadline);

  std::unique_ptr<Connection> connection_;
  bool echoCancelling_ = false;
  QString deviceName_;
};

// Plays interleaved 16-bit PCM on the default output, on a thread of its
// own; stop() cuts it off at once and waits for that thread as long as a
// call to the server (boundedCallDeadline), then lets it go: a thread held
// inside libpulse by a hung server holds neither the caller nor a quit.
// `failedToStart`, when given, runs on that thread when the sound server
// cannot be reached or refuses the stream, never once stop() has begun (so
// it must not call stop() itself).
class PulseAudioPlayback {
 public:
  PulseAudioPlayback(QByteArray pcm16Interleaved, int channels, int sampleRate, QString streamName,
                     std::function<void()> failedToStart = {});
  ~PulseAudioPlayback();
  PulseAudioPlayback(const PulseAudioPlayback&) = delete;
  PulseAudioPlayback& operator=(const PulseAudioPlayback&) = delete;

  enum class Stopped {
    // The player's thread has ended.
    ended,
    // The server did not let it end in time; it ends on its own later,
    // touching nothing of the caller's.
    letGo,
  };
  // Idempotent: a second stop reports what the first one did.
  Stopped stop();

 private:
  struct State;
  std::shared_ptr<State> state_;
  std::thread player_;
  Stopped stopped_ = Stopped::ended;
};

}  // namespace Orvanta
