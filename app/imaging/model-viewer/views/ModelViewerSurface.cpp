#include "app/imaging/model-viewer/views/ModelViewerSurface.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QResizeEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/imaging/ModelViewerAssistantControlling.h"

namespace Orvanta {

namespace {

constexpr double surfaceOrbitRadius = 8.0;
constexpr double surfaceDragStep = 0.008;
constexpr double surfaceArrowStep = 0.15;
// A wheel notch is 120 eighths of a degree; counted as 15 points of scroll.
constexpr double surfaceWheelPointsPerEighth = 1.0 / 8.0;
// Ctrl+wheel stands in for a pinch: a notch magnifies by a tenth.
constexpr double surfaceWheelPinchPerEighth = 0.1 / 120.0;

std::shared_ptr<SceneNode> surfaceLight(SceneLightType type, double intensity) {
  auto node = SceneNode::make();
  node->light = std::make_shared<SceneLight>();
  node->light->type = type;
  node->light->intensity = intensity;
  return node;
}

}  // namespace

ModelViewerSurface::ModelViewerSurface(ModelViewerAssistantControlling* viewer, ContentNode contentNode,
                                       QWidget* parent)
    : SceneView(parent),
      viewer_(viewer),
      contentNode_(std::move(contentNode)),
      contentRoot_(SceneNode::make()),
      cameraNode_(SceneNode::make()),
      previousYaw_(std::numeric_limits<double>::quiet_NaN()),
      previousPitch_(std::numeric_limits<double>::quiet_NaN()),
      previousZoom_(std::numeric_limits<double>::quiet_NaN()),
      previousAspect_(std::numeric_limits<double>::quiet_NaN()) {
  auto scene = std::make_shared<Scene>();
  cameraNode_->camera = std::make_shared<SceneCamera>();
  cameraNode_->camera->usesOrthographicProjection = true;
  cameraNode_->camera->zNear = 0.01;
  cameraNode_->camera->zFar = 100;
  auto key = surfaceLight(SceneLightType::directional, 850);
  key->setEulerAngles({-0.6F, -0.6F, 0.0F});
  scene->rootNode->addChild(contentRoot_);
  scene->rootNode->addChild(cameraNode_);
  scene->rootNode->addChild(key);
  scene->rootNode->addChild(surfaceLight(SceneLightType::ambient, 350));
  setScene(std::move(scene));
  setPointOfView(cameraNode_);
  setFocusPolicy(Qt::StrongFocus);
  setAccessibleName(tr("3D model preview"));
  setAccessibleDescription(tr("Drag to orbit · Scroll or pinch to zoom"));
  // Not laid out yet: the first camera is worked out for empty bounds.
  refresh(QSize());
}

void ModelViewerSurface::forgetViewer() {
  viewer_ = nullptr;
  contentNode_ = {};
}

double ModelViewerSurface::aspect(QSize bounds) {
  const double width = std::max(bounds.width(), 0);
  const double ratio = bounds.height() >= 1 ? width / bounds.height() : width;
  return std::max(ratio, 0.1);
}

double ModelViewerSurface::orthographicScale(double aspect, double zoom) { return 2.1 / std::min(aspect, 1.0) / zoom; }

void ModelViewerSurface::refresh() { refresh(size()); }

void ModelViewerSurface::refresh(QSize bounds) {
  if (viewer_ == nullptr) return;
  auto content = contentNode_ ? contentNode_() : nullptr;
  if (content != displayed_) {
    contentRoot_->removeAllChildren();
    // The clone shares geometry and materials: the viewer's fill mode shows.
    if (content) contentRoot_->addChild(content->clone());
    displayed_ = std::move(content);
    // The view draws only when asked, so a new model asks for its frame.
    ++frameRequests_;
    requestFrame();
  }
  const double yaw = viewer_->yaw();
  const double pitch = viewer_->pitch();
  const double zoom = viewer_->zoom();
  const bool wireframe = viewer_->wireframe();
  const double viewAspect = aspect(bounds);
  if (yaw == previousYaw_ && pitch == previousPitch_ && zoom == previousZoom_ && viewAspect == previousAspect_ &&
      previousWireframe_ == wireframe) {
    return;
  }
  previousYaw_ = yaw;
  previousPitch_ = pitch;
  previousZoom_ = zoom;
  previousAspect_ = viewAspect;
  previousWireframe_ = wireframe;
  cameraNode_->position = QVector3D(static_cast<float>(surfaceOrbitRadius * std::cos(pitch) * std::sin(yaw)),
                                    static_cast<float>(surfaceOrbitRadius * std::sin(pitch)),
                                    static_cast<float>(surfaceOrbitRadius * std::cos(pitch) * std::cos(yaw)));
  cameraNode_->look({0, 0, 0}, {0, 1, 0});
  cameraNode_->camera->orthographicScale = orthographicScale(viewAspect, zoom);
  ++frameRequests_;
  requestFrame();
}

bool ModelViewerSurface::event(QEvent* event) {
  if (event->type() == QEvent::NativeGesture) {
    auto* gesture = static_cast<QNativeGestureEvent*>(event);
    if (gesture->gestureType() == Qt::ZoomNativeGesture) {
      pinch(gesture->value());
      event->accept();
      return true;
    }
  }
  return SceneView::event(event);
}

void ModelViewerSurface::mousePressEvent(QMouseEvent* event) {
  setFocus(Qt::MouseFocusReason);
  previousPoint_ = event->scenePosition();
  event->accept();
}

void ModelViewerSurface::mouseMoveEvent(QMouseEvent* event) {
  if (!previousPoint_) return;
  const QPointF point = event->scenePosition();
  // Qt's y grows downward: a drag upward lowers pitch as a drag right lowers yaw.
  if (viewer_ != nullptr) {
    viewer_->rotate((point.x() - previousPoint_->x()) * -surfaceDragStep,
                    (point.y() - previousPoint_->y()) * surfaceDragStep);
  }
  previousPoint_ = point;
  refresh();
  event->accept();
}

void ModelViewerSurface::mouseReleaseEvent(QMouseEvent* event) {
  previousPoint_.reset();
  event->accept();
}

void ModelViewerSurface::wheelEvent(QWheelEvent* event) {
  if (event->modifiers().testFlag(Qt::ControlModifier) && event->pixelDelta().isNull()) {
    pinch(event->angleDelta().y() * surfaceWheelPinchPerEighth);
    event->accept();
    return;
  }
  if (viewer_ != nullptr) {
    const double delta = event->pixelDelta().isNull() ? event->angleDelta().y() * surfaceWheelPointsPerEighth
                                                      : static_cast<double>(event->pixelDelta().y());
    viewer_->zoomBy(std::exp(std::clamp(delta * 0.015, -0.3, 0.3)));
  }
  refresh();
  event->accept();
}

void ModelViewerSurface::pinch(double magnification) {
  if (viewer_ != nullptr) viewer_->zoomBy(std::max(1.0 + magnification, 0.1));
  refresh();
}

void ModelViewerSurface::keyPressEvent(QKeyEvent* event) {
  double yaw = 0;
  double pitch = 0;
  switch (event->key()) {
    case Qt::Key_Left: yaw = -surfaceArrowStep; break;
    case Qt::Key_Right: yaw = surfaceArrowStep; break;
    case Qt::Key_Down: pitch = -surfaceArrowStep; break;
    case Qt::Key_Up: pitch = surfaceArrowStep; break;
    default: SceneView::keyPressEvent(event); return;
  }
  if (viewer_ != nullptr) viewer_->rotate(yaw, pitch);
  refresh();
  event->accept();
}

void ModelViewerSurface::resizeEvent(QResizeEvent* event) {
  SceneView::resizeEvent(event);
  refresh(event->size());
}

}  // namespace Orvanta
