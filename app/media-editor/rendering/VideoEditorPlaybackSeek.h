#pragma once
// The preview's seeks while the user scrubs or drags the playhead: at most
// one player seek in flight, the requests that arrive meanwhile collapsed
// into one follow-up to the newest position, tolerant seeks started at most
// 30 times a second, exact ones never held back.
//
// VideoEditorPlaybackSeek is the bare state machine (a plain value).
// VideoEditorPlaybackSeeker is its owner's side: it takes the requests,
// performs the answers on the player and keeps the one pending wake-up.
// Owner: the media editor's model, for its whole life. Thread: main thread
// only. Nothing fails: a request the player cannot perform simply never
// completes, and the next request still replaces it.
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

#include "app/platform/clocks/Clock.h"
#include "app/platform/media/MediaPlayer.h"
#include "app/platform/media/MediaTime.h"

namespace Orvanta {

struct VideoEditorPlaybackSeek {
  struct Request {
    // Seconds on the timeline.
    double time = 0;
    // Seconds allowed before and after `time`; 0 for an exact seek.
    double tolerance = 0;
    bool operator==(const Request&) const = default;
  };
  // Start this seek now.
  struct Seek {
    Request request;
    bool operator==(const Seek&) const = default;
  };
  // Ask again after this many seconds.
  struct Wait {
    double seconds = 0;
    bool operator==(const Wait&) const = default;
  };
  using Step = std::variant<Seek, Wait>;

  // The seek the player is performing now.
  std::optional<Request> active;
  // The newest seek asked for.
  std::optional<Request> latest;
  // The last seek the player finished.
  std::optional<Request> completed;
  // Uptime seconds at which the last seek was started.
  std::optional<double> lastStart;

  // `now` is the system uptime in seconds. No step when a seek is in
  // flight, nothing was asked for or the player is already there; a seek
  // answered is marked as started.
  std::optional<Step> next(double now);

  bool operator==(const VideoEditorPlaybackSeek&) const = default;
};

class VideoEditorPlaybackSeeker {
 public:
  struct Player {
    // The identity of the item the player holds now; it changes whenever
    // the item is replaced.
    std::function<std::uint64_t()> currentItem;
    // Seeks the current item and calls `completed` on the main thread once
    // the player has finished (never, when the player went away).
    std::function<void(const VideoEditorPlaybackSeek::Request&, std::function<void()> completed)> seek;
  };

  // The clock gives the uptime and the wake-up timer.
  VideoEditorPlaybackSeeker(Player player, std::shared_ptr<Clock> clock);
  VideoEditorPlaybackSeeker(const VideoEditorPlaybackSeeker&) = delete;
  VideoEditorPlaybackSeeker& operator=(const VideoEditorPlaybackSeeker&) = delete;

  // A non-finite time or tolerance keeps the newest request there is; a
  // negative tolerance counts as 0. A request for a new player item starts
  // from an empty state in a new generation.
  void request(double time, double tolerance);
  // Asks the state machine and performs its answer.
  void advance();
  // Once nothing is in flight and the newest request is done, forgets every
  // request: the player may move on its own after a seek (it plays), so a
  // later request for the same time is performed again.
  void settle();

  const VideoEditorPlaybackSeek& state() const { return state_; }
  // Counts player items; completions and wake-ups of an older one are ignored.
  std::uint64_t generation() const { return generation_; }
  bool isWakeUpPending() const { return wakeUp_ != nullptr; }

 private:
  Player player_;
  std::shared_ptr<Clock> clock_;
  VideoEditorPlaybackSeek state_;
  std::optional<std::uint64_t> item_;
  std::uint64_t generation_ = 0;
  std::unique_ptr<ClockTimer> wakeUp_;
  std::unique_ptr<ClockTimer> firedWakeUp_;
  // Completions and wake-ups that outlive the seeker find this empty.
  std::shared_ptr<VideoEditorPlaybackSeeker*> self_ = std::make_shared<VideoEditorPlaybackSeeker*>(this);
};

// The player's side for the seeker: the item's generation as its identity,
// and a seek to the request's time with its tolerance before and after, at
// the media timescale. `PlayerType` is MediaPlayer (a stand-in of the same
// shape in tests); a player destroyed before its seek completes never
// reports it.
template <class PlayerType = MediaPlayer>
VideoEditorPlaybackSeeker::Player seekerFor(PlayerType& player) {
  const QPointer<PlayerType> watched(&player);
  VideoEditorPlaybackSeeker::Player side;
  side.currentItem = [watched]() -> std::uint64_t { return watched ? watched->itemGeneration() : 0; };
  side.seek = [watched](const VideoEditorPlaybackSeek::Request& request, std::function<void()> completed) {
    if (!watched) return;
    const MediaTime time = MediaTime::fromSeconds(request.time, mediaTimescale);
    const MediaTime tolerance = MediaTime::fromSeconds(request.tolerance, mediaTimescale);
    QCoro::connect(watched->seek(time, tolerance, tolerance), watched.data(),
                   [completed = std::move(completed)] { completed(); });
  };
  return side;
}

}  // namespace Orvanta
