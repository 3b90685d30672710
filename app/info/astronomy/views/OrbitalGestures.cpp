/*
 * Turns pointer, pinch and wheel input into yaw, tilt and zoom values. The drag step takes a state
 * and returns the next one, so the caller must feed each result into the following step.
 */
#include "app/info/astronomy/views/OrbitalGestures.h"

#include <QNativeGestureEvent>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Orvanta {

OrbitalDragState orbitalDragStep(OrbitalDragState state, QPointF location, QPointF sunCentre) {
  const QPointF a = state.previousLocation - sunCentre;
  const QPointF b = location - sunCentre;
  const double r1 = std::hypot(a.x(), a.y());
  const double r2 = std::hypot(b.x(), b.y());
  double radial = 0;
  if (std::min(r1, r2) >= orbitalDeadZonePoints) {
    // Cross and dot product give the signed angle between the two arms, without a jump at 180
    // degrees. With y pointing down, moving from (100, 0) to (0, 100) about the Sun is +90,
    // clockwise.
    const double theta = std::atan2(a.x() * b.y() - a.y() * b.x(), a.x() * b.x() + a.y() * b.y());
    const double delta = theta * 180 / std::numbers::pi;
    // Turned over, a clockwise sweep must still turn the scene clockwise.
    state.yaw += std::cos(state.tilt * std::numbers::pi / 180) < 0 ? -delta : delta;
    radial = r2 - r1;
  } else {
    radial = state.previousLocation.y() - location.y();
  }
  // Moving 20 points outward adds 6 degrees; the tilt stops at its limits and doesn't wrap.
  state.tilt = std::min(std::max(state.tilt + 0.3 * radial, -180.0), 180.0);
  state.previousLocation = location;
  return state;
}

double orbitalLiveZoom(double zoom, double magnification) {
  return std::min(std::max(zoom * magnification, 0.55), 3.0);
}

bool followPinch(QEvent* event, double& magnification, std::optional<double>& ended) {
  ended.reset();
  if (event->type() != QEvent::NativeGesture) return false;
  const auto* gesture = static_cast<const QNativeGestureEvent*>(event);
  if (gesture->gestureType() == Qt::ZoomNativeGesture) {
    // Values are increments: two of 0.1 make 1.21.
    magnification *= 1 + gesture->value();
  } else if (gesture->gestureType() == Qt::EndNativeGesture && magnification != 1) {
    ended = magnification;
    magnification = 1;
  }
  return true;
}

double wheelZoomFactor(int angleDeltaY) { return std::pow(1.1, angleDeltaY / 120.0); }

}  // namespace Orvanta
