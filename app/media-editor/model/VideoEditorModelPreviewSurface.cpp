#include <QEvent>
#include <QWidget>

#include <cmath>

#include "app/media-editor/model/VideoEditorModel.h"
#include "app/platform/media/MediaPlayer.h"
#include "app/platform/media/MediaVideoSurface.h"

namespace Orvanta {

namespace {

// Tells the model when the surface it renders for changes size or screen.
class PreviewSurfaceWatch final : public QObject {
 public:
  PreviewSurfaceWatch(QWidget* surface, std::function<void()> changed)
      : QObject(surface), changed_(std::move(changed)) {
    surface->installEventFilter(this);
  }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Resize || event->type() == QEvent::ScreenChangeInternal) changed_();
    return false;
  }

 private:
  std::function<void()> changed_;
};

}  // namespace

void VideoEditorModel::setPreviewSurface(MediaVideoSurface* surface) {
  if (previewSurface_ == surface) return;
  disconnect(previewSurfaceGone_);
  delete previewSurfaceWatch_.data();
  previewSurface_ = surface;
  if (mediaPlayer_) mediaPlayer_->setVideoSurface(surface);
  if (!surface) return;
  // The player holds a plain pointer: a surface that goes away detaches first.
  previewSurfaceGone_ = connect(surface, &QObject::destroyed, this, [this] {
    previewSurface_ = nullptr;
    if (mediaPlayer_) mediaPlayer_->setVideoSurface(nullptr);
  });
  previewSurfaceWatch_ = new PreviewSurfaceWatch(surface, [this] { notePreviewPixels(); });
  notePreviewPixels();
}

void VideoEditorModel::notePreviewPixels() {
  if (!previewSurface_) return;
  const double ratio = previewSurface_->devicePixelRatioF();
  const QSize pixels(static_cast<int>(std::lround(previewSurface_->width() * ratio)),
                     static_cast<int>(std::lround(previewSurface_->height() * ratio)));
  // A surface not laid out yet keeps the size last rendered for.
  if (pixels.isEmpty() || previewPixels_ == pixels) return;
  previewPixels_ = pixels;
  // The pictures follow at the next refresh (none without a timeline).
  scheduleVisualRefresh();
}

}  // namespace Orvanta
