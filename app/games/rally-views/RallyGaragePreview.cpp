// The engine first: its `emit` comes before Qt's keyword of that name.
#include "app/games/rally-engine/RallyEngine.h"

#include "app/games/rally-views/RallyGaragePreview.h"

#include <QMouseEvent>
#include <QStackedWidget>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>

#include "app/games/rally-scene/RallyCamera.h"
#include "app/games/rally-scene/RallyEffectMesh.h"
#include "app/games/rally-scene/RallyScene.h"
#include "app/games/rally-views/RallyCanvas.h"
#include "app/platform/scene/SceneNode.h"
#include "app/platform/scene/SceneOffscreenRenderer.h"

namespace Orvanta {

namespace {
constexpr std::int64_t previewSeed = 7319;
constexpr double previewDistance = 2000;
constexpr double previewAspect = 1.6;
}  // namespace

RallyGaragePreview::RallyGaragePreview(QWidget* parent)
    : QWidget(parent),
      scene_(std::make_unique<Rally::RallyScene>()),
      engine_(std::make_unique<Rally::RallyEngine>(previewSeed, std::vector<Rally::RallySetup>{Rally::RallySetup{}},
                                                   Rally::RallyStage::desert, previewDistance)) {
  setObjectName(QStringLiteral("rallyGaragePreview"));
  setAttribute(Qt::WA_OpaquePaintEvent);
}

RallyGaragePreview::~RallyGaragePreview() = default;

RallyGaragePreview* RallyGaragePreview::addTo(QStackedWidget* pages) {
  auto* preview = new RallyGaragePreview(pages);
  preview->setCornerRadius(10);
  pages->addWidget(preview);
  return preview;
}

void RallyGaragePreview::show(const Rally::RallySetup& setup, const Rally::RallyProfile& profile) {
  engine_ = std::make_unique<Rally::RallyEngine>(previewSeed, std::vector<Rally::RallySetup>{setup},
                                                 Rally::RallyStage::desert, previewDistance);
  const auto pose = Rally::rallyOrbitPose(*engine_, 0, false, orbit_);
  scene_->render(*engine_, 0, engine_->bodies, false, {Rally::RallyBadge{profile.name, profile.thumbnail}}, false,
                 false, 1, 0, true, false, pose, previewAspect);
  stale_ = true;
  update();
}

void RallyGaragePreview::applyOrbit() {
  const auto [eye, target] = Rally::rallyOrbitPose(*engine_, 0, false, orbit_);
  const auto q = Rally::RallyCamera::lookRotation(eye, target);
  scene_->placeCamera(singlePrecision(eye), QQuaternion(q[3], q[0], q[1], q[2]));
  stale_ = true;
  update();
}

void RallyGaragePreview::mousePressEvent(QMouseEvent* event) {
  lastDrag_ = event->position();
  event->accept();
}

void RallyGaragePreview::mouseDoubleClickEvent(QMouseEvent* event) {
  orbit_ = {0.35, 0.3, 11};
  applyOrbit();
  event->accept();
}

void RallyGaragePreview::mouseMoveEvent(QMouseEvent* event) {
  const QPointF delta = event->position() - lastDrag_;
  lastDrag_ = event->position();
  if (!(event->buttons() & Qt::LeftButton)) return;
  orbit_.yaw += delta.x() * -0.012;
  orbit_.pitch = std::clamp(orbit_.pitch + delta.y() * 0.01, 0.08, 1.25);
  applyOrbit();
  event->accept();
}

void RallyGaragePreview::wheelEvent(QWheelEvent* event) {
  // A notch counts as 15 points, as the race canvas takes it.
  const double deltaY = !event->pixelDelta().isNull() ? event->pixelDelta().y() : event->angleDelta().y() / 120.0 * 15;
  orbit_.distance = std::clamp(orbit_.distance + deltaY * 0.08, 5.0, 35.0);
  applyOrbit();
  event->accept();
}

void RallyGaragePreview::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (openGLAsked_) return;
  openGLAsked_ = true;
  whenOpenGLIsLoaded(this, [this] {
    openGLLoaded_ = true;
    update();
  });
}

void RallyGaragePreview::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (openGLLoaded_) beginRallyScenePaint(painter, *this, cornerRadius_, gl_, renderError_);
  else clipRallyScenePaint(painter, *this, cornerRadius_);
  const QSize size = (QSizeF(this->size()) * devicePixelRatioF()).toSize();
  if (gl_ && !size.isEmpty() && (stale_ || picture_.size() != size)) {
    if (auto drawn = gl_->render(*scene_->scene(), *scene_->camera(), size)) {
      picture_ = std::move(*drawn);
      stale_ = false;
      ++framesDrawn_;
    } else {
      renderError_ = drawn.error();
    }
  }
  if (picture_.isNull()) {
    painter.fillRect(rect(), QColor(21, 47, 56));
    return;
  }
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(QRectF(rect()), picture_);
}

}  // namespace Orvanta
