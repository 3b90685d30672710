#include "app/platform/media/MediaAudioOutput.h"

#include <QLoggingCategory>
#include <QString>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <optional>
#include <utility>

#include "app/platform/audio/AudioOutputStream.h"
#include "app/platform/audio/AudioRingEngine.h"

namespace Orvanta::media {

namespace {

Q_LOGGING_CATEGORY(audioOutputLog, "orvanta.media")

// Past the longest gap between the server's timing reports while connected.
constexpr auto unansweredTimingLimit = std::chrono::seconds(2);

}  // namespace

struct MediaAudioOutput::State {
  explicit State(Options options)
      : ring(options.ringFrames, channels),
        streamOptions{.format = {sampleRate, channels}, .name = options.streamName, .role = "video"},
        stream(std::make_unique<AudioOutputStream>(ring, streamOptions)) {}

  // What the stream says, in one reading: under streamMutex, or by the
  // producer, which alone replaces the stream.
  struct StreamReading {
    bool connected = false;
    bool lost = false;
    std::optional<std::chrono::microseconds> played;
    std::optional<std::chrono::steady_clock::time_point> reportedAt;
  };
  StreamReading reading() const {
    return {stream->hasServer(), stream->serverLost(), stream->playedTime(), stream->timingReportedAt()};
  }

  // Under clockMutex: a connected stream's server went away, or has sent
  // no timing for too long while playing.
  bool lostWhilePlaying(const StreamReading& current, std::chrono::steady_clock::time_point now) const {
    return playing && current.connected &&
           (current.lost ||
            now - std::max(current.reportedAt.value_or(playingSince), playingSince) > unansweredTimingLimit);
  }

  AudioRingEngine ring;
  const AudioOutputStream::Options streamOptions;
  // Replaced by the producer once its server is lost: a stream plays
  // nothing again after that.
  mutable std::mutex streamMutex;
  std::unique_ptr<AudioOutputStream> stream;
  // The producer's: whether the stream should run.
  bool running = false;

