#include "app/platform/media/MediaPlayer.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QTimer>

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <coroutine>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "app/platform/audio/PulseControl.h"
#include "app/platform/media/MediaAudioOutput.h"
#include "app/platform/media/MediaCompositionFrames.h"
#include "app/platform/media/MediaMixdownReader.h"
#include "app/platform/media/MediaVideoSurface.h"
#include "app/platform/threads/PoolMadeThreads.h"

namespace Orvanta {

namespace {

Q_LOGGING_CATEGORY(playerLog, "orvanta.media")

using namespace std::chrono_literals;

constexpr std::size_t playerMixChunkFrames = 1'024;
constexpr std::size_t playerPictureQueueLength = 3;
// While playing, how often the mix thread looks for room in the ring.
constexpr auto playerMixPollInterval = 10ms;
// The longest the picture thread sleeps before it asks the clock again.
constexpr auto playerLongestPictureSleep = 50ms;
// How soon the mix thread asks a sound server that did not answer again,
// doubling up to the longest.
constexpr std::chrono::steady_clock::duration playerFirstReconnectDelay = 1s;
constexpr std::chrono::steady_clock::duration playerLongestReconnectDelay = 16s;
// A little over a thirtieth of a second.
constexpr int playerTimeIntervalMs = 34;

struct PlayerSeekWaiter {
  std::coroutine_handle<> handle;
  std::optional<bool> result;
};

struct PlayerSeekAwaiter {
  std::shared_ptr<PlayerSeekWaiter> waiter;
  bool await_ready() const { return waiter->result.has_value(); }
  void await_suspend(std::coroutine_handle<> handle) { waiter->handle = handle; }
  bool await_resume() const { return waiter->result.value_or(false); }
};

bool playerItemHasPictures(const MediaPlayerItem& item) {
  return item.videoComposition.has_value() || !item.composition.tracksOf(MediaTrackKind::video).empty();
}

double playerSecondsBetween(MediaTime later, MediaTime earlier) { return (later - earlier).seconds(); }

}  // namespace

struct MediaPlayer::State {
  explicit State(MediaPlayer* player) : owner(player), output(media::MediaAudioOutput::create()) {}

  MediaPlayer* owner;
  std::unique_ptr<media::MediaAudioOutput> output;

  // Main thread.
  std::shared_ptr<const MediaPlayerItem> item;
  std::uint64_t generation = 0;
  MediaTime duration;
  bool playing = false;
  float volume = 1;
  std::uint64_t lastSeekID = 0;
  // The latest seek each thread has carried out, and whether either failed.
  std::uint64_t pictureSettledID = 0;
  std::uint64_t soundSettledID = 0;
  bool seekFailed = false;
  std::map<std::uint64_t, std::shared_ptr<PlayerSeekWaiter>> seekWaiters;
  QTimer timeTimer;

  // What the threads are asked to do; under `mutex`.
  struct Request {
    std::shared_ptr<const MediaPlayerItem> item;
    std::uint64_t generation = 0;
    std::uint64_t seekID = 0;
    MediaTime seekTime;
    bool playing = false;
    // Counts releaseDecoders() calls.
    std::uint64_t releaseID = 0;
  };
  std::mutex mutex;
  std::condition_variable mixWake;
  std::condition_variable pictureWake;
  Request request;
  bool stopping = false;
  // Set when the frame being rendered is no longer wanted.
  std::atomic<bool> pictureCancelled{false};

  std::mutex presentMutex;
  std::function<void(QImage)> presenter;
  QImage lastPresented;
  // Cleared, under presentMutex, when playback pauses: a frame that fell
  // due just before is not shown after pause() returned.
  bool showsTimedFrames = false;

  PoolMadeThreads threads;

  // Once, with the first item (the main thread's caller never waits for the
  // loader's lock); until they run, the requests wait for them. Named, so
  // that a profiler (or a test) tells them apart.
  void startThreads() {
    threads.start([this] {
      std::vector<std::thread> made;
      made.emplace_back([this] {
        pthread_setname_np(pthread_self(), "media-mix");
        mixLoop();
      });
      made.emplace_back([this] {
        pthread_setname_np(pthread_self(), "media-picture");
        pictureLoop();
      });
      return made;
    });
  }

