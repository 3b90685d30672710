// The rebuild's last steps: the timeline made into the engine's composition,
// its publication with the audio mix and the player's new item, the empty
// timeline, the failure line; and the engine's player behind the preview.
#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/media-editor/model/VideoEditorModel.h"
#include "app/media-editor/pipeline/VideoEditorWaveformCache.h"
#include "app/platform/media/MediaPlayer.h"

namespace Orvanta {

namespace {

// The trim preview's file being probed; 0 when none.
struct SourceLoading {
  int ticket = 0;
  int issued = 0;
  std::function<void()> waitingSeek;
};

}  // namespace

std::shared_ptr<const MediaPlayerItem> VideoEditorModel::makePlayerItem() const {
  if (!composition_) return nullptr;
  auto item = std::make_shared<MediaPlayerItem>();
  item->composition = *composition_;
  item->audioMix = audioMix_;
  item->videoComposition = videoComposition_;
  return item;
}

void VideoEditorModel::publishEmptyTimeline(int generation) {
  if (player_) player_->releaseItem();
  composition_.reset();
  compositionSources_.clear();
  audioMix_ = {};
  videoComposition_.reset();
  audioLanes_.clear();
  emit durationChanged();
  setCurrentTime(0);
  setPreparationStatus(std::nullopt);
  setPreparationProgress(std::nullopt);
  builtGeneration_ = generation;
  assign(isRebuilding_, false, &VideoEditorModel::isRebuildingChanged);
}

void VideoEditorModel::reportRebuildFailure(const QString& format, const MediaError& error) {
  assign(isRebuilding_, false, &VideoEditorModel::isRebuildingChanged);
  rebuildFailed_ = true;
  refreshMediaAvailability();
  setPreparationStatus(std::nullopt);
  setPreparationProgress(std::nullopt);
  setFeedback(format.arg(error.description()));
}

QCoro::Task<void> VideoEditorModel::composeAndPublish(QPointer<VideoEditorModel> model, int generation) {
  if (!model || generation != model->rebuildGeneration_) co_return;
  // The sources the new composition reads stay on disk while it plays.
  std::vector<VideoEditorPreparedAudioHandle> kept;
  for (const auto& clip : *model->clips_) {
    if (clip.preparedAudio) kept.push_back(mediaHandle(clip.preparedAudio));
  }
  for (const auto& clip : *model->clips_) {
    if (clip.reversedMedia) kept.push_back(mediaHandle(clip.reversedMedia));
  }
  for (const auto& clip : *model->clips_) {
    if (clip.isOffline || !clip.hasAudio || VideoEditorWaveformCache::isWhole(clip.waveformPeaks) ||
        model->waveformTasks_.contains(clip.id)) {
      continue;
    }
    model->scheduleWaveform(clip.id, model->playbackURL(clip), clip.sourceDuration);
  }
  model->setPreparationStatus(QCoreApplication::translate("VideoEditor", "Rebuilding timeline\u2026"));

  VideoEditorCompositionRequest request;
  request.tracks = model->tracks_;
  const auto& lanes = model->layout().laneIndices;
  for (const auto& track : request.tracks) {
    auto& own = request.trackClips.emplace_back();
    for (int place : lanes.value(track.id)) own.push_back((*model->clips_)[static_cast<std::size_t>(place)]);
  }
  request.clips = *model->clips_;
  request.textClips = *model->textClips_;
  request.frameRate = model->frameRate_;
  request.playbackURL = [model](const VideoEditorClip& clip) { return model ? model->playbackURL(clip) : clip.url; };
  request.isStale = [model, generation] { return !model || generation != model->rebuildGeneration_; };
  auto built = co_await composeTimeline(std::move(request));
  if (!model || generation != model->rebuildGeneration_) co_return;
  if (!built) {
    if (built.error().kind == MediaErrorKind::cancelled) co_return;
    model->reportRebuildFailure(QCoreApplication::translate("VideoEditor", "Timeline update failed: %1"),
                                built.error());
    co_return;
  }

  // The redraws asked for up to here are in this picture.
  const int visualSeen = model->visualGeneration_;
  auto visual = co_await model->makePreviewVideoComposition(built->contentEnd);
  if (!model || generation != model->rebuildGeneration_) co_return;
  if (!visual) {
    model->reportRebuildFailure(QCoreApplication::translate("VideoEditor", "Video preview update failed: %1"),
                                visual.error());
    co_return;
  }

  model->compositionSources_ = std::move(kept);
  model->videoComposition_ = std::move(*visual);
  // The mix is made from the model as it is now, so a mix edit made while
  // the build ran is in it.
  model->adoptComposition(std::move(built->composition), std::move(built->lanes));
  emit model->durationChanged();
  model->builtGeneration_ = generation;
  model->rebuildFailed_ = false;
  model->setPreparationStatus(std::nullopt);
  model->setPreparationProgress(std::nullopt);
  if (model->player_) model->player_->loadComposition();
  // A redraw still running was begun on the old item: it must not land on
  // this one. One asked for since this picture was begun is made again,
  // over the new timeline.
  if (model->visualGeneration_ == visualSeen) {
    ++model->visualGeneration_;
    model->visualTimer_.reset();
  } else {
    model->scheduleVisualRefresh();
  }
  model->previewIsSuspended_ = false;
  model->assign(model->isRebuilding_, false, &VideoEditorModel::isRebuildingChanged);
  model->seek(std::min(model->currentTime_, model->duration()));
  model->schedulePreviewRelease();
}

QCoro::Task<std::expected<std::optional<MediaVideoComposition>, MediaError>>
VideoEditorModel::makePreviewVideoComposition(MediaTime duration) {
  VideoEditorVisualRequest request;
  request.tracks = tracks_;
  request.clips = *clips_;
  request.textClips = *textClips_;
  request.cropAspect = cropAspect_;
  request.frameRate = frameRate_;
  request.captions = captions_;
  request.burnsCaptions = burnsCaptions_;
  request.previewPixels = previewPixels_;
  request.duration = duration;
  const QPointer<VideoEditorModel> model(this);
  request.playbackURL = [model](const VideoEditorClip& clip) { return model ? model->playbackURL(clip) : clip.url; };
  // The live tables guard themselves; the renderer reads them on its thread.
  request.liveCrop = [crops = previewCropState_](const QUuid& id) -> std::optional<VideoEditorLiveCrop> {
    auto found = crops->find(id);
    if (!found) return std::nullopt;
    return VideoEditorLiveCrop{found->scale, found->offset, found->animation, found->timeMap};
  };
  request.liveColor = [colors = previewColorState_](const QUuid& id) -> std::optional<VideoEditorPictureSettings> {
    auto found = colors->find(id);
    if (!found) return std::nullopt;
    return VideoEditorPictureSettings{found->brightness, found->exposure, found->saturation, found->color};
  };
  return makeVideoComposition(std::move(request));
}

QCoro::Task<void> VideoEditorModel::runVisualRefresh(QPointer<VideoEditorModel> model, int generation) {
  if (!model || !model->composition_) co_return;
  auto visual = co_await model->makePreviewVideoComposition(model->composition_->duration());
  if (!model || generation != model->visualGeneration_) co_return;
  // A failed build leaves the preview without pictures rather than stale ones.
  model->videoComposition_ = visual ? std::move(*visual) : std::nullopt;
  model->refreshPlayerItem();
}

void VideoEditorModel::attachMediaPlayer() {
  // The engine's player connects to the sound server and starts its
  // threads, so it is made only when there is something to play.
  const std::function<MediaPlayer&()> engine = [this]() -> MediaPlayer& {
    if (!mediaPlayer_) {
      mediaPlayer_ = std::make_unique<MediaPlayer>();
      if (previewSurface_) mediaPlayer_->setVideoSurface(previewSurface_);
      connect(mediaPlayer_.get(), &MediaPlayer::playbackEnded, this, &VideoEditorModel::playbackEnded);
    }
    return *mediaPlayer_;
  };
  auto loading = std::make_shared<SourceLoading>();
  VideoEditorPreviewPlayer player;
  player.hasItem = [this] { return mediaPlayer_ && mediaPlayer_->currentItem() != nullptr; };
  player.loadComposition = [this, engine, loading] {
    loading->ticket = 0;
    loading->waitingSeek = {};
    engine().replaceItem(makePlayerItem());
  };
  player.loadSource = [this, engine, loading](const QUrl& url) {
    // The trim preview shows the clip's own file, its first video stream
    // whole; a seek asked for while the file is probed waits for the item.
    const int ticket = loading->ticket = ++loading->issued;
    auto load = [](QPointer<VideoEditorModel> model, std::shared_ptr<SourceLoading> loading, int ticket,
                   QString path, std::function<MediaPlayer&()> engine) -> QCoro::Task<void> {
      auto asset = co_await MediaAsset::load(path);
      if (!model || loading->ticket != ticket) co_return;
      auto item = std::make_shared<MediaPlayerItem>();
      if (const MediaTrack* video = asset ? asset->firstTrack(MediaTrackKind::video) : nullptr) {
        item->composition.addTrack(MediaTrackKind::video, 1);
        [[maybe_unused]] auto placed =
            item->composition.insertTimeRange(1, *asset, video->streamIndex, video->timeRange, MediaTime{});
      }
      engine().replaceItem(std::move(item));
      loading->ticket = 0;
      if (auto waiting = std::exchange(loading->waitingSeek, {})) waiting();
    };
    [[maybe_unused]] auto run = load(QPointer<VideoEditorModel>(this), loading, ticket, url.toLocalFile(), engine);
  };
  player.releaseItem = [this] {
    if (mediaPlayer_) mediaPlayer_->replaceItem(nullptr);
  };
  player.play = [engine] { engine().play(); };
  player.pause = [this] {
    if (mediaPlayer_) mediaPlayer_->pause();
  };
  player.currentTime = [this] {
    if (!mediaPlayer_ || !mediaPlayer_->currentItem()) return std::nan("");
    return mediaPlayer_->currentTime().seconds();
  };
  player.seeking.currentItem = [this] { return mediaPlayer_ ? mediaPlayer_->itemGeneration() : 0; };
  const QPointer<VideoEditorModel> self(this);
  player.seeking.seek = [engine, loading, self](const VideoEditorPlaybackSeek::Request& request,
                                                std::function<void()> completed) {
    auto start = [engine, request, self, completed = std::move(completed)] {
      // After shutdown no seek starts: the player goes after the event loop,
      // which would never resume its waiter.
      if (!self || self->hasShutDown_) return;
      auto run = [](QPointer<MediaPlayer> player, MediaTime time, MediaTime tolerance,
                    std::function<void()> completed) -> QCoro::Task<void> {
        co_await player->seek(time, tolerance, tolerance);
        if (player) completed();
      };
      [[maybe_unused]] auto seeking = run(QPointer<MediaPlayer>(&engine()), MediaTime::fromSeconds(request.time),
                                          MediaTime::fromSeconds(request.tolerance), completed);
    };
    if (loading->ticket != 0) {
      loading->waitingSeek = std::move(start);
      return;
    }
    start();
  };
  player.refreshItem = [this] {
    // The engine takes a mix or pictures with a new item.
    if (hasShutDown_ || !mediaPlayer_ || !mediaPlayer_->currentItem()) return;
    mediaPlayer_->replaceItem(makePlayerItem());
  };
  player.redrawFrame = [this] {
    // A seek to where it stands composes that frame again; a source shown
    // for a trim has no timeline pictures to redraw.
    if (!mediaPlayer_ || mediaPlayer_->isPlaying()) return;
    const auto item = mediaPlayer_->currentItem();
    if (!item || !item->videoComposition) return;
    auto redraw = [](QPointer<MediaPlayer> player, MediaTime at) -> QCoro::Task<void> { co_await player->seek(at); };
    [[maybe_unused]] auto redrawing = redraw(QPointer<MediaPlayer>(mediaPlayer_.get()), mediaPlayer_->currentTime());
  };
  player.releaseDecoders = [this] {
    if (mediaPlayer_) mediaPlayer_->releaseDecoders();
  };
  setPreviewPlayer(std::move(player));
}

}  // namespace Orvanta
