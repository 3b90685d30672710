#pragma once
// The player's sound output: the sound layer's output stream (float32,
// 48 kHz, stereo, on the default sink) running a ring engine that one
// producer thread fills, and the clock of what the listener hears in media
// time. Without a sound server the clock is the monotonic clock and the
// sound is silence. Internal to this room.
//
// Owner: the player. Thread: setPlaying, setVolume and holdClock from the
// owner's thread; connect, runStream, writableFrames, write, markEnded,
// flush and restartAt from the one producer thread; clock from any thread
// but the stream's own. The stream's callback only copies from the ring
// (silence when it is short) and counts underruns.
// Failures: a server that cannot be reached by connect() leaves the
// monotonic clock, said once in the log, until a later connect() reaches
// it; a server that goes away or stops answering leaves the clock counting
// on by the monotonic clock from where it stood, in silence, until a later
// connect() reaches it with a new stream.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "app/platform/media/MediaTime.h"

namespace Orvanta::media {

class MediaAudioOutput {
 public:
  static constexpr int sampleRate = 48'000;
  static constexpr int channels = 2;

  struct Options {
    // Rounded up to a power of two.
    std::size_t ringFrames = 16'384;
    const char* streamName = "Playback";
  };

  // Not connected yet: the monotonic clock, held until the first flush.
  static std::unique_ptr<MediaAudioOutput> create(Options options);
  static std::unique_ptr<MediaAudioOutput> create() { return create(Options{}); }
  // Producer: connects to the server (a stream corked unless running), or
  // logs why not (the first time) and stays on the monotonic clock; true
  // once connected. Blocks for the server's answers. Called again after a
  // failure or once the stream is lost (a new stream is made), a clock that
  // ran meanwhile counts on by the monotonic clock until restartAt().
  bool connect();
  // Producer: the connected stream's server went away, did not answer a
  // call in time, or (while playing) has sent no timing for two seconds.
  bool streamLost() const;
  ~MediaAudioOutput();
  MediaAudioOutput(const MediaAudioOutput&) = delete;
  MediaAudioOutput& operator=(const MediaAudioOutput&) = delete;

  // True once connect() has made the stream, until a lost one is replaced.
  bool hasServer() const;

  // The clock runs only while playing; the ring plays or stands.
  void setPlaying(bool playing);
  // Producer: corks or uncorks the stream, after setPlaying (the server's
  // calls stay off the owner's thread).
  void runStream(bool running);
  // 0 to 1, applied as the callback copies.
  void setVolume(float volume);
  // The clock reads `time` from now until the flush with the same token,
  // after which it counts on from `time` as the new sound is heard.
  void holdClock(MediaTime time, std::uint64_t token);
  MediaTime clock() const;

  // Producer: frames the ring can take, and interleaved frames into it
  // (returns the frames taken).
  std::size_t writableFrames() const;
  std::size_t write(std::span<const float> interleaved);
  // No more sound until the next flush: what the callback then finds
  // missing is silence, not an underrun.
  void markEnded();
  // Producer: drops what the ring and the stream hold; the time held with
  // `token` is heard with the first frame written after it (a flush for an
  // older token leaves the clock held).
  void flush(std::uint64_t token);
  // Producer: drops what the ring and the stream hold; the clock counts on
  // from `time` as the sound written next is heard: for a stream connected
  // after the clock ran without one. Nothing changes the clock while a
  // hold waits for its flush.
  void restartAt(MediaTime time);

  std::uint64_t underrunCount() const;

 private:
  struct State;
  explicit MediaAudioOutput(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace Orvanta::media
