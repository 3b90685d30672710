#pragma once
// The sound layer's output stream: one float32 playback stream on the sound
// server's default sink, with its own pa_context and pa_threaded_mainloop,
// whose write callback runs an engine in blocks of at most
// AudioEngine::streamBlockFrames. Without a sound server it plays nothing and
// its played time is the monotonic clock while it runs.
//
// Owner: whoever plays; the engine outlives the stream. Thread: connect,
// setRunning, flush, fill and playedTime from threads of the owner's; the
// engine's process() on the stream's thread, or in fill(). The stream's loop
// is locked for connect, setRunning, flush and fill on a thread of their own
// that nobody waits for past a deadline; playedTime reads what the stream's
// callback left and never waits.
// Failures: connect() returns the reason the server could not be reached,
// or the sound layer's "not available" text once it has not answered for a
// second (on the GUI thread) or five (elsewhere), whatever its loop does, so
// a quit never waits on a server. setRunning and flush give up after the
// same time and return false; the stream then reads as lost.
#include <QString>

#include <chrono>
#include <expected>
#include <memory>
#include <optional>

#include "app/platform/audio/AudioEngine.h"

namespace Orvanta {

class AudioOutputStream {
 public:
  struct Options {
    AudioFormat format;
    const char* name = "Playback";
    // PA_PROP_MEDIA_ROLE: "video", "music", "event", ...
    const char* role = "music";
    // The stream's own buffer: short, so a seek or a pause is heard at once.
    std::chrono::microseconds targetLatency{50'000};
  };

  // Not connected yet, not running.
  AudioOutputStream(AudioEngine& engine, Options options);
  ~AudioOutputStream();
  AudioOutputStream(const AudioOutputStream&) = delete;
  AudioOutputStream& operator=(const AudioOutputStream&) = delete;

  // Once: connects to the server (the stream corked unless running) and
  // blocks for its answers.
  std::expected<void, QString> connect();
  // True once connect() has made the stream.
  bool hasServer() const;
  // True once the server of a connected stream has gone away (stopped or
  // restarted) or did not answer a call in time: the stream plays nothing
  // again, and its owner makes a new one.
  bool serverLost() const;
  const AudioFormat& format() const;

  // Corks or uncorks the stream; the played time runs only while running.
  // False when the server's loop did not take it in time.
  bool setRunning(bool running);
  // Drops what the stream holds and resets the engine, with the callback
  // kept out; the played time starts again at zero. False when the server
  // or its loop did not answer in time: the engine may be reset later.
  bool flush();
  // Writes what the engine makes now, as far as the server takes it: for a
  // producer that has just given the engine sound after it ran short.
  void fill();
  // What the listener has heard since the last flush (silence included),
  // never below zero; it stands while corked. Empty while the server has
  // sent no timing yet.
  std::optional<std::chrono::microseconds> playedTime() const;
  // When the server last sent the stream's timing (it does at least every
  // second and a half while connected); empty before its first report and
  // without a server.
  std::optional<std::chrono::steady_clock::time_point> timingReportedAt() const;

 private:
  struct Connection;
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace Orvanta
