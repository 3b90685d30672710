#include "app/platform/scene/SceneFramePictures.h"

#include <QGuiApplication>
#include <QWidget>

#include "app/platform/scene/SceneOffscreenRenderer.h"

namespace Orvanta {

SceneFramePictures::SceneFramePictures(QWidget& view, std::function<SceneFrameThread::Step()> step)
    : view_(view), step_(std::move(step)) {}

// The thread is joined first: its last step may still use what the widget's
// steps share with it.
SceneFramePictures::~SceneFramePictures() { frames_.reset(); }

void SceneFramePictures::shown() {
  if (openGLAsked_) return request();
  if (!seen()) return;
  openGLAsked_ = true;
  if (QGuiApplication::platformName() == QStringLiteral("offscreen")) return;
  whenOpenGLIsLoaded(this, [this] {
    frames_ = std::make_unique<SceneFrameThread>();
    connect(frames_.get(), &SceneFrameThread::frameDrawn, this, [this](const QImage& picture) {
      picture_ = picture;
      ++framesDrawn_;
      pending_ = false;
      view_.update();
      request();
    });
    connect(frames_.get(), &SceneFrameThread::failed, this, [this](const QString& reason) {
      renderError_ = reason;
      pending_ = false;
    });
    request();
  });
}

void SceneFramePictures::changed() {
  stale_ = true;
  request();
}

void SceneFramePictures::request() {
  if (!frames_ || pending_ || !stale_ || !seen()) return;
  const QSize pixels = (QSizeF(view_.size()) * view_.devicePixelRatioF()).toSize();
  if (pixels.isEmpty()) return;
  auto step = step_();
  if (!step) return;
  stale_ = false;
  pending_ = true;
  frames_->request(std::move(step), pixels);
}

// Shown is not seen: a card below the end of a long column is visible yet
// wholly clipped by the scroll area around it.
bool SceneFramePictures::seen() const { return view_.isVisible() && !view_.visibleRegion().isEmpty(); }

}  // namespace Orvanta
