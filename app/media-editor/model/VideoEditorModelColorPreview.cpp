// The paused frame drawn again after colour and crop edits: the player
// composes the frame where it is once more, and the renderer reads the live
// tables the edits wrote. While playing every new frame reads them anyway.
#include <utility>

#include "app/media-editor/model/VideoEditorModel.h"

namespace Orvanta {

namespace {

constexpr double colorPreviewDelaySeconds = 0.033;

}  // namespace

void VideoEditorModel::scheduleColorPreviewRefresh() {
  // A slider sends many edits a second; one redraw shows the newest.
  if (isPlaying_ || colorPreviewTimer_) return;
  colorPreviewTimer_ = clock_->startTimer(colorPreviewDelaySeconds, [this] {
    auto fired = std::move(colorPreviewTimer_);
    refreshPreviewFrame();
  });
}

void VideoEditorModel::refreshPreviewFrame() {
  // A seek in flight composes its frame from the tables too.
  if (isPlaying_ || playbackSeekPending_ || !player_ || !player_->redrawFrame) return;
  player_->redrawFrame();
}

}  // namespace Orvanta
