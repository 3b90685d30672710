#include "app/games/moon-lander/views/LanderSceneView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <cmath>

#include "app/games/moon-lander/flight/LanderCameraMoves.h"
#include "app/games/moon-lander/flight/LanderFlight.h"
#include "app/games/moon-lander/flight/LanderVehicleModels.h"
#include "app/games/moon-lander/session/LanderGameSession.h"

namespace Orvanta {

namespace {

struct Projector {
  LunarLanderCamera camera;
  double width, height, scale;
  // A world point in metres to view points.
  QPointF operator()(LanderVector world) const {
    const LanderViewPoint p = project(camera, (1 / scale) * world, width, height);
    return {p.x, p.y};
  }
};

void drawPart(QPainter& painter, const Projector& to, const LunarLanderMeshPart& part, auto&& place) {
  if (part.points.empty()) return;
  QPainterPath path;
  path.moveTo(to(place(part.points.front())));
  for (std::size_t i = 1; i < part.points.size(); ++i) path.lineTo(to(place(part.points[i])));
  if (part.filled) path.closeSubpath();
  painter.drawPath(path);
}

LanderVector toDouble(LanderFloat3 v) { return {v.x, v.y, v.z}; }

}  // namespace

LanderSceneView::LanderSceneView(LanderGameSession& game, QWidget* parent) : QWidget(parent), game_(&game) {
  setObjectName(QStringLiteral("landerScene"));
  setAttribute(Qt::WA_OpaquePaintEvent);
  connect(&game, &LanderGameSession::flightChanged, this, qOverload<>(&QWidget::update));
  connect(&game, &LanderGameSession::presentedChanged, this, qOverload<>(&QWidget::update));
  connect(&game, &LanderGameSession::vehicleChanged, this, qOverload<>(&QWidget::update));
}

LanderSceneView::~LanderSceneView() { setShown(false); }

void LanderSceneView::setShown(bool shown) {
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

void LanderSceneView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor(8, 10, 16));
  if (!game_) return;
  const LanderGameSession& game = *game_;
  painter.setRenderHint(QPainter::Antialiasing);
  const LanderVehicle vehicle = game.vehicle();
  const double scale = landerWorldScale(vehicle);
  // The wallpaper's projection: the start altitude fits the view's height.
  const LunarLanderCamera camera = game.displayCamera();
  const Projector to{camera, static_cast<double>(width()), static_cast<double>(height()), scale};

  if (const auto& terrain = game.terrain()) {
    const LanderCollisionGrid& grid = terrain->grid;
    const int detail = grid.detail;
    const auto side = static_cast<std::size_t>(detail + 1);
    if (detail > 0 && grid.heights.size() >= side * side) {
      const auto at = [&](int i, int j) {
        const double u = -40 + 80.0 * i / detail, w = -40 + 80.0 * j / detail;
        const double x = u * grid.cosine - w * grid.sine, z = w * grid.cosine + u * grid.sine;
        return to(scale * LanderVector{x, grid.heights[static_cast<std::size_t>(j) * side + i], z});
      };
      QColor line = QColor::fromHsvF(static_cast<float>(game.environment() == LanderEnvironment::mars ? 0.055 : 0.58),
                                     0.35f, 0.85f, 0.55f);
      painter.setPen(QPen(line, 1));
      QPainterPath path;
      for (int j = 0; j <= detail; ++j) {
        path.moveTo(at(0, j));
        for (int i = 1; i <= detail; ++i) path.lineTo(at(i, j));
      }
      for (int i = 0; i <= detail; ++i) {
        path.moveTo(at(i, 0));
        for (int j = 1; j <= detail; ++j) path.lineTo(at(i, j));
      }
      painter.drawPath(path);
    }
  }

  if (const auto& tower = game.catchTower()) {
    painter.setPen(QPen(QColor(220, 220, 230, 200), 1.5));
    const LanderVector foot{tower->x, tower->ground, tower->z};
    painter.drawLine(to(foot), to(foot + LanderVector{0, 146, 0}));
    const LanderVector arm = foot + LanderVector{0, 90, 0};
    painter.drawLine(to(arm + LanderVector{-tower->armGap / 2, 0, 0}), to(arm + LanderVector{-tower->armGap / 2, 0, 30}));
    painter.drawLine(to(arm + LanderVector{tower->armGap / 2, 0, 0}), to(arm + LanderVector{tower->armGap / 2, 0, 30}));
  }

  if (!game.isPresented()) return;
  const MoonLanderPhysics& flight = game.flight();
  const auto parts = meshParts(vehicle);
  painter.setPen(QPen(QColor(240, 240, 245), 1.2));
  painter.setBrush(Qt::NoBrush);
  if (const auto& crash = game.crash()) {
    for (const LunarLanderFragment& fragment : crash->fragments) {
      if (fragment.life < 0) continue;
      const LanderVector position = toDouble(fragment.position);
      if (fragment.part == LunarLanderFragment::spark) {
        if (fragment.life > 0) painter.drawPoint(to(position));
      } else if (fragment.part == LunarLanderFragment::body) {
        for (const auto& part : parts) {
          if (part.leg && *part.leg == crash->brokenLeg) continue;
          drawPart(painter, to, part, [&](LanderVector p) { return position + rotate(fragment.rotation, p); });
        }
      } else if (fragment.part >= 0 && static_cast<std::size_t>(fragment.part) < parts.size()) {
        const auto& part = parts[static_cast<std::size_t>(fragment.part)];
        const LanderVector centre = part.centroid();
        drawPart(painter, to, part, [&](LanderVector p) { return position + rotate(fragment.rotation, p - centre); });
      }
    }
    return;
  }
  const LunarLanderFrame pose = landerFrame(flight, 0);
  const LanderVector position{flight.x, flight.y, flight.z};
  for (const auto& part : parts) {
    drawPart(painter, to, part, [&](LanderVector p) { return position + rotate(pose.rotation, p); });
  }
  if (flight.throttle && flight.fuel > 0) {
    // The plume along the body's down axis.
    const LanderVector up = bodyUp(flight);
    const double length = vehicle == LanderVehicle::lunar ? 4 : 40;
    painter.setPen(QPen(QColor(255, 170, 80, 220), 2));
    painter.drawLine(to(position), to(position - length * up));
  }
}

void LanderSceneView::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) dragStart_ = event->position();
  setFocus(Qt::MouseFocusReason);
}

void LanderSceneView::mouseMoveEvent(QMouseEvent* event) {
  if (!dragStart_ || !game_) return;
  const QPointF delta = event->position() - *dragStart_;
  if (std::hypot(delta.x(), delta.y()) < 3) return;
  game_->orbitCamera(delta.x(), delta.y());
}

void LanderSceneView::mouseReleaseEvent(QMouseEvent*) {
  dragStart_.reset();
  if (game_) game_->endCameraGesture();
}

void LanderSceneView::wheelEvent(QWheelEvent* event) {
  if (!game_ || !(event->modifiers() & Qt::ControlModifier)) {
    event->ignore();
    return;
  }
  const double steps = event->angleDelta().y() / 120.0;
  game_->setZoom(game_->currentCamera().zoom * std::pow(1.25, steps));
}

}  // namespace Orvanta