  void stopThreads() {
    {
      std::lock_guard lock(mutex);
      stopping = true;
      pictureCancelled = true;
    }
    mixWake.notify_all();
    pictureWake.notify_all();
    // Still queued: the player goes before they had anything to do.
    threads.stop(PoolMadeThreads::WhenTakenBack::makeNothing);
  }

  // Main thread: the threads see a new request.
  template <typename Change>
  void ask(Change change) {
    {
      std::lock_guard lock(mutex);
      change(request);
    }
    mixWake.notify_one();
    pictureWake.notify_one();
  }

  // Main thread. Resumes the seek's coroutine from the event loop, never
  // from inside the call that settled it.
  static void settle(const std::shared_ptr<PlayerSeekWaiter>& waiter, bool done) {
    waiter->result = done;
    const auto handle = std::exchange(waiter->handle, {});
    if (!handle) return;
    if (QCoreApplication::instance() != nullptr) {
      QMetaObject::invokeMethod(QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
    } else {
      handle.resume();
    }
  }

  void settleAll(bool done) {
    auto waiters = std::exchange(seekWaiters, {});
    for (auto& [id, waiter] : waiters) settle(waiter, done);
  }

  // Main thread: a seek (or an item's start) the threads carry out.
  std::uint64_t beginSeek(MediaTime time, bool newItem) {
    settleAll(false);
    const std::uint64_t id = ++lastSeekID;
    seekFailed = false;
    // Held before the threads can flush for it.
    output->holdClock(time, id);
    pictureCancelled = true;
    ask([&](Request& r) {
      if (newItem) {
        r.item = item;
        r.generation = generation;
        r.playing = false;
      }
      r.seekID = id;
      r.seekTime = time;
    });
    return id;
  }

  void setPlaying(bool value) {
    if (playing == value) return;
    playing = value;
    ask([&](Request& r) { r.playing = value; });
    {
      std::lock_guard lock(presentMutex);
      showsTimedFrames = value;
    }
    output->setPlaying(value);
    if (value) {
      timeTimer.start();
    } else {
      timeTimer.stop();
    }
    emit owner->playingChanged();
  }

  void fail(std::uint64_t itemGeneration, const MediaError& error) {
    if (itemGeneration != generation) return;
    const QString description = error.description();
    qCWarning(playerLog).noquote() << "Playback stopped:"
                                   << (description.contains(error.detail) ? description
                                                                          : description + ": " + error.detail);
    setPlaying(false);
    emit owner->failed(error);
  }

  // Mix or picture thread.
  void postFailure(std::uint64_t itemGeneration, MediaError error) {
    QMetaObject::invokeMethod(
        owner, [this, itemGeneration, error] { fail(itemGeneration, error); }, Qt::QueuedConnection);
  }

  // Main thread: one thread has carried out seek `id` (the sound moved and
  // flushed, or the frame shown); the seek settles once both have.
  void seekPartDone(std::uint64_t itemGeneration, std::uint64_t id, bool picture,
                    const std::optional<MediaError>& error) {
    if (error) fail(itemGeneration, *error);
    if (id != lastSeekID) return;
    (picture ? pictureSettledID : soundSettledID) = id;
    if (error) seekFailed = true;
    if (pictureSettledID != id || soundSettledID != id) return;
    if (const auto found = seekWaiters.find(id); found != seekWaiters.end()) {
      auto waiter = found->second;
      seekWaiters.erase(found);
      settle(waiter, !seekFailed);
    }
    emit owner->currentTimeChanged();
  }

  // Mix or picture thread.
  void postSeekPartDone(std::uint64_t itemGeneration, std::uint64_t id, bool picture,
                        std::optional<MediaError> error) {
    QMetaObject::invokeMethod(
        owner, [this, itemGeneration, id, picture, error] { seekPartDone(itemGeneration, id, picture, error); },
        Qt::QueuedConnection);
  }


  void timeTick() {
    emit owner->currentTimeChanged();
    if (playing && output->clock() >= duration) {
      setPlaying(false);
      emit owner->playbackEnded();
    }
  }

  void present(const QImage& image, bool timed = false) {
    std::lock_guard lock(presentMutex);
    if (timed && !showsTimedFrames) return;
    lastPresented = image;
    if (presenter) presenter(image);
  }

  // The mix thread: reads the mixdown into the output's ring ahead of what
  // is heard; paused with a full ring it sleeps until asked.
  void mixLoop() {
    // A play or a seek waits for this thread's calls to the server, so they
    // are bounded as the GUI thread's are: a server that does not answer
    // leaves the picture on the monotonic clock within a second.
    const audio::BoundedSoundServerCalls bounded;
    // Off the main thread, since it waits for the server's answers.
    bool connected = output->connect();
    // A server that did not answer in time (a busy machine), or whose stream
    // was lost later, is asked again while there is something to play, less
    // and less often.
    auto retryDelay = playerFirstReconnectDelay;
    auto nextAttempt = std::chrono::steady_clock::now();
    const auto backOff = [&] {
      nextAttempt = std::chrono::steady_clock::now() + retryDelay;
      retryDelay = std::min(retryDelay * 2, playerLongestReconnectDelay);
    };
    backOff();
    bool streamRunning = false;
    std::unique_ptr<MediaMixdownReader> reader;
    std::vector<float> chunk(playerMixChunkFrames * media::MediaAudioOutput::channels);
    std::uint64_t itemGeneration = 0;
    std::uint64_t seekID = 0;
    bool ended = true;
    std::unique_lock lock(mutex);
    while (!stopping) {
      if (request.generation != itemGeneration) {
        itemGeneration = request.generation;
        auto next = request.item;
        lock.unlock();
        reader.reset();
        if (next) {
          reader = std::make_unique<MediaMixdownReader>(
              next->composition, next->audioMix,
              MediaMixdownReader::Options{media::MediaAudioOutput::sampleRate, media::MediaAudioOutput::channels,
                                          playerMixChunkFrames});
        }
        lock.lock();
        seekID = 0;
        continue;
      }
      if (request.seekID != seekID) {
        seekID = request.seekID;
        const MediaTime time = request.seekTime;
        lock.unlock();
        std::expected<void, MediaError> moved;
        if (reader) moved = reader->seek(time);
        output->flush(seekID);
        ended = !reader || !moved;
        postSeekPartDone(itemGeneration, seekID, false,
                         moved ? std::nullopt : std::optional<MediaError>(moved.error()));
        if (ended) output->markEnded();
        lock.lock();
        continue;
      }
      if (request.playing != streamRunning) {
        streamRunning = request.playing;
        lock.unlock();
        output->runStream(streamRunning);
        lock.lock();
        continue;
      }
      if (connected && reader && output->streamLost()) {
        qCInfo(playerLog) << "Sound stream lost: playback is silent until the sound server answers again";
        connected = false;
        retryDelay = playerFirstReconnectDelay;
        nextAttempt = std::chrono::steady_clock::now();
        continue;
      }
      if (!connected && reader && std::chrono::steady_clock::now() >= nextAttempt) {
        lock.unlock();
        connected = output->connect();
        backOff();
        lock.lock();
        if (!connected || request.seekID != seekID || request.generation != itemGeneration) continue;
        lock.unlock();
        qCInfo(playerLog) << "Sound server reached: playback is heard from here";
        // The sound from where the picture stands now.
        const MediaTime at = output->clock();
        const auto moved = reader->seek(at);
        output->restartAt(at);
        ended = !moved;
        if (ended) output->markEnded();
        lock.lock();
        continue;
      }
      if (!ended && output->writableFrames() >= playerMixChunkFrames) {
        lock.unlock();
        const auto read = reader->read(chunk);
        if (read) {
          output->write(std::span<const float>(chunk.data(), *read * media::MediaAudioOutput::channels));
          ended = *read < playerMixChunkFrames;
        } else {
          postFailure(itemGeneration, read.error());
          ended = true;
        }
        if (ended) output->markEnded();
        lock.lock();
        continue;
      }
      // Playing, the stream drains the ring: look again shortly.
      if (request.playing && !ended) {
        mixWake.wait_for(lock, playerMixPollInterval);
      } else if (!connected && reader) {
        mixWake.wait_until(lock, nextAttempt);
      } else {
        mixWake.wait(lock);
      }
    }
  }

  // The picture thread: renders a few frames ahead and shows each when the
  // clock reaches it; paused, it shows nothing after the seek's frame.
  void pictureLoop() {
    std::unique_ptr<MediaCompositionFrames> frames;
    std::deque<MediaVideoFrame> queue;
    std::uint64_t itemGeneration = 0;
    std::uint64_t seekID = 0;
    MediaTime nextTime;
    MediaTime frameDuration;
    MediaTime picturesEnd;
    bool stalled = true;
    std::uint64_t releaseID = 0;
    // Decoders released while paused: nothing is composed ahead until a seek or play.
    bool released = false;
    std::unique_lock lock(mutex);
    while (!stopping) {
      if (request.generation != itemGeneration) {
        itemGeneration = request.generation;
        auto next = request.item;
        lock.unlock();
        queue.clear();
        frames.reset();
        released = false;
        if (next && playerItemHasPictures(*next)) {
          frames = std::make_unique<MediaCompositionFrames>(next->composition, next->videoComposition);
          frameDuration = frames->frameDuration();
          picturesEnd = frames->duration();
        }
        lock.lock();
        seekID = 0;
        continue;
      }
      if (request.seekID != seekID) {
        seekID = request.seekID;
        const MediaTime time = request.seekTime;
        pictureCancelled = false;
        released = false;
        lock.unlock();
        queue.clear();
        std::optional<MediaError> error;
        stalled = true;
        if (frames) {
          auto frame = frames->frame(std::min(time, std::max(picturesEnd - frameDuration, MediaTime{})),
                                     &pictureCancelled);
          if (frame) {
            present(frame->image);
            nextTime = frame->time + frameDuration;
            stalled = false;
          } else if (!frame.error().isCancellation()) {
            error = frame.error();
          }
        }
        const bool superseded = pictureCancelled.load();
        lock.lock();
        if (!superseded || error) {
          postSeekPartDone(itemGeneration, seekID, true, error);
        }
        continue;
      }
      if (request.releaseID != releaseID) {
        releaseID = request.releaseID;
        if (request.playing) continue;
        lock.unlock();
        // Composing resumes at the first frame not yet shown.
        if (!queue.empty()) nextTime = queue.front().time;
        queue.clear();
        if (frames) frames->releaseSources();
        released = true;
        lock.lock();
        continue;
      }
      const bool playingNow = request.playing;
      if (playingNow) released = false;
      if (playingNow && !queue.empty()) {
        lock.unlock();
        const MediaTime now = output->clock();
        // The newest frame that is due; older ones are dropped unseen.
        std::size_t due = 0;
        while (due < queue.size() && queue[due].time <= now) ++due;
        if (due > 0) {
          present(queue[due - 1].image, true);
          queue.erase(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(due));
        }
        lock.lock();
        if (due > 0 || request.seekID != seekID || request.generation != itemGeneration) continue;
        if (queue.size() >= playerPictureQueueLength || stalled || nextTime >= picturesEnd) {
          const auto wait = std::chrono::duration<double>(playerSecondsBetween(queue.front().time, now));
          pictureWake.wait_for(lock, std::min<std::chrono::duration<double>>(wait, playerLongestPictureSleep));
          continue;
        }
      }
      if (!stalled && !released && queue.size() < playerPictureQueueLength && nextTime < picturesEnd) {
        MediaTime time = nextTime;
        lock.unlock();
        if (playingNow) {
          // Behind the clock: skip to the frame being heard now.
          const MediaTime now = output->clock();
          if (now - frameDuration > time) time = now;
        }
        auto frame = frames->frame(time, &pictureCancelled);
        lock.lock();
        if (request.seekID != seekID || request.generation != itemGeneration) continue;
        if (frame) {
          nextTime = frame->time + frameDuration;
          queue.push_back(*std::move(frame));
        } else if (!frame.error().isCancellation()) {
          stalled = true;
          postFailure(itemGeneration, frame.error());
        }
        continue;
      }
      pictureWake.wait(lock);
    }
  }
};

MediaPlayer::MediaPlayer(QObject* parent) : QObject(parent), state_(std::make_unique<State>(this)) {
  state_->timeTimer.setInterval(playerTimeIntervalMs);
  state_->timeTimer.setTimerType(Qt::PreciseTimer);
  connect(&state_->timeTimer, &QTimer::timeout, this, [this] { state_->timeTick(); });
}

MediaPlayer::~MediaPlayer() {
  state_->timeTimer.stop();
  state_->stopThreads();
  state_->settleAll(false);
}

void MediaPlayer::replaceItem(std::shared_ptr<const MediaPlayerItem> item) {
  State& s = *state_;
  if (item) s.startThreads();
  s.setPlaying(false);
  s.item = std::move(item);
  ++s.generation;
  s.duration = s.item ? s.item->composition.duration() : MediaTime{};
  {
    std::lock_guard lock(s.presentMutex);
    s.lastPresented = QImage();
  }
  s.beginSeek(MediaTime{}, true);
}

std::shared_ptr<const MediaPlayerItem> MediaPlayer::currentItem() const { return state_->item; }

std::uint64_t MediaPlayer::itemGeneration() const { return state_->generation; }

void MediaPlayer::setVideoSurface(MediaVideoSurface* surface) {
  std::lock_guard lock(state_->presentMutex);
  state_->presenter = surface != nullptr ? surface->presenter() : std::function<void(QImage)>();
  if (state_->presenter && !state_->lastPresented.isNull()) state_->presenter(state_->lastPresented);
}

void MediaPlayer::play() {
  if (!state_->item) return;
  state_->setPlaying(true);
}

void MediaPlayer::pause() { state_->setPlaying(false); }

void MediaPlayer::releaseDecoders() {
  if (!state_->item || state_->playing) return;
  state_->ask([](State::Request& r) { ++r.releaseID; });
}

bool MediaPlayer::isPlaying() const { return state_->playing; }

void MediaPlayer::setVolume(float volume) {
  state_->volume = std::clamp(volume, 0.0F, 1.0F);
  state_->output->setVolume(state_->volume);
}

float MediaPlayer::volume() const { return state_->volume; }

MediaTime MediaPlayer::currentTime() const {
  return std::clamp(state_->output->clock(), MediaTime{}, std::max(state_->duration, MediaTime{}));
}

MediaTime MediaPlayer::duration() const { return state_->duration; }

QCoro::Task<bool> MediaPlayer::seek(MediaTime time, MediaTime toleranceBefore, MediaTime toleranceAfter) {
  // The frame shown at `time` is always within any tolerance: frames are
  // composed for the exact time, so nothing coarser is gained.
  static_cast<void>(toleranceBefore);
  static_cast<void>(toleranceAfter);
  State& s = *state_;
  auto waiter = std::make_shared<PlayerSeekWaiter>();
  if (!s.item) {
    waiter->result = false;
  } else {
    const MediaTime target = std::clamp(time, MediaTime{}, std::max(s.duration, MediaTime{}));
    const std::uint64_t id = s.beginSeek(target, false);
    s.seekWaiters[id] = waiter;
  }
  PlayerSeekAwaiter settled{waiter};
  const bool done = co_await settled;
  co_return done;
}

std::uint64_t MediaPlayer::underrunCount() const { return state_->output->underrunCount(); }

bool MediaPlayer::hasSoundOutput() const { return state_->output->hasServer(); }

}  // namespace Orvanta
