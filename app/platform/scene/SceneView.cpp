#include "app/platform/scene/SceneView.h"

#include <QOpenGLContext>

#include "app/platform/scene/SceneRenderer.h"
#include "app/platform/scene/SceneSurfaceFormat.h"

namespace Orvanta {

SceneView::SceneView(QWidget* parent) : QOpenGLWidget(parent), renderer_(std::make_unique<SceneRenderer>()) {
  setFormat(sceneSurfaceFormat(2));
  // The renderer clears every pixel, with the scene's background.
  setAttribute(Qt::WA_OpaquePaintEvent, false);
}

SceneView::~SceneView() {
  if (context() != nullptr) {
    // The base class destroys the context after this object is gone.
    disconnect(context(), nullptr, this, nullptr);
    releaseRenderer();
  }
}

void SceneView::setScene(std::shared_ptr<Scene> scene) { scene_ = std::move(scene); }

void SceneView::setPointOfView(std::shared_ptr<SceneNode> node) { pointOfView_ = std::move(node); }

void SceneView::requestFrame() { update(); }

void SceneView::initializeGL() {
  // A widget moved to another window gets a new context.
  connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &SceneView::releaseRenderer, Qt::UniqueConnection);
  if (auto ready = renderer_->initialize(); !ready) {
    renderError_ = ready.error();
  } else {
    renderError_.clear();
  }
}

void SceneView::releaseRenderer() {
  makeCurrent();
  renderer_->releaseResources();
  doneCurrent();
}

void SceneView::paintGL() {
  if (!renderer_->isInitialized()) return;
  const QSize pixels = size() * devicePixelRatioF();
  if (scene_ && pointOfView_) {
    renderer_->render(*scene_, *pointOfView_, pixels);
  } else {
    static const Scene nothing;
    renderer_->render(nothing, *nothing.rootNode, pixels);
  }
  ++frameCount_;
  emit frameDrawn();
}

}  // namespace Orvanta
