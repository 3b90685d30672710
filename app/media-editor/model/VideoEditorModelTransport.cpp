// Play, pause, seeks and scrubbing over the preview's player, the 0.1 s
// playhead timer with the loop and the timeline's end, the release of an idle
// hidden preview, and the timeline settings (frame rate, snapping, zoom).
#include <algorithm>
#include <cmath>

#include "app/media-editor/model/VideoEditorModel.h"

namespace Orvanta {

namespace {

constexpr double playbackTickSeconds = 0.1;
constexpr double previewReleaseDelaySeconds = 15;
// Within this of the end, play starts over and the timer stops.
constexpr double playbackEndSlack = 0.02;

double oneFrameSeconds(VideoEditorFrameRate rate) {
  const auto frame = frameDuration(rate);
  return static_cast<double>(frame.value) / static_cast<double>(frame.timescale);
}

}  // namespace

void VideoEditorModel::setPreviewPlayer(VideoEditorPreviewPlayer player) {
  // Each seek's completion tells the model after the seeker has moved on.
  auto seeking = player.seeking;
  // A seek may complete after the model is gone; the guarded pointer then turns the model's part
  // into a no-op, while the seeker's own completion still runs.
  const QPointer<VideoEditorModel> model(this);
  auto inner = seeking.seek;
  seeking.seek = [inner, model](const VideoEditorPlaybackSeek::Request& request, std::function<void()> completed) {
    // A scrub's picture and its pan keyframes' crop move together.
    if (model && model->isScrubbing_) model->syncPreviewCrop();
    inner(request, [model, completed = std::move(completed)] {
      completed();
      if (model) model->seekSettled();
    });
  };
  // Only the seeker gets the wrapped seek; player_ keeps the plain one. The trim preview seeks
  // through player_ directly, so its completions never reach seekSettled.
  seeker_ = std::make_unique<VideoEditorPlaybackSeeker>(std::move(seeking), clock_);
  player_ = std::move(player);
}

// Zero without a composition, which play() takes as nothing to play and seek() as a clamp to 0.
double VideoEditorModel::duration() const {
  return composition_ ? std::max(composition_->duration().seconds(), 0.0) : 0.0;
}

void VideoEditorModel::setCurrentTime(double time) {
  assign(currentTime_, time, &VideoEditorModel::currentTimeChanged);
}

void VideoEditorModel::setIsPlaying(bool playing) { assign(isPlaying_, playing, &VideoEditorModel::isPlayingChanged); }

// A loop that starts at or past the end of the content is ignored, and playback then ends as if
// there were none.
bool VideoEditorModel::loopPlays() const { return loopRange_ && loopRange_->enabled && loopRange_->start < duration(); }

void VideoEditorModel::seekPlayer(double time, double tolerance) {
  if (!player_) return;
  activateSuspendedPreview();
  // Raised before the request because an immediate answer runs seekSettled from inside it, and
  // that starts waiting playback only while this is set.
  playbackSeekPending_ = true;
  seeker_->request(time, tolerance);
  // The player may answer at once.
  if (!seeker_->state().active && seeker_->state().completed == seeker_->state().latest) seekSettled();
  // A seek that brought the item back lets it go again once idle.
  schedulePreviewRelease();
}

// Runs after each completion but acts only once the seeker is idle and its last finished request
// is the newest. During a scrub the pending flag stays up, so waiting playback starts only after
// the exact seek made by endScrubbing.
void VideoEditorModel::seekSettled() {
  const auto& state = seeker_->state();
  if (state.active || !(state.completed == state.latest) || isScrubbing_) return;
  seeker_->settle();
  if (!playbackSeekPending_) return;
  playbackSeekPending_ = false;
  if (playsAfterSeeking_) {
    // Both flags are down before play() is called; with both still up it would return at once and
    // playback would never start.
    playsAfterSeeking_ = false;
    play();
  }
}

void VideoEditorModel::refreshPlayerItem() {
  if (!player_ || !player_->refreshItem || !player_->hasItem()) return;
  // A seek in flight ends unperformed with the old item: its target stands.
  double at = currentTime_;
  // With a seek to 12 s under way the old item may still report 3 s, so the player's clock is read
  // only when no seek is pending.
  if (!playbackSeekPending_) {
    if (const double now = player_->currentTime(); std::isfinite(now)) at = std::min(now, duration());
  }
  player_->refreshItem();
  if (!player_->hasItem()) return;
  // isPlaying_ stays true over the swap; the new item is started by seekSettled once the seek
  // below has landed.
  if (isPlaying_) playsAfterSeeking_ = true;
  setCurrentTime(at);
  seekPlayer(at, 0);
}

// True only when the composition was really loaded again, which tells the caller that the fresh
// item still has to be sought to the playhead.
bool VideoEditorModel::activateSuspendedPreview() {
  if (!previewIsSuspended_ || !composition_ || !player_) return false;
  player_->loadComposition();
  previewIsSuspended_ = false;
  return true;
}

void VideoEditorModel::startPlaybackTimer() {
  playbackTimer_ = clock_->startTimer(playbackTickSeconds, [this] {
    // The firing timer outlives its call: it is set aside, not destroyed.
    firedPlaybackTimer_ = std::move(playbackTimer_);
    // The next tick is armed before this one is handled, so a pause() inside playbackTick cancels
    // it. Armed afterwards, the timer would go on running past the end of playback.
    startPlaybackTimer();
    playbackTick();
  });
}

bool VideoEditorModel::canReleasePreview() const {
  return !previewIsPresented_ && !isPlaying_ && !isExporting_ && !isImporting_ && !isRebuilding_ && !isTrimming() &&
         !isMoving() && !isScrubbing_ && !playsAfterSeeking_ && player_ && player_->hasItem();
}

// One wait runs at a time. The conditions are checked again when it fires, as playback, a drag or
// an export may have begun in those 15 s.
void VideoEditorModel::schedulePreviewRelease() {
  if (previewReleaseTimer_ || !canReleasePreview()) return;
  previewReleaseTimer_ = clock_->startTimer(previewReleaseDelaySeconds, [this] {
    // Moved to a local, the timer lives until its callback returns and the member is empty, so a
    // later call can start a new wait.
    auto fired = std::move(previewReleaseTimer_);
    if (!canReleasePreview()) return;
    // A new item starts the seeker afresh; nothing of the old one is waited for.
    playbackSeekPending_ = false;
    player_->releaseItem();
    previewIsSuspended_ = true;
  });
}

void VideoEditorModel::releasePreviewDecoders() {
  if (player_ && player_->releaseDecoders && !isPlaying_ && !playsAfterSeeking_) player_->releaseDecoders();
}

void VideoEditorModel::play() {
  // Playback never starts inside a scrub: the wish is noted, endScrubbing seeks exactly, and
  // seekSettled calls play() again.
  if (isScrubbing_) {
    playsAfterSeeking_ = true;
    endScrubbing();
    return;
  }
  if (playsAfterSeeking_ && playbackSeekPending_) return;
  if (isRebuilding_ || rebuildFailed_) return;
  previewReleaseTimer_.reset();
  if (activateSuspendedPreview()) seekPlayer(currentTime_, 0);
  if (!player_ || !player_->hasItem() || !(duration() > 0)) return;
  const double end = duration();
  // With a loop from 2 to 5 s, play at 1 s or at 5 s starts from 2 s, and at 3 s goes on from
  // there. Content that ends at 4 s makes 4 s the loop's end.
  if (loopPlays()) {
    if (currentTime_ < loopRange_->start || currentTime_ >= std::min(loopRange_->end, end)) seek(loopRange_->start);
  } else if (currentTime_ >= end - playbackEndSlack) {
    seek(0);
  }
  playbackEndObserved_ = true;
  // The model already reports playing, but the player and the tick timer start only when the seek
  // lands and play() runs a second time.
  if (playbackSeekPending_) {
    playsAfterSeeking_ = true;
    setIsPlaying(true);
    return;
  }
  player_->play();
  setIsPlaying(true);
  startPlaybackTimer();
}

void VideoEditorModel::pause() {
  // Also cancels a start that was waiting for a seek; otherwise playback would begin after the
  // pause.
  playsAfterSeeking_ = false;
  if (player_) player_->pause();
  setIsPlaying(false);
  playbackTimer_.reset();
  playbackEndObserved_ = false;
  schedulePreviewRelease();
  if (isExporting_) releasePreviewDecoders();
}

void VideoEditorModel::seek(double time) {
  if (!std::isfinite(time)) return;
  const double end = duration();
  const double t = std::min(std::max(time, 0.0), end);
  setCurrentTime(t);
  // While scrubbing the player gets the start of the frame, with one frame of tolerance: at 25
  // frames a second 1.05 s asks for 1.04 s. The playhead keeps 1.05 s, and endScrubbing seeks
  // there exactly.
  if (isScrubbing_) {
    const double frame = oneFrameSeconds(frameRate_);
    const double target = std::min(std::max(std::trunc(t / frame) * frame, 0.0), end);
    seekPlayer(target, frame);
    return;
  }
  seekPlayer(t, 0);
  syncPreviewCrop();
}

void VideoEditorModel::playbackTick() {
  // Until the seek lands, the player's clock may still show the old place and would pull the
  // playhead back.
  if (playbackSeekPending_ || !player_) return;
  const double end = duration();
  if (const double now = player_->currentTime(); std::isfinite(now)) setCurrentTime(std::min(now, end));
  if (loopPlays()) {
    if (currentTime_ >= std::min(loopRange_->end, end)) seek(loopRange_->start);
    return;
  }
  if (currentTime_ >= end - playbackEndSlack) {
    pause();
    seek(end);
  }
}

void VideoEditorModel::playbackEnded() {
  // pause() and beginScrubbing clear these flags, so an end reported late by the player does not
  // move the playhead.
  if (!playbackEndObserved_ || !isPlaying_) return;
  if (loopPlays()) {
    seek(loopRange_->start);
    play();
    return;
  }
  pause();
  setCurrentTime(duration());
}

void VideoEditorModel::beginScrubbing() {
  if (isScrubbing_) return;
  // Noted before isPlaying_ is cleared below, so that endScrubbing can resume what was playing.
  if (isPlaying_) playsAfterSeeking_ = true;
  assign(isScrubbing_, true, &VideoEditorModel::isScrubbingChanged);
  if (player_) player_->pause();
  setIsPlaying(false);
  playbackTimer_.reset();
  playbackEndObserved_ = false;
  previewReleaseTimer_.reset();
}

void VideoEditorModel::endScrubbing() {
  if (!isScrubbing_) return;
  // Cleared before the seek, since seekSettled does nothing during a scrub and the player may
  // answer at once.
  assign(isScrubbing_, false, &VideoEditorModel::isScrubbingChanged);
  syncPreviewCrop();
  seekPlayer(currentTime_, 0);
  // Without an item no seek will settle, so a waiting start is dropped.
  if (!player_ || !player_->hasItem()) playsAfterSeeking_ = false;
}

void VideoEditorModel::setPreviewPresented(bool presented) {
  previewIsPresented_ = presented;
  if (presented) {
    previewReleaseTimer_.reset();
    if (activateSuspendedPreview()) seekPlayer(currentTime_, 0);
    return;
  }
  schedulePreviewRelease();
}

void VideoEditorModel::setFrameRate(VideoEditorFrameRate rate) {
  if (rate == frameRate_) return;
  // Taken before the new rate is assigned, so that undo brings the old one back.
  auto before = makeUndoState();
  pause();
  assign(frameRate_, rate, &VideoEditorModel::frameRateChanged);
  pushUndo(std::move(before), std::nullopt);
  editTail();
  scheduleVisualRefresh();
}

void VideoEditorModel::setSnappingEnabled(bool enabled) {
  assign(snappingEnabled_, enabled, &VideoEditorModel::snappingEnabledChanged);
}

void VideoEditorModel::setTimelineZoom(double zoom) {
  assign(timelineZoom_, zoom, &VideoEditorModel::timelineZoomChanged);
}

}  // namespace Orvanta
