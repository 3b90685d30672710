/*
 * Turns input into orbit and zoom moves on the viewer, then reads the viewer back in refresh,
 * which rewrites the frame state where something changed. Each change goes through askPicture,
 * which sends it at once or lets a timer send it when the interval ends. SceneFramePictures then
 * takes a step holding a copy of the state, and paintEvent shows the last picture that came back.
 * Gesture handlers must change the viewer before they call refresh, since the state is filled from
 * the viewer's values.
 */
#include "app/imaging/model-viewer/views/ModelViewerSurface.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/interfaces/imaging/ModelViewerAssistantControlling.h"
#include "app/kit/windows/FirstPictureHold.h"
#include "app/platform/clocks/Clock.h"
#include "app/platform/scene/SceneFramePictures.h"

namespace Orvanta {

namespace {

// The camera is orthographic, so this distance does not change the size of the content; zoom acts
// through the scale instead.
constexpr double surfaceOrbitRadius = 8.0;
constexpr double surfaceDragStep = 0.008;
constexpr double surfaceArrowStep = 0.15;
// A wheel notch is 120 eighths of a degree; counted as 15 points of scroll.
constexpr double surfaceWheelPointsPerEighth = 1.0 / 8.0;
// Ctrl+wheel stands in for a pinch: a notch magnifies by a tenth.
constexpr double surfaceWheelPinchPerEighth = 0.1 / 120.0;

}  // namespace

// The frame thread's own scene, made by its first step.
struct ModelViewerSurface::FrameWork {
  // Empty until a step runs, so the scene is built on the thread that uses it and not in the
  // widget's constructor.
  std::optional<ModelViewerFrameScene> scene;
};

// The previous values start as NaN, which is unequal to every number, so the first refresh with a
// viewer fills the camera whatever the viewer returns. The body may ask for a picture because
// pictures_ is already made by the initializer list.
ModelViewerSurface::ModelViewerSurface(ModelViewerAssistantControlling* viewer, ContentNode contentNode,
                                       QWidget* parent)
    : QWidget(parent),
      viewer_(viewer),
      contentNode_(std::move(contentNode)),
      previousYaw_(std::numeric_limits<double>::quiet_NaN()),
      previousPitch_(std::numeric_limits<double>::quiet_NaN()),
      previousZoom_(std::numeric_limits<double>::quiet_NaN()),
      previousAspect_(std::numeric_limits<double>::quiet_NaN()),
      work_(std::make_shared<FrameWork>()),
      pictures_(std::make_unique<SceneFramePictures>(*this, [this]() -> SceneFrameThread::Step {
        // The step captures the shared work and a copy of the state, not the widget, so later
        // refreshes cannot alter a frame under way and the scene outlives the surface if a step
        // still holds it.
        return [work = work_, state = state_] {
          if (!work->scene) work->scene.emplace();
          work->scene->apply(state);
          return SceneFrameThread::View{&work->scene->scene(), work->scene->cameraNode().get()};
        };
      })) {
  setFocusPolicy(Qt::StrongFocus);
  setAccessibleName(tr("3D model preview"));
  setAccessibleDescription(tr("Drag to orbit · Scroll or pinch to zoom"));
  // Covered in a column's launch reveal until the first picture is drawn.
  firstPicture_ = FirstPictureHold::attach(*this);
  // Not laid out yet: the first camera is worked out for empty bounds.
  refresh(QSize());
}

ModelViewerSurface::~ModelViewerSurface() = default;

// The displayed content and the last state stay, so a resize can still ask for a picture of them.
void ModelViewerSurface::forgetViewer() {
  viewer_ = nullptr;
  contentNode_ = {};
}

// A height below 1 counts as 1, and the floor of 0.1 keeps the divisor in orthographicScale above
// zero. 400 by 200 gives 2, 100 by 400 gives 0.25, and an invalid size gives 0.1.
double ModelViewerSurface::aspect(QSize bounds) {
  const double width = std::max(bounds.width(), 0);
  const double ratio = bounds.height() >= 1 ? width / bounds.height() : width;
  return std::max(ratio, 0.1);
}

// Wide viewports share one scale; narrow ones get a larger one. At zoom 1, aspect 2 gives 2.1 and
// aspect 0.5 gives 4.2; zoom 2 halves both.
double ModelViewerSurface::orthographicScale(double aspect, double zoom) { return 2.1 / std::min(aspect, 1.0) / zoom; }

void ModelViewerSurface::refresh() { refresh(size()); }

void ModelViewerSurface::refresh(QSize bounds) {
  if (viewer_ == nullptr) return;
  auto content = contentNode_ ? contentNode_() : nullptr;
  // Compared by pointer: a change made inside the same node is not noticed here. No content at the
  // start equals the empty displayed_, so it asks for nothing.
  if (content != displayed_) {
    state_.content = content;
    // Copied here, where the viewer restyles them; the thread clones the rest.
    state_.materials = content ? copiedMaterials(*content) : decltype(state_.materials){};
    ++state_.contentVersion;
    displayed_ = std::move(content);
    ++frameRequests_;
    askPicture();
  }
  const double yaw = viewer_->yaw();
  const double pitch = viewer_->pitch();
  const double zoom = viewer_->zoom();
  const bool wireframe = viewer_->wireframe();
  const double viewAspect = aspect(bounds);
  // Exact comparison is enough, as these are stored copies and not recomputed sums. The empty
  // previousWireframe_ differs from both true and false. If the content changed as well, this
  // refresh counts two requests.
  if (yaw != previousYaw_ || pitch != previousPitch_ || zoom != previousZoom_ || viewAspect != previousAspect_ ||
      previousWireframe_ != wireframe) {
    previousYaw_ = yaw;
    previousPitch_ = pitch;
    previousZoom_ = zoom;
    previousAspect_ = viewAspect;
    previousWireframe_ = wireframe;
    // Angles are in radians and y is up: yaw 0 and pitch 0 put the eye at (0, 0, 8), yaw of a
    // quarter turn at (8, 0, 0).
    state_.eye = QVector3D(static_cast<float>(surfaceOrbitRadius * std::cos(pitch) * std::sin(yaw)),
                           static_cast<float>(surfaceOrbitRadius * std::sin(pitch)),
                           static_cast<float>(surfaceOrbitRadius * std::cos(pitch) * std::cos(yaw)));
    state_.orthographicScale = orthographicScale(viewAspect, zoom);
    state_.wireframe = wireframe;
    ++frameRequests_;
    askPicture();
  }
}

void ModelViewerSurface::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  pictures_->shown();
}

