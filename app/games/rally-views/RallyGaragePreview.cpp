// The engine first: its `emit` comes before Qt's keyword of that name.
#include "app/games/rally-engine/RallyEngine.h"

#include "app/games/rally-views/RallyGaragePreview.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QWheelEvent>

#include <algorithm>

#include "app/games/rally-scene/RallyCamera.h"
#include "app/games/rally-scene/RallyEffectMesh.h"
#include "app/games/rally-scene/RallyScene.h"
#include "app/games/rally-views/RallyCanvas.h"
#include "app/platform/scene/SceneNode.h"
#include "app/platform/scene/SceneFramePictures.h"

namespace Orvanta {

namespace {
constexpr std::int64_t previewSeed = 7319;
constexpr double previewDistance = 2000;
constexpr double previewAspect = 1.6;
}  // namespace

// The frame thread's own race and scene, rebuilt on a new show.
struct RallyGaragePreview::FrameWork {
  // Empty until the first step runs; `shown` is the show number the engine was built for.
  std::optional<Rally::RallyEngine> engine;
  std::unique_ptr<Rally::RallyScene> scene;
  std::uint64_t shown = 0;
};

RallyGaragePreview::RallyGaragePreview(QWidget* parent)
    : QWidget(parent),
      work_(std::make_shared<FrameWork>()),
      pictures_(std::make_unique<SceneFramePictures>(*this, [this]() -> SceneFrameThread::Step {
        // Called for a step to run: the inner function captures copies of the setup, badge and
        // orbit, so the widget can change its own while a frame is drawn. Its share of work_ keeps
        // the engine and scene alive for as long as the step exists. Before the first show there
        // is nothing to draw, so the step is empty.
        if (shown_ == 0) return {};
        return [work = work_, shown = shown_, setup = setup_,
                badge = Rally::RallyBadge{profile_.name, profile_.thumbnail}, orbit = orbit_] {
          // A new show number rebuilds the engine and renders the scene in full; an orbit change
          // or a resize keeps the number and only moves the camera. The scene object itself is
          // made once and reused for later setups.
          if (!work->engine || work->shown != shown) {
            work->engine.emplace(previewSeed, std::vector<Rally::RallySetup>{setup}, Rally::RallyStage::desert,
                                 previewDistance);
            work->shown = shown;
            if (!work->scene) work->scene = std::make_unique<Rally::RallyScene>();
            work->scene->render(*work->engine, 0, work->engine->bodies, false, {badge}, false, false, 1, 0, true, false,
                                Rally::rallyOrbitPose(*work->engine, 0, false, orbit), previewAspect);
          } else {
            const auto [eye, target] = Rally::rallyOrbitPose(*work->engine, 0, false, orbit);
            const auto q = Rally::RallyCamera::lookRotation(eye, target);
            // QQuaternion takes the scalar first, while lookRotation gives it last.
            work->scene->placeCamera(singlePrecision(eye), QQuaternion(q[3], q[0], q[1], q[2]));
          }
          return SceneFrameThread::View{work->scene->scene().get(), work->scene->camera().get()};
        };
      })) {
  setObjectName(QStringLiteral("rallyGaragePreview"));
  // Qt clears nothing before an opaque widget paints, so paintEvent must fill the area itself,
  // even without a picture.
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
  setup_ = setup;
  profile_ = profile;
  // Counted up even for an identical setup, so each call leads to a rebuild.
  ++shown_;
  pictures_->changed();
}

void RallyGaragePreview::applyOrbit() { pictures_->changed(); }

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
  // Updated before the button test, so moves without the left button never add up to a jump in the
  // next drag.
  lastDrag_ = event->position();
  if (!(event->buttons() & Qt::LeftButton)) return;
  // Dragging 100 points to the right turns the yaw by -1.2. The pitch stays between 0.08 and 1.25.
  orbit_.yaw += delta.x() * -0.012;
  orbit_.pitch = std::clamp(orbit_.pitch + delta.y() * 0.01, 0.08, 1.25);
  applyOrbit();
  event->accept();
}

void RallyGaragePreview::wheelEvent(QWheelEvent* event) {
  // A notch counts as 15 points, as the race canvas takes it.
  const double deltaY = !event->pixelDelta().isNull() ? event->pixelDelta().y() : event->angleDelta().y() / 120.0 * 15;
  // One notch of 120 gives 15 points and so 1.2 of distance: from 7 to 8.2.
  orbit_.distance = std::clamp(orbit_.distance + deltaY * 0.08, 5.0, 35.0);
  applyOrbit();
  event->accept();
}

void RallyGaragePreview::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The offscreen platform has no OpenGL: there the ground stays plain.
  pictures_->shown();
}

void RallyGaragePreview::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  pictures_->changed();
}

void RallyGaragePreview::paintEvent(QPaintEvent*) {
  pictures_->shown();
  QPainter painter(this);
  clipRallyScenePaint(painter, *this, cornerRadius_);
  const QImage& picture = pictures_->picture();
  if (picture.isNull()) {
    painter.fillRect(rect(), QColor(21, 47, 56));
    return;
  }
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  // The last picture is stretched to the present size until a new one arrives.
  painter.drawImage(QRectF(rect()), picture);
}

}  // namespace Orvanta
