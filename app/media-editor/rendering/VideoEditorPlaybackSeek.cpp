/*
 * Turns a stream of scrub positions into player seeks. request() stores the newest target and
 * calls advance(), which asks next() whether to seek, wait or do nothing. Both the seek's
 * completion and the timer lead back into advance(), so the work continues until the completed
 * request equals the latest one.
 */
#include "app/media-editor/rendering/VideoEditorPlaybackSeek.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Orvanta {

namespace {

// Tolerant seeks start at most this often; exact ones are never delayed.
constexpr double playbackSeekTolerantInterval = 1.0 / 30.0;

}  // namespace

std::optional<VideoEditorPlaybackSeek::Step> VideoEditorPlaybackSeek::next(double now) {
  if (active || !latest) return std::nullopt;
  // Time and tolerance are both compared, so an exact request still runs after a tolerant one at
  // the same time.
  if (completed && *completed == *latest) return std::nullopt;
  if (latest->tolerance > 0 && lastStart) {
    // With the last start at 10.00 and now at 10.01, about 0.023 s are left to wait.
    const double wait = *lastStart - now + playbackSeekTolerantInterval;
    if (wait > 0) return Wait{wait};
  }
  active = latest;
  lastStart = now;
  return Seek{*latest};
}

VideoEditorPlaybackSeeker::VideoEditorPlaybackSeeker(Player player, std::shared_ptr<Clock> clock)
    : player_(std::move(player)), clock_(std::move(clock)) {}

void VideoEditorPlaybackSeeker::request(double time, double tolerance) {
  const std::uint64_t item = player_.currentItem();
  if (item_ != item) {
    ++generation_;
    wakeUp_.reset();
    state_ = {};
    item_ = item;
  }
  if (std::isfinite(time) && std::isfinite(tolerance)) {
    state_.latest = VideoEditorPlaybackSeek::Request{time, std::max(tolerance, 0.0)};
  }
  advance();
}

void VideoEditorPlaybackSeeker::advance() {
  const auto step = state_.next(clock_->uptime());
  if (!step) return;
  const std::weak_ptr<VideoEditorPlaybackSeeker*> self = self_;
  const std::uint64_t generation = generation_;
  if (const auto* wait = std::get_if<VideoEditorPlaybackSeek::Wait>(&*step)) {
    // The pending timer is kept: when it fires, next() reads whatever request is newest by then.
    if (wakeUp_) return;
    wakeUp_ = clock_->startTimer(wait->seconds, [self, generation] {
      const auto seeker = self.lock();
      if (!seeker || (*seeker)->generation_ != generation) return;
      VideoEditorPlaybackSeeker& owner = **seeker;
      // The timer calling this must outlive the call: it is set aside, not
      // destroyed, and goes when the next one has fired.
      owner.firedWakeUp_ = std::move(owner.wakeUp_);
      owner.advance();
    });
    return;
  }
  wakeUp_.reset();
  const std::uint64_t item = *item_;
  player_.seek(std::get<VideoEditorPlaybackSeek::Seek>(*step).request, [self, generation, item] {
    const auto seeker = self.lock();
    if (!seeker) return;
    VideoEditorPlaybackSeeker& owner = **seeker;
    if (owner.generation_ != generation || owner.player_.currentItem() != item || !owner.state_.active) return;
    // This records the request that was in flight; if `latest` has moved on since, advance()
    // starts the follow-up.
    owner.state_.completed = std::exchange(owner.state_.active, std::nullopt);
    owner.advance();
  });
}

void VideoEditorPlaybackSeeker::settle() {
  // Clearing the state also drops lastStart, so the next tolerant seek starts without a wait.
  if (state_.active || !(state_.completed == state_.latest)) return;
  state_ = {};
}

}  // namespace Orvanta