void ModelViewerSurface::paintEvent(QPaintEvent*) {
  // A widget scrolled back into view gets a paint but no show event, so painting reports it too.
  pictures_->shown();
  const QImage& picture = pictures_->picture();
  // A view that cannot draw holds nothing back.
  if (firstPicture_ && (!picture.isNull() || !pictures_->renderError().isEmpty())) firstPicture_->release();
  if (picture.isNull()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  // Drawn over the module's well: where the scene is clear its background
  // shows, not the window's (black without a compositor, the desktop with one).
  painter.drawImage(QRectF(rect()), picture);
}

// Native gestures have no handler of their own in QWidget, so zoom gestures are picked out here;
// other gestures go on to the base class.
bool ModelViewerSurface::event(QEvent* event) {
  if (event->type() == QEvent::NativeGesture) {
    auto* gesture = static_cast<QNativeGestureEvent*>(event);
    if (gesture->gestureType() == Qt::ZoomNativeGesture) {
      pinch(gesture->value());
      event->accept();
      return true;
    }
  }
  return QWidget::event(event);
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
    // Only the distance since the last event is passed on: 10 points right and 5 up give a yaw of
    // -0.08 and a pitch of -0.04.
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
    // The exponential makes equal scrolls in opposite directions cancel out. One notch is 15
    // points, so 0.225 and a factor of about 1.25; the clamp holds one event between about 0.74
    // and 1.35.
    viewer_->zoomBy(std::exp(std::clamp(delta * 0.015, -0.3, 0.3)));
  }
  refresh();
  event->accept();
}

// The floor keeps the factor positive: 0.1 gives 1.1, while -1.5 would give -0.5 and becomes 0.1.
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
    // Other keys go to the base class, which leaves them unaccepted for the parent to handle.
    default: QWidget::keyPressEvent(event); return;
  }
  if (viewer_ != nullptr) viewer_->rotate(yaw, pitch);
  refresh();
  event->accept();
}

void ModelViewerSurface::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The counter shows whether refresh asked already. Going from 400 by 200 to 800 by 400 keeps the
  // aspect at 2, so refresh asks for nothing and the picture is asked for below.
  const auto asked = frameRequests_;
  refresh(event->size());
  // A new size is a new picture, whatever the aspect.
  if (frameRequests_ == asked) askPicture();
}

void ModelViewerSurface::setClock(std::shared_ptr<Clock> clock) {
  clock_ = std::move(clock);
  // Times from two clocks cannot be compared, so the next change is sent at once.
  lastPicture_.reset();
  pictureTimer_.reset();
}

void ModelViewerSurface::askPicture() {
  if (pictureTimer_) return;  // the waiting picture takes this change too
  if (!clock_) clock_ = std::make_shared<SystemClock>();
  const double now = clock_->uptime();
  // A clock that went backwards also sends at once, or the wait would exceed the interval. With
  // the last picture at 10.000, a change at 10.010 waits about 0.023 seconds.
  if (!lastPicture_ || now - *lastPicture_ >= pictureInterval || now < *lastPicture_) return sendPicture();
  pictureTimer_ = clock_->startTimer(*lastPicture_ + pictureInterval - now, [this] {
    // Cleared first: while it is set, askPicture returns early and later changes would ask for
    // nothing.
    pictureTimer_.reset();
    sendPicture();
  });
}

void ModelViewerSurface::sendPicture() {
  // Needs clock_, which askPicture has set by now. The interval runs from the asking, not from the
  // picture's return.
  lastPicture_ = clock_->uptime();
  ++picturesAsked_;
  pictures_->changed();
}

}  // namespace Orvanta
