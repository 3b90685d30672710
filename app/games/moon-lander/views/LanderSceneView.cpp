/*
 * Shows the lander game and turns mouse, pinch and wheel input into camera moves. Drawing is in
 * two layers: a cached picture of the scenery, rebuilt when its key no longer matches the game,
 * and an overlay drawn over it at each paint. The session's signals lead to a repaint of the whole
 * widget or, while the key still matches, of the overlay's old and new boxes. In clear mode
 * nothing is painted, but input still reaches the game.
 */
#include "app/games/moon-lander/views/LanderSceneView.h"

#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QWheelEvent>

#include <cmath>

#include "app/kit/controls/AccessibilityHidden.h"
#include "app/created-modules/worlds/lander/MoonLanderGestures.h"
#include "app/games/moon-lander/session/LanderGameSession.h"
#include "app/games/moon-lander/session/LanderSceneDrawing.h"

namespace Orvanta {

LanderSceneView::LanderSceneView(LanderGameSession& game, QWidget* parent) : QWidget(parent), game_(&game) {
  setObjectName(QStringLiteral("landerScene"));
  // It only draws: the card around it takes the keys and names the game.
  hideFromAccessibility(*this);
  setAttribute(Qt::WA_OpaquePaintEvent);
  connect(&game, &LanderGameSession::flightChanged, this, &LanderSceneView::sceneChanged);
  connect(&game, &LanderGameSession::presentedChanged, this, &LanderSceneView::sceneChanged);
  connect(&game, &LanderGameSession::vehicleChanged, this, &LanderSceneView::sceneChanged);
}

// Withdraws the shown state if no hide event did so before; otherwise the guard in setShown makes
// this do nothing.
LanderSceneView::~LanderSceneView() { setShown(false); }

void LanderSceneView::setClear(bool clear) {
  clear_ = clear;
  setAttribute(Qt::WA_OpaquePaintEvent, !clear);
  setAttribute(Qt::WA_TranslucentBackground, clear);
  // Dropping both the picture and its key makes the next paint outside clear mode build the
  // scenery again.
  scenery_ = {};
  drawnScenery_.reset();
  update();
}

void LanderSceneView::setShown(bool shown) {
  // The session hears of changes only, so repeated show or hide events can't report the same state
  // twice.
  if (shown_ == shown) return;
  shown_ = shown;
  if (game_) game_->setSurfaceShown(shown);
}

void LanderSceneView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  setShown(true);
}

void LanderSceneView::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  setShown(false);
}

LanderSceneView::SceneryKey LanderSceneView::sceneryKey() const {
  SceneryKey key;
  key.size = size();
  key.ratio = devicePixelRatioF();
  if (!game_) return key;
  key.camera = game_->displayCamera();
  key.terrain = game_->terrainGeneration();
  if (const auto& tower = game_->catchTower()) {
    key.hasTower = true;
    key.towerX = tower->x;
    key.towerZ = tower->z;
    key.towerArmGap = tower->armGap;
  }
  key.hue = game_->renderConfiguration().hue;
  key.vehicle = game_->vehicle();
  return key;
}

void LanderSceneView::sceneChanged() {
  if (clear_) return;
  // A partial repaint is right only while the cached scenery still holds; a moved camera, new
  // terrain or another size needs the whole widget.
  if (!isVisible() || !game_ || !drawnScenery_ || sceneryKey() != *drawnScenery_) {
    update();
    return;
  }
  const QRect now = landerOverlayReach(*game_, width(), height());
  // The old box is included so that the shape's last position is wiped: a move from x 100–140 to
  // 110–150 repaints 100–150. Qt merges pending updates, so several changes before one paint lose
  // no area.
  const QRect dirty = now.united(overlayBounds_);
  overlayBounds_ = now;
  if (!dirty.isEmpty()) update(dirty);
}

void LanderSceneView::paintEvent(QPaintEvent* event) {
  if (clear_) return;
  const SceneryKey key = sceneryKey();
  if (!drawnScenery_ || key != *drawnScenery_) {
    // Sized in device pixels: 300 by 200 at ratio 2 gives 600 by 400. The ratio set on the image
    // lets the scenery be drawn in widget coordinates.
    scenery_ = QImage(size() * key.ratio, QImage::Format_ARGB32_Premultiplied);
    scenery_.setDevicePixelRatio(key.ratio);
    scenery_.fill(QColor(8, 10, 16));
    if (game_) {
      QPainter still(&scenery_);
      drawLanderScenery(still, *game_, width(), height());
    }
    drawnScenery_ = key;
    // The terrain changed under a partial repaint: the rest follows at once.
    if (event->rect() != rect()) update();
  }
  QPainter painter(this);
  const QRect area = event->rect();
  // The source rectangle is in the picture's own pixels, hence the ratio: x 10 in the widget is x
  // 20 in the picture at ratio 2.
  painter.drawImage(area, scenery_,
                    QRectF(area.x() * key.ratio, area.y() * key.ratio, area.width() * key.ratio, area.height() * key.ratio));
  if (!game_) return;
  drawLanderOverlay(painter, *game_, width(), height());
  // What the next frame must clear, also after a whole repaint.
  overlayBounds_ = landerOverlayReach(*game_, width(), height());
}

void LanderSceneView::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) dragStart_ = event->position();
  setFocus(Qt::MouseFocusReason);
}

void LanderSceneView::mouseMoveEvent(QMouseEvent* event) {
  if (!dragStart_ || !game_) return;
  const QPointF delta = event->position() - *dragStart_;
  // The distance is from the press point, not the last move, so a shaky click doesn't turn the
  // camera: (2, 2) is about 2.8 and ignored, (3, 0) counts. The session likewise gets the whole
  // offset since the press.
  if (std::hypot(delta.x(), delta.y()) < 3) return;
  game_->orbitCamera(delta.x(), delta.y());
}

void LanderSceneView::mouseReleaseEvent(QMouseEvent*) {
  dragStart_.reset();
  if (game_) game_->endCameraGesture();
}

bool LanderSceneView::event(QEvent* event) {
  if (event->type() == QEvent::NativeGesture && game_ &&
      pinchLanderCamera(*game_, *static_cast<QNativeGestureEvent*>(event), pinchScale_)) {
    event->accept();
    return true;
  }
  return QWidget::event(event);
}

void LanderSceneView::wheelEvent(QWheelEvent* event) {
  // An ignored wheel event goes on to the parent widget, so scrolling that doesn't zoom isn't
  // swallowed here.
  if (!game_ || !wheelZoomLanderCamera(*game_, *event)) event->ignore();
}

}  // namespace Orvanta