  mutable std::mutex clockMutex;
  MediaTime base;
  bool held = true;
  std::uint64_t heldToken = 0;
  mutable MediaTime lastClock;
  bool playing = false;
  std::chrono::steady_clock::time_point playingSince;
  // When lastClock was last read or set.
  mutable std::chrono::steady_clock::time_point lastClockAt = std::chrono::steady_clock::now();
  // The server went away or stopped answering while playing: the clock
  // counts on from where it stood by the monotonic clock, until the next
  // flush, since the sound no longer follows the picture.
  mutable bool silentClock = false;
  // The producer's: whether connect() was tried before.
  bool attempted = false;
};

MediaAudioOutput::MediaAudioOutput(std::unique_ptr<State> state) : state_(std::move(state)) {}

MediaAudioOutput::~MediaAudioOutput() = default;

std::unique_ptr<MediaAudioOutput> MediaAudioOutput::create(Options options) {
  return std::unique_ptr<MediaAudioOutput>(new MediaAudioOutput(std::make_unique<State>(options)));
}

bool MediaAudioOutput::connect() {
  State& s = *state_;
  const bool lost = streamLost();
  if (s.stream->hasServer() && !lost) return true;
  if (s.attempted) {
    // The clock ran on the stopwatch (or a lost stream), which a stream
    // connected now leaves.
    (void)clock();
    std::lock_guard lock(s.clockMutex);
    s.silentClock = true;
  }
  if (lost) {
    auto fresh = std::make_unique<AudioOutputStream>(s.ring, s.streamOptions);
    (void)fresh->setRunning(s.running);
    {
      std::lock_guard lock(s.streamMutex);
      std::swap(s.stream, fresh);
    }
    // Ended here, off the owner's thread: it lets the ring go before the
    // new stream runs it.
    fresh.reset();
  }
  const bool first = !std::exchange(s.attempted, true);
  const auto connected = s.stream->connect();
  if (!connected && first) {
    qCInfo(audioOutputLog).noquote() << "No sound server (" + connected.error() +
                                            "): playback is silent, timed by the monotonic clock";
  }
  return connected.has_value();
}

bool MediaAudioOutput::hasServer() const {
  std::lock_guard lock(state_->streamMutex);
  return state_->stream->hasServer();
}

bool MediaAudioOutput::streamLost() const {
  const State& s = *state_;
  const auto current = s.reading();
  std::lock_guard lock(s.clockMutex);
  return s.lostWhilePlaying(current, std::chrono::steady_clock::now()) || current.lost;
}

void MediaAudioOutput::setPlaying(bool playing) {
  {
    std::lock_guard lock(state_->clockMutex);
    state_->playing = playing;
    state_->lastClockAt = std::chrono::steady_clock::now();
    if (playing) state_->playingSince = state_->lastClockAt;
  }
  // The ring before the stream: an uncorked stream's first callback counts
  // its shortfall.
  state_->ring.setPlaying(playing);
}

void MediaAudioOutput::runStream(bool running) {
  state_->running = running;
  (void)state_->stream->setRunning(running);
}

void MediaAudioOutput::setVolume(float volume) { state_->ring.setVolume(volume); }

void MediaAudioOutput::holdClock(MediaTime time, std::uint64_t token) {
  std::lock_guard lock(state_->clockMutex);
  state_->base = time;
  state_->heldToken = token;
  state_->lastClock = time;
  state_->lastClockAt = std::chrono::steady_clock::now();
  state_->held = true;
}

MediaTime MediaAudioOutput::clock() const {
  State& s = *state_;
  State::StreamReading current;
  {
    std::lock_guard lock(s.streamMutex);
    current = s.reading();
  }
  const auto& played = current.played;
  const auto now = std::chrono::steady_clock::now();
  std::lock_guard lock(s.clockMutex);
  const auto since = now - std::exchange(s.lastClockAt, now);
  if (s.held) return s.base;
  // A connected stream's time stands while its server does not answer.
  if (s.lostWhilePlaying(current, now)) s.silentClock = true;
  if (s.silentClock) {
    if (s.playing) s.lastClock = s.lastClock + MediaTime::fromSeconds(std::chrono::duration<double>(since).count());
    return s.lastClock;
  }
  if (!played) return s.lastClock;
  const std::int64_t silenceUsec = s.ring.silenceFrames() * 1'000'000 / sampleRate;
  const std::int64_t heardUsec = std::max<std::int64_t>(played->count() - silenceUsec, 0);
  // Silence is counted when written, a little before it is heard: the
  // clock waits rather than steps back.
  s.lastClock = std::max(s.lastClock, s.base + MediaTime{heardUsec, 1'000'000}.convertedTo(mediaTimescale));
  return s.lastClock;
}

std::size_t MediaAudioOutput::writableFrames() const { return state_->ring.writableFrames(); }

std::size_t MediaAudioOutput::write(std::span<const float> interleaved) {
  State& s = *state_;
  const std::size_t taken = s.ring.write(interleaved);
  if (s.ring.takeFillRequest()) s.stream->fill();
  return taken;
}

void MediaAudioOutput::markEnded() {
  state_->ring.markEnded();
  state_->ring.takeFillRequest();
  state_->stream->fill();
}

void MediaAudioOutput::flush(std::uint64_t token) {
  State& s = *state_;
  s.stream->flush();
  std::lock_guard lock(s.clockMutex);
  if (token == s.heldToken) s.held = false;
  s.lastClock = s.base;
  s.lastClockAt = std::chrono::steady_clock::now();
  s.playingSince = s.lastClockAt;
  s.silentClock = false;
}

void MediaAudioOutput::restartAt(MediaTime time) {
  State& s = *state_;
  s.stream->flush();
  std::lock_guard lock(s.clockMutex);
  if (s.held) return;
  s.base = time;
  s.lastClock = time;
  s.lastClockAt = std::chrono::steady_clock::now();
  s.playingSince = s.lastClockAt;
  s.silentClock = false;
}

std::uint64_t MediaAudioOutput::underrunCount() const { return state_->ring.underrunCount(); }

}  // namespace Orvanta::media
