#include "app/media-editor/model/VideoEditorModel.h"
#include "app/platform/media/MediaPlayer.h"
#include "app/platform/media/MediaVideoSurface.h"

namespace Orvanta {

void VideoEditorModel::setPreviewSurface(MediaVideoSurface* surface) {
  if (previewSurface_ == surface) return;
  disconnect(previewSurfaceGone_);
  previewSurface_ = surface;
  if (mediaPlayer_) mediaPlayer_->setVideoSurface(surface);
  if (!surface) return;
  // The player holds a plain pointer: a surface that goes away detaches first.
  previewSurfaceGone_ = connect(surface, &QObject::destroyed, this, [this] {
    previewSurface_ = nullptr;
    if (mediaPlayer_) mediaPlayer_->setVideoSurface(nullptr);
  });
}

}  // namespace Orvanta
